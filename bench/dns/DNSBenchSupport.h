// What the DNS decoding benchmarks share: the DNS definitions built once per process, messages
// from hex, and the same messages in a capture file (IPv4/UDP from port 53) read by tshark with
// the given fields in the same run.
#pragma once

#include "protocols/dns/dns.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace dnsbench {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline CZuBitString Bits(const Bytes& b)
{
    return CZuBitString(b.data(), static_cast<int>(b.size()));
}

struct CBenchSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_DNS dns{ip};
    CBenchSet()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        dns.PerformConstruction();
        reg.Finish();
    }
    const CZuDTD* Response() const { return dns.m_pDNS->GetRegisteredType(1)->GetType(); }
};

inline CBenchSet& Set()
{
    static CBenchSet set;
    return set;
}

// Decodes count messages, taking them in turn, each with its type. wholeValue: through the value's
// decoding, as the stack decodes a message (change notification suspended while its members
// decode); else through the type's decoding of the members alone.
inline void DecodeInTurn(benchmark::State& state, const std::vector<const CZuDTD*>& types,
                         const std::vector<CZuBitString>& msgs, int count, bool wholeValue = false)
{
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(i) % msgs.size();
            std::unique_ptr<CZuDV> v(types[k]->CreateDV(3, nullptr, -1));
            int32_t pos = 0;
            if (wholeValue) {
                CZuExceptions errors;
                v->Decode(msgs[k], pos, &errors, 0);
            } else {
                types[k]->DecodeValSpecific(v.get(), msgs[k], pos, 0);
            }
            benchmark::DoNotOptimize(pos);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A classic capture of count IPv4/UDP datagrams from port 53 carrying the messages in turn.
inline void WritePcap(const std::string& path, const std::vector<std::string>& hexMessages, int count)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const uint32_t global[] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 101};
    std::fwrite(global, 1, 24, f);
    for (int i = 0; i < count; ++i) {
        const Bytes dns = FromHex(hexMessages[static_cast<size_t>(i) % hexMessages.size()]);
        Bytes pkt = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
        const size_t total = 20 + 8 + dns.size();
        pkt[2] = static_cast<uint8_t>(total >> 8);
        pkt[3] = static_cast<uint8_t>(total);
        const size_t udpLen = 8 + dns.size();
        const uint8_t udp[] = {0, 53, 0x9c, 0x40, static_cast<uint8_t>(udpLen >> 8), static_cast<uint8_t>(udpLen),
                               0, 0};
        pkt.insert(pkt.end(), udp, udp + 8);
        pkt.insert(pkt.end(), dns.begin(), dns.end());
        const uint32_t rec[] = {static_cast<uint32_t>(i), 0, static_cast<uint32_t>(pkt.size()),
                                static_cast<uint32_t>(pkt.size())};
        std::fwrite(rec, 1, 16, f);
        std::fwrite(pkt.data(), 1, pkt.size(), f);
    }
    std::fclose(f);
}

// tshark reading the same messages with the fields ("-e dns.id -e ...").
inline void TsharkReads(benchmark::State& state, const std::vector<std::string>& hexMessages, int count,
                        const std::string& fields)
{
    char dir[] = "/tmp/zu-dns-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string pcap = std::string(dir) + "/messages.pcap";
    WritePcap(pcap, hexMessages, count);
    const std::string cmd = "tshark -r " + pcap + " -T fields " + fields + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tshark failed");
    }
    std::remove(pcap.c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace dnsbench
