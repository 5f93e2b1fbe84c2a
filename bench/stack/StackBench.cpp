// The transformer tests on a decoded packet (time and heap allocations per call) and the
// registry's finishing pass on a large synthetic graph with cycles.
#include "bench/support/AllocCounter.h"
#include "tests/stack/support/GraphRegistry.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <benchmark/benchmark.h>

namespace {

using namespace stacktest;

// An Ethernet frame with an IPv4 packet carrying a UDP datagram (14 octets of payload).
const uint8_t kFrame[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00,
                          0x45, 0x00, 0x00, 0x2a, 0xef, 0xc3, 0x40, 0x00, 0x40, 0x11, 0x4d, 0x06, 0x7f, 0x00,
                          0x00, 0x01, 0x7f, 0x00, 0x00, 0x01, 0x84, 0xcc, 0xb7, 0x99, 0x00, 0x16, 0xfe, 0x20,
                          'h',  'e',  'l',  'l',  'o',  ' ',  'o',  'v',  'e',  'r',  ' ',  'u',  'd',  'p'};

struct CDecoded
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg};
    std::vector<CDecodedLayer> layers;
    CDecoded()
    {
        reg.Finish(0);
        layers = WalkFrame(set.eth, kFrame, sizeof kFrame, nullptr);
    }
};

CDecoded& Decoded()
{
    static CDecoded d;
    return d;
}

void BM_Ipv4ToUdpAppliesToAndGetSDUs(benchmark::State& state)
{
    CDecoded& d = Decoded();
    const CZuDV* ip = d.layers.at(1).val.get();
    const CZuPCO::CTransformer* t = d.set.ipv4ToUdp;
    CArrayEx<CArrayEx<CZuDV*>> sdus;
    // Warm-up: the working lists and the compiled paths are made once.
    t->AppliesTo(ip, nullptr);
    t->GetSDUs(ip, nullptr, sdus);
    if (sdus.GetSize() != 1) state.SkipWithError("no SDU");
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(t->AppliesTo(ip, nullptr));
        benchmark::DoNotOptimize(t->GetSDUs(ip, nullptr, sdus));
    }
    state.counters["allocs/call"] =
        static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Ipv4ToUdpAppliesToAndGetSDUs);

// The same pair as the decode step runs it: the SDUs are taken with the applicability just
// found, so the "Protocol = 17" check runs once.
void BM_Ipv4ToUdpAppliesToThenItsSDUs(benchmark::State& state)
{
    CDecoded& d = Decoded();
    const CZuDV* ip = d.layers.at(1).val.get();
    const CZuPCO::CTransformer* t = d.set.ipv4ToUdp;
    CArrayEx<CArrayEx<CZuDV*>> sdus;
    t->GetSDUs(ip, nullptr, sdus, t->AppliesTo(ip, nullptr));
    if (sdus.GetSize() != 1) state.SkipWithError("no SDU");
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        const bool applies = t->AppliesTo(ip, nullptr);
        benchmark::DoNotOptimize(applies);
        benchmark::DoNotOptimize(t->GetSDUs(ip, nullptr, sdus, applies));
    }
    state.counters["allocs/call"] =
        static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Ipv4ToUdpAppliesToThenItsSDUs);

// The transformer's own part: the same transformer with a value check that costs nothing, so
// that what is left is the host and part search and the result lists.
void BM_TransformerOwnCost(benchmark::State& state)
{
    CDecoded& d = Decoded();
    const CZuDV* ip = d.layers.at(1).val.get();
    CZuDCTrue always;
    const CZuPCO::CTransformer t(d.set.ipv4, CZuValPath("Data"), &always, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                 CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 CZuBitString(), nullptr);
    CArrayEx<CArrayEx<CZuDV*>> sdus;
    t.AppliesTo(ip, nullptr);
    t.GetSDUs(ip, nullptr, sdus);
    uint64_t appliesAllocs = 0;
    const uint64_t before = BenchAllocCount();
    for (auto _ : state) {
        const uint64_t a0 = BenchAllocCount();
        benchmark::DoNotOptimize(t.AppliesTo(ip, nullptr));
        appliesAllocs += BenchAllocCount() - a0;
        benchmark::DoNotOptimize(t.GetSDUs(ip, nullptr, sdus));
    }
    const double iters = static_cast<double>(state.iterations());
    state.counters["allocs/call"] = static_cast<double>(BenchAllocCount() - before) / iters;
    state.counters["AppliesTo_allocs"] = static_cast<double>(appliesAllocs) / iters;
}
BENCHMARK(BM_TransformerOwnCost);

// The value check alone (the data-type system's inner-subtype constraint "Protocol = 17").
void BM_ValueCheckAlone(benchmark::State& state)
{
    CDecoded& d = Decoded();
    const CZuDV* ip = d.layers.at(1).val.get();
    const CZuDC* check = d.set.ipv4ToUdp->GetValueCheck();
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(check->Check(ip, 0));
    state.counters["allocs/call"] =
        static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ValueCheckAlone);

void BM_Ipv4ToUdpAppliesTo(benchmark::State& state)
{
    CDecoded& d = Decoded();
    const CZuDV* ip = d.layers.at(1).val.get();
    const CZuPCO::CTransformer* t = d.set.ipv4ToUdp;
    t->AppliesTo(ip, nullptr);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(t->AppliesTo(ip, nullptr));
    state.counters["allocs/call"] =
        static_cast<double>(BenchAllocCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Ipv4ToUdpAppliesTo);

// Finishing a registry of 1000 PCOs whose transformers form a random graph with cycles (three
// transformers per PCO, a fifth of them weak); with the provider flag 0x10 every PCO has a
// dedicated range and the event codes are allocated and dumped to the trace as well.
void BM_Finish1000PCOs(benchmark::State& state)
{
    const DWORD flags = static_cast<DWORD>(state.range(0));
    const std::vector<CEdge> edges = RandomEdges(1000, 3000, 7);
    for (auto _ : state) {
        state.PauseTiming();
        CZuDataTypeRegistry::ResetEventCodeRanges();
        ZuSetProviderFlags(flags);
        auto g = std::make_unique<CGraphRegistry>(1000, edges, flags != 0);
        state.ResumeTiming();
        g->reg.Finish(0);
        state.PauseTiming();
        g.reset();
        ZuSetProviderFlags(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Finish1000PCOs)->Arg(0)->Arg(0x10)->Unit(benchmark::kMillisecond);

} // namespace
