// The decode of received frames through the PCO stack of the test protocol set: Ethernet/IPv4/
// UDP/DNS frames and Ethernet/IPv4/TCP frames whose DNS messages go through the length callback,
// cycling over a capture of 100,000 frames made in memory. Each benchmark reports the heap
// allocations per frame; the baseline decodes the same values with the decode entry alone.
// With MARLOWIN_BENCH_PCAP_DIR set, the frames are also written as udp-dns.pcap and tcp-dns.pcap
// there (to time another dissector on the same data).
#include "bench/support/AllocCounter.h"
#include "tests/stack/support/DnsFrames.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace stacktest;

constexpr size_t kFrames = 100000;

using CBytes = CFrameBytes;

void WritePcap(const std::vector<CBytes>& frames, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const uint32_t header[] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 1};
    std::fwrite(header, 4, 6, f);
    uint32_t t = 0;
    for (const CBytes& b : frames) {
        const uint32_t rec[] = {1700000000 + t / 1000, (t % 1000) * 1000, static_cast<uint32_t>(b.size()),
                                static_cast<uint32_t>(b.size())};
        ++t;
        std::fwrite(rec, 4, 4, f);
        std::fwrite(b.data(), 1, b.size(), f);
    }
    std::fclose(f);
}

struct CCapture
{
    std::vector<CZuBitString> udp;
    std::vector<CZuBitString> tcp;
    CCapture()
    {
        std::vector<CBytes> u, t;
        std::vector<uint32_t> seqs(64, 1000);
        for (uint32_t n = 0; n < kFrames; ++n) {
            u.push_back(UdpDnsFrameBytes(n));
            t.push_back(TcpDnsFrameBytes(n, seqs));
            udp.emplace_back(u.back().data(), static_cast<int>(u.back().size()));
            tcp.emplace_back(t.back().data(), static_cast<int>(t.back().size()));
        }
        if (const char* dir = std::getenv("MARLOWIN_BENCH_PCAP_DIR")) {
            WritePcap(u, std::string(dir) + "/udp-dns.pcap");
            WritePcap(t, std::string(dir) + "/tcp-dns.pcap");
        }
    }
};

const CCapture& Capture()
{
    static const CCapture capture;
    return capture;
}

struct CStack
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CArrayEx<CZuPCO*> targets;
    CArrayEx<CZuPCO*> allowed;
    CStack()
    {
        reg.Finish(0);
        targets.Add(set.dns);
    }
};

// The receive path's decode: the bottom PDU decoded by the decode entry, then DecodeAtPCO with
// the value tree, PCO, error-flag and error-text trees; fresh trees per frame, or one set of
// trees cleared and reused frame after frame (reused). Beside the heap allocations per frame, the
// blocks that the per-thread block lists handed out again per frame.
void DecodeFrames(benchmark::State& state, bool tcp, bool reused)
{
    const CCapture& cap = Capture();
    CStack s;
    CZuReassCache cache;
    CZuDecodeRequest req;
    req.pRegistry = &s.reg;
    req.pTargets = &s.targets;
    req.pAllowed = &s.allowed;
    req.pCache = &cache;
    size_t i = 0;
    uint64_t nodes = 0;
    CZuDecodeTrees kept(false);
    const uint64_t allocs0 = BenchAllocCount();
    const uint64_t pooled0 = ZuGetBlockPoolStats().reused;
    for (auto _ : state) {
        const CZuBitString& bits = (tcp ? cap.tcp : cap.udp)[i++ % kFrames];
        std::unique_ptr<CZuDecodeTrees> fresh;
        if (!reused) fresh = std::make_unique<CZuDecodeTrees>(false);
        CZuDecodeTrees& trees = reused ? kept : *fresh;
        if (reused) trees.Clear();
        CZuDecodeLevel level;
        level.pPCO = s.set.eth;
        level.pValue = DecodeEntire(&s.set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        req.nMsgNum = static_cast<int32_t>(i);
        CZuProvider::DecodeAtPCO(req, level);
        nodes += static_cast<uint64_t>(trees.values->GetNodeCount());
        benchmark::DoNotOptimize(trees.values.get());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(BenchAllocCount() - allocs0) / frames;
    state.counters["pooled/frame"] = static_cast<double>(ZuGetBlockPoolStats().reused - pooled0) / frames;
    state.counters["levels/frame"] = static_cast<double>(nodes) / frames;
    state.SetItemsProcessed(state.iterations());
}

// The same values decoded with the decode entry alone, level by level from the known SDUs.
void DecodeEntryOnly(benchmark::State& state, bool tcp)
{
    const CCapture& cap = Capture();
    CStack s;
    size_t i = 0;
    const uint64_t allocs0 = BenchAllocCount();
    for (auto _ : state) {
        const CZuBitString& bits = (tcp ? cap.tcp : cap.udp)[i++ % kFrames];
        auto eth = DecodeEntire(&s.set.ethFrame, bits);
        CZuBitString ip;
        bits.ExtractBits(112, ip, bits.GetLengthInBits() - 112);
        auto ipv = DecodeEntire(&s.set.ipv4Packet, ip);
        CZuBitString l4;
        ip.ExtractBits(160, l4, ip.GetLengthInBits() - 160);
        auto l4v = DecodeEntire(tcp ? static_cast<const CZuDTD*>(&s.set.tcpSegment) : &s.set.udpDatagram, l4);
        CZuBitString msg;
        l4.ExtractBits(tcp ? 160 : 64, msg, l4.GetLengthInBits() - (tcp ? 160 : 64));
        auto dnsv = DecodeEntire(tcp ? &s.set.dnsTcpMessage : &s.set.dnsMessage, msg);
        benchmark::DoNotOptimize(dnsv.get());
    }
    state.counters["allocs/frame"] =
        static_cast<double>(BenchAllocCount() - allocs0) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeAtPCO_UdpDns(benchmark::State& state)
{
    DecodeFrames(state, false, false);
}
void BM_DecodeAtPCO_UdpDnsReusedTrees(benchmark::State& state)
{
    DecodeFrames(state, false, true);
}
void BM_DecodeAtPCO_TcpDnsLengthCallback(benchmark::State& state)
{
    DecodeFrames(state, true, false);
}
void BM_DecodeEntryOnly_UdpDns(benchmark::State& state)
{
    DecodeEntryOnly(state, false);
}
void BM_DecodeEntryOnly_TcpDns(benchmark::State& state)
{
    DecodeEntryOnly(state, true);
}

BENCHMARK(BM_DecodeAtPCO_UdpDns)->Iterations(kFrames);
BENCHMARK(BM_DecodeAtPCO_UdpDnsReusedTrees)->Iterations(kFrames);
BENCHMARK(BM_DecodeEntryOnly_UdpDns)->Iterations(kFrames);
BENCHMARK(BM_DecodeAtPCO_TcpDnsLengthCallback)->Iterations(kFrames);
BENCHMARK(BM_DecodeEntryOnly_TcpDns)->Iterations(kFrames);

} // namespace
