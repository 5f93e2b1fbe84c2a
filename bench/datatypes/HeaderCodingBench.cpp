// Decoding and encoding an IPv4 + UDP header tree: time and heap allocations per packet.
#include "tests/datatypes/encoding/IpHeaderTypes.h"

#include <benchmark/benchmark.h>

#include "bench/support/AllocCounter.h"

using iptypes::Ptr;

namespace {

// The IPv4 and UDP headers of a captured loopback datagram.
const uint8_t kPacket[] = {0x45, 0x00, 0x00, 0x21, 0xef, 0xc3, 0x40, 0x00, 0x40, 0x11, 0x4d, 0x06, 0x7f, 0x00,
                           0x00, 0x01, 0x7f, 0x00, 0x00, 0x01, 0x84, 0xcc, 0xb7, 0x99, 0x00, 0x0d, 0xfe, 0x20};

iptypes::CHeaderTypes& Types()
{
    static iptypes::CHeaderTypes t;
    return t;
}

void Report(benchmark::State& state, uint64_t allocs)
{
    state.counters["allocs/packet"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

// Decoding into a value tree that is kept from packet to packet (the values are reused).
void BM_DecodeIpUdpHeaders(benchmark::State& state)
{
    const CZuBitString bits(kPacket, sizeof kPacket);
    std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        int32_t pos = 0;
        ZuDecodeSpecific(Ptr(v), bits, pos, 0);
        benchmark::DoNotOptimize(pos);
    }
    Report(state, BenchAllocCount() - before);
}
BENCHMARK(BM_DecodeIpUdpHeaders);

// Decoding into a new value tree for every packet.
void BM_DecodeIpUdpHeadersFreshTree(benchmark::State& state)
{
    const CZuBitString bits(kPacket, sizeof kPacket);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
        int32_t pos = 0;
        ZuDecodeSpecific(Ptr(v), bits, pos, 0);
        benchmark::DoNotOptimize(pos);
    }
    Report(state, BenchAllocCount() - before);
}
BENCHMARK(BM_DecodeIpUdpHeadersFreshTree);

// First encoding: caching switched off (threshold 0xFF), the descriptors run every time.
void BM_EncodeIpUdpHeadersFirst(benchmark::State& state)
{
    const CZuBitString bits(kPacket, sizeof kPacket);
    std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    CZuBitString out;
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        out.SetBitLength(0);
        ZuEncodeSpecific(Ptr(v), out, 0xFF000001);
        benchmark::DoNotOptimize(out.GetLengthInBits());
    }
    Report(state, BenchAllocCount() - before);
}
BENCHMARK(BM_EncodeIpUdpHeadersFirst);

// Encoding from the cache: after the threshold the tree's cached bits are appended.
void BM_EncodeIpUdpHeadersCached(benchmark::State& state)
{
    const CZuBitString bits(kPacket, sizeof kPacket);
    std::unique_ptr<CZuDV> v(Types().ipUdp.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    CZuBitString out;
    for (int i = 0; i < 100; ++i) {
        out.SetBitLength(0);
        ZuEncodeSpecific(Ptr(v), out, 0);
    }
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        out.SetBitLength(0);
        ZuEncodeSpecific(Ptr(v), out, 0);
        benchmark::DoNotOptimize(out.GetLengthInBits());
    }
    Report(state, BenchAllocCount() - before);
}
BENCHMARK(BM_EncodeIpUdpHeadersCached);

} // namespace
