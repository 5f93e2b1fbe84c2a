// What the DNS decoding benchmarks share: the DNS definitions built once per process, messages
// from hex, and the same messages in a capture file (Ethernet, IPv4/UDP from port 53) decoded whole
// process against whole process in the same run: our decoding program (bench/decode_capture,
// marlowin-decode-capture: the program's start and protocol set, the import's reader, the
// sequential pass at the Ethernet root) and tshark, neither checking checksums (tshark's
// default), writing either a few fields of every message (ours through value paths, tshark's
// through -e) or every field (our rows with their dump against -V).
#pragma once

#include "bench/support/ProcessTiming.h"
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

// A classic capture of count Ethernet frames, IPv4/UDP datagrams from port 53 carrying the
// messages in turn (IPv4 header checksums set, UDP checksums 0: none).
inline void WritePcap(const std::string& path, const std::vector<std::string>& hexMessages, int count)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const uint32_t global[] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 1};
    std::fwrite(global, 1, 24, f);
    for (int i = 0; i < count; ++i) {
        const Bytes dns = FromHex(hexMessages[static_cast<size_t>(i) % hexMessages.size()]);
        Bytes pkt = {2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1, 8, 0};
        const Bytes ip = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
        pkt.insert(pkt.end(), ip.begin(), ip.end());
        const size_t total = 20 + 8 + dns.size();
        pkt[14 + 2] = static_cast<uint8_t>(total >> 8);
        pkt[14 + 3] = static_cast<uint8_t>(total);
        uint32_t sum = 0;
        for (size_t k = 14; k < 34; k += 2)
            sum += static_cast<uint32_t>(pkt[k] << 8 | pkt[k + 1]);
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        pkt[14 + 10] = static_cast<uint8_t>(~sum >> 8);
        pkt[14 + 11] = static_cast<uint8_t>(~sum);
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

// Both programs over a capture of count frames carrying the messages in turn, several rounds in
// the same run. Arg 0 of the benchmark: the fields (ours: value paths "PCO/step/...", tshark:
// its field names), one line per message on both sides (checked first, "differing_lines");
// 1: every field of every message (--dump against -V). "x_cpu": our message rate over tshark's.
inline void WholeProcessVsTshark(benchmark::State& state, const std::vector<std::string>& hexMessages, int count,
                                 const std::vector<std::string>& ourFields,
                                 const std::vector<std::string>& tsharkFields)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is missing");
        return;
    }
    char dir[] = "/tmp/zu-dns-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string pcap = std::string(dir) + "/messages.pcap";
    WritePcap(pcap, hexMessages, count);
    benchproc::CCaptureComparison spec;
    spec.capture = pcap;
    spec.folder = dir;
    spec.ours = {"--checksums=off"};
    spec.everyField = state.range(0) != 0;
    spec.ourFields = ourFields;
    spec.tsharkFields = tsharkFields;
    // The texts differ (ours are display texts); one line per message on both sides, the frame
    // numbers in the same order.
    spec.sameLines = false;
    spec.items = count;
    benchproc::CompareCaptureDecoding(state, spec);
    std::remove(pcap.c_str());
    rmdir(dir);
}

} // namespace dnsbench
