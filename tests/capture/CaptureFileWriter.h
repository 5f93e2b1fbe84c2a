// Builds pcapng and classic pcap files byte by byte for the reader tests, in either byte order,
// with every block kind and deliberately damaged lengths.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CTestPcapng
{
public:
    explicit CTestPcapng(bool bigEndian = false) : m_big(bigEndian) {}
    using Options = std::vector<std::pair<uint16_t, std::string>>;

    // Section header (options end with an end-of-options option when any are given).
    CTestPcapng& Shb(const Options& options = {}, int64_t sectionLength = -1)
    {
        std::string body = U32(0x1A2B3C4D) + U16(1) + U16(0) + U64(static_cast<uint64_t>(sectionLength));
        return Block(0x0A0D0D0A, body + Opts(options));
    }
    CTestPcapng& Idb(uint16_t linkType, uint32_t snap = 262144, const Options& options = {})
    {
        return Block(1, U16(linkType) + U16(0) + U32(snap) + Opts(options));
    }
    CTestPcapng& Epb(uint32_t iface, uint64_t units, const std::string& data, uint32_t originalLength = 0,
                     const Options& options = {})
    {
        const uint32_t orig = originalLength ? originalLength : static_cast<uint32_t>(data.size());
        return Block(6, U32(iface) + U32(static_cast<uint32_t>(units >> 32)) + U32(static_cast<uint32_t>(units)) +
                            U32(static_cast<uint32_t>(data.size())) + U32(orig) + Pad(data) + Opts(options));
    }
    CTestPcapng& Opb(uint16_t iface, uint64_t units, const std::string& data, const Options& options = {})
    {
        return Block(2, U16(iface) + U16(0) + U32(static_cast<uint32_t>(units >> 32)) +
                            U32(static_cast<uint32_t>(units)) + U32(static_cast<uint32_t>(data.size())) +
                            U32(static_cast<uint32_t>(data.size())) + Pad(data) + Opts(options));
    }
    CTestPcapng& Spb(uint32_t originalLength, const std::string& data)
    {
        return Block(3, U32(originalLength) + Pad(data));
    }
    // Name-resolution records {type, value}; the end record is added when asked.
    CTestPcapng& Nrb(const std::vector<std::pair<uint16_t, std::string>>& records, bool end,
                     const Options& options = {})
    {
        std::string body;
        for (const auto& [type, value] : records)
            body += U16(type) + U16(static_cast<uint16_t>(value.size())) + Pad(value);
        if (end) body += U32(0);
        return Block(4, body + (end ? Opts(options) : std::string()));
    }
    CTestPcapng& Isb(uint32_t iface, uint64_t units, const Options& options = {})
    {
        return Block(5, U32(iface) + U32(static_cast<uint32_t>(units >> 32)) + U32(static_cast<uint32_t>(units)) +
                            Opts(options));
    }
    CTestPcapng& Dsb(uint32_t type, const std::string& secrets)
    {
        return Block(10, U32(type) + U32(static_cast<uint32_t>(secrets.size())) + Pad(secrets));
    }
    CTestPcapng& Custom(uint32_t type, const std::string& body) { return Block(type, Pad(body)); }
    // A block written as given: type, leading length, body and trailing length.
    CTestPcapng& RawBlock(uint32_t type, uint32_t length, const std::string& body)
    {
        m_out += U32(type) + U32(length) + body + U32(length);
        return *this;
    }
    const std::string& Bytes() const { return m_out; }
    size_t Size() const { return m_out.size(); }

    std::string U16(uint16_t v) const { return Int(v, 2); }
    std::string U32(uint32_t v) const { return Int(v, 4); }
    std::string U64(uint64_t v) const { return Int(v, 8); }

private:
    CTestPcapng& Block(uint32_t type, const std::string& body)
    {
        const uint32_t length = static_cast<uint32_t>(body.size() + 12);
        m_out += U32(type) + U32(length) + body + U32(length);
        return *this;
    }
    static std::string Pad(std::string s)
    {
        s.resize((s.size() + 3) & ~size_t(3), '\0');
        return s;
    }
    std::string Opts(const Options& options) const
    {
        if (options.empty()) return {};
        std::string s;
        for (const auto& [code, value] : options)
            s += U16(code) + U16(static_cast<uint16_t>(value.size())) + Pad(value);
        return s + U32(0);
    }
    std::string Int(uint64_t v, int n) const
    {
        std::string s(static_cast<size_t>(n), '\0');
        for (int i = 0; i < n; ++i)
            s[static_cast<size_t>(m_big ? n - 1 - i : i)] = static_cast<char>(v >> (8 * i));
        return s;
    }

    bool m_big;
    std::string m_out;
};

// A classic pcap file with the given magic (written as a little-endian word, so the swapped
// magics give a file in the other byte order).
class CTestPcap
{
public:
    explicit CTestPcap(uint32_t magic, uint32_t linkType = 1) : m_magic(magic)
    {
        m_swap = magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1 || magic == 0x34CDB2A1;
        m_extended = magic == 0xA1B2CD34 || magic == 0x34CDB2A1;
        m_out = Le32(magic) + U16(2) + U16(4) + U32(0) + U32(0) + U32(65535) + U32(linkType);
    }
    CTestPcap& Record(uint32_t seconds, uint32_t fraction, const std::string& data, uint32_t originalLength = 0,
                      uint32_t capturedLength = UINT32_MAX)
    {
        const uint32_t cap = capturedLength == UINT32_MAX ? static_cast<uint32_t>(data.size()) : capturedLength;
        m_out += U32(seconds) + U32(fraction) + U32(cap) +
                 U32(originalLength ? originalLength : static_cast<uint32_t>(data.size()));
        if (m_extended) m_out += std::string("\x07\x00\x00\x00\x00\x08\x04\x00", 8);
        m_out += data;
        return *this;
    }
    const std::string& Bytes() const { return m_out; }

private:
    static std::string Le32(uint32_t v)
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return s;
    }
    std::string U16(uint16_t v) const
    {
        std::string s(2, '\0');
        for (int i = 0; i < 2; ++i)
            s[static_cast<size_t>(m_swap ? 1 - i : i)] = static_cast<char>(v >> (8 * i));
        return s;
    }
    std::string U32(uint32_t v) const
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(m_swap ? 3 - i : i)] = static_cast<char>(v >> (8 * i));
        return s;
    }

    uint32_t m_magic;
    bool m_swap = false;
    bool m_extended = false;
    std::string m_out;
};
