// The send encoder on a four-level tree (Ethernet / IPv4 / UDP / DNS-like query): the first send
// (the lower three layers inserted) and repeated sends of the same tree, with the encoding cache
// on and off (time and heap allocations per PDU), and the dry run of the editors.
#include "bench/support/AllocCounter.h"
#include "tests/stack/support/SendFixture.h"

#include <benchmark/benchmark.h>

using namespace stacktest;

namespace {

constexpr DWORD kCacheOff = 0xFF000000; // encoding option: no encoding is cached

void BM_EncodeForSendFirst(benchmark::State& state)
{
    CSendFixture f;
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<CZuObjectPDUTree>(TRUE, f.NewDnsQuery(7, "www.example.org"));
        CArrayEx<CZuDV*> created;
        created.SetSize(0, 4);
        const uint64_t before = BenchAllocCount();
        state.ResumeTiming();
        CZuProvider::EncodeForSend(tree.get(), CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
        state.PauseTiming();
        allocs += BenchAllocCount() - before;
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["allocs/send"] = benchmark::Counter(static_cast<double>(allocs) / state.iterations());
}
BENCHMARK(BM_EncodeForSendFirst);

void BM_EncodeForSendRepeated(benchmark::State& state)
{
    CSendFixture f;
    const DWORD opts = state.range(0) ? 0 : kCacheOff;
    CZuObjectPDUTree tree(TRUE, f.NewDnsQuery(7, "www.example.org"));
    CArrayEx<CZuDV*> created;
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, opts, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, nullptr, opts, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    const double perSend = static_cast<double>(BenchAllocCount() - before) / state.iterations();
    state.counters["allocs/send"] = benchmark::Counter(perSend);
    state.counters["allocs/PDU"] = benchmark::Counter(perSend / 3); // three transfers per send
    state.SetLabel(state.range(0) ? "cache on" : "cache off");
}
BENCHMARK(BM_EncodeForSendRepeated)->Arg(1)->Arg(0);

void BM_CheckSendable(benchmark::State& state)
{
    CSendFixture f;
    CZuObjectPDUTree tree(TRUE, f.NewDnsQuery(7, "www.example.org"));
    CArrayEx<CZuDV*> created;
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    int32_t ok = 0;
    for (auto _ : state)
        ok += ZuIsSendable(&tree, TRUE);
    if (ok != static_cast<int32_t>(state.iterations())) state.SkipWithError("not sendable");
}
BENCHMARK(BM_CheckSendable);

} // namespace
