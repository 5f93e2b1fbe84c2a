// The decode of received frames through the PCO stack of the test protocol set: Ethernet/IPv4/
// UDP/DNS frames and Ethernet/IPv4/TCP frames whose DNS messages go through the length callback,
// cycling over a capture of 100,000 frames made in memory. Each benchmark reports the heap
// allocations per frame; the baseline decodes the same values with the decode entry alone.
// With MARLOWIN_BENCH_PCAP_DIR set, the frames are also written as udp-dns.pcap and tcp-dns.pcap
// there (to time another dissector on the same data).
#include "bench/support/AllocCounter.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace stacktest;

constexpr size_t kFrames = 100000;

using CBytes = std::vector<uint8_t>;

void Put16(CBytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

void Put32(CBytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

// A DNS query for "host-<n>.example" (header and one question).
CBytes DnsQuery(uint32_t n)
{
    CBytes m(12, 0);
    Put16(m, 0, n & 0xFFFF);
    m[2] = 0x01; // RD
    Put16(m, 4, 1);
    std::string label = "host-" + std::to_string(n % 10000);
    m.push_back(static_cast<uint8_t>(label.size()));
    m.insert(m.end(), label.begin(), label.end());
    m.push_back(7);
    for (char c : std::string("example"))
        m.push_back(static_cast<uint8_t>(c));
    m.push_back(0);
    m.insert(m.end(), {0, 1, 0, 1});
    return m;
}

CBytes EthIpv4(uint8_t proto, const CBytes& l4, uint32_t n)
{
    CBytes f(14 + 20, 0);
    f[5] = 1;
    f[11] = 2;
    Put16(f, 12, 0x0800);
    f[14] = 0x45;
    Put16(f, 16, static_cast<uint32_t>(20 + l4.size()));
    Put16(f, 18, n & 0xFFFF);
    f[22] = 64;
    f[23] = proto;
    Put32(f, 26, 0xC0000201);
    Put32(f, 30, 0xC0000202);
    f.resize(34 + l4.size());
    std::copy(l4.begin(), l4.end(), f.begin() + 34);
    return f;
}

CBytes UdpDnsFrame(uint32_t n)
{
    const CBytes dns = DnsQuery(n);
    CBytes u(8, 0);
    Put16(u, 0, 1024 + n % 50000);
    Put16(u, 2, 53);
    Put16(u, 4, static_cast<uint32_t>(8 + dns.size()));
    u.insert(u.end(), dns.begin(), dns.end());
    return EthIpv4(17, u, n);
}

// Segment n of one of 64 streams: one length-framed DNS message, sequence numbers in order.
CBytes TcpDnsFrame(uint32_t n, std::vector<uint32_t>& seqs)
{
    const CBytes dns = DnsQuery(n);
    const uint32_t stream = n % 64;
    CBytes t(20, 0);
    Put16(t, 0, 40000 + stream);
    Put16(t, 2, 53);
    Put32(t, 4, seqs[stream]);
    Put32(t, 8, 1);
    t[12] = 0x50;
    t[13] = 0x18;
    Put16(t, 14, 8192);
    t.push_back(static_cast<uint8_t>(dns.size() >> 8));
    t.push_back(static_cast<uint8_t>(dns.size()));
    t.insert(t.end(), dns.begin(), dns.end());
    seqs[stream] += static_cast<uint32_t>(dns.size() + 2);
    return EthIpv4(6, t, n);
}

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
            u.push_back(UdpDnsFrame(n));
            t.push_back(TcpDnsFrame(n, seqs));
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
// the value tree, PCO, error-flag and error-text trees.
void DecodeFrames(benchmark::State& state, bool tcp)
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
    const uint64_t allocs0 = BenchAllocCount();
    for (auto _ : state) {
        const CZuBitString& bits = (tcp ? cap.tcp : cap.udp)[i++ % kFrames];
        CZuDecodeTrees trees(false);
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
    DecodeFrames(state, false);
}
void BM_DecodeAtPCO_TcpDnsLengthCallback(benchmark::State& state)
{
    DecodeFrames(state, true);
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
BENCHMARK(BM_DecodeEntryOnly_UdpDns)->Iterations(kFrames);
BENCHMARK(BM_DecodeAtPCO_TcpDnsLengthCallback)->Iterations(kFrames);
BENCHMARK(BM_DecodeEntryOnly_TcpDns)->Iterations(kFrames);

} // namespace
