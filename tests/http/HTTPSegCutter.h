// Test helper: cuts a byte stream with the HTTP length callback the way the reassembly does, piece
// by piece: the pieces are appended to the data left over, the callback is called from the start
// until it needs more, and what it did not take stays for the next piece. Each cutter keeps its
// stream's scan in a slot of its own, emptied when the data left over start anew. Responses are paired
// with a list of request methods in order (a 1xx response takes none).
#pragma once

#include "protocols/http/HTTPSegLength.h"

#include <string>
#include <vector>

namespace httpseg {

struct CUnit
{
    int32_t result = 0; // 1 skipped, 2 a unit
    size_t from = 0;
    size_t to = 0;
    CZuHTTPSegInfo::EKind kind = CZuHTTPSegInfo::none;
    bool endedByData = false;
    std::string method;  // requests
    int32_t status = -1; // responses
    bool operator==(const CUnit& o) const
    {
        return result == o.result && from == o.from && to == o.to && kind == o.kind;
    }
};

// A script of the tests' data folder.
inline std::string DataScript(const char* name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data/" + name;
}

inline std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline CZuBitString Bits(const std::string& s)
{
    return CZuBitString(s.data(), static_cast<int>(s.size()));
}

class CCutter
{
public:
    explicit CCutter(std::vector<std::string> methods = {}) : m_methods(std::move(methods)) {}

    // Delivers one piece; the units it completes are appended to units().
    void Add(const std::string& piece)
    {
        // The data left over grow in place, doubling their room as the reassembly does.
        const UINT before = m_pending.GetLengthInBits();
        if (before > 65536) m_pending.SetBitLength(before, static_cast<int32_t>(before));
        if (!piece.empty()) m_pending.Append(Bits(piece), 0);
        int32_t pos = 0;
        const int32_t length = static_cast<int32_t>(m_pending.GetLengthInBits());
        while (pos < length) {
            int32_t next = pos;
            CZuHTTPSegInfo info;
            const bool head = m_next < m_methods.size() && m_methods[m_next] == "HEAD";
            const int32_t r = ZuHTTPSegScan(m_pending, next, head, &info, &m_kept);
            if (r == 0) break;
            CUnit u;
            u.result = r;
            u.from = m_base + static_cast<size_t>(pos / 8);
            u.to = m_base + static_cast<size_t>(next / 8);
            u.kind = info.kind;
            u.endedByData = info.endedByData;
            u.method = info.method;
            u.status = info.status;
            if (info.kind == CZuHTTPSegInfo::response && (info.status < 100 || info.status > 199)) ++m_next;
            m_units.push_back(u);
            pos = next;
        }
        if (pos > 0) {
            m_kept.reset();
            CZuBitString rest;
            m_pending.ExtractBits(static_cast<UINT>(pos), rest, static_cast<UINT>(length - pos));
            m_pending = rest;
            m_base += static_cast<size_t>(pos / 8);
        }
    }
    const std::vector<CUnit>& units() const { return m_units; }

private:
    std::vector<std::string> m_methods;
    size_t m_next = 0;
    CZuBitString m_pending;
    CZuSegCallbackSlot m_kept;
    size_t m_base = 0;
    std::vector<CUnit> m_units;
};

// The units of the whole stream in one piece.
inline std::vector<CUnit> CutWhole(const std::string& stream, const std::vector<std::string>& methods = {})
{
    CCutter c(methods);
    c.Add(stream);
    return c.units();
}

// The units of the stream delivered in pieces of the given sizes (the last takes the rest).
inline std::vector<CUnit> CutPieces(const std::string& stream, const std::vector<size_t>& sizes,
                                    const std::vector<std::string>& methods = {})
{
    CCutter c(methods);
    size_t at = 0;
    for (size_t s : sizes) {
        if (at >= stream.size()) break;
        const size_t n = std::min(s, stream.size() - at);
        c.Add(stream.substr(at, n));
        at += n;
    }
    if (at < stream.size()) c.Add(stream.substr(at));
    return c.units();
}

// The units up to the first one that the end of the data delimited (from there the two cuts may
// differ by nature).
inline std::vector<CUnit> UpToDataEnd(std::vector<CUnit> units)
{
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].endedByData) {
            units.resize(i);
            break;
        }
    return units;
}

} // namespace httpseg
