// The object browser: filling its pages from the program's whole protocol set (as the program
// builds it, and with the PCOs that its construction hides listed too), and the first opening of
// a type of 1,000 members. The pages are the toolkit-free trees the windows draw.
#include "app/core/ProtocolSetUp.h"
#include "bench/support/AllocCounter.h"
#include "protocols/ip/IPFamily.h"
#include "ui/panes/DataTypeBrowser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using CPage = CZuObjectBrowserPage;

struct CPages
{
    CPage types, vars, api;
    CZuObjectBrowserModel model{types, vars, api};
    CPages() { types.m_pModel = vars.m_pModel = api.m_pModel = &model; }
    int Count() { return types.Tree().GetCount() + vars.Tree().GetCount() + api.Tree().GetCount(); }
};

void Populate(benchmark::State& state, bool listHidden)
{
    CZuDataTypeRegistry& reg = ZuProtocolSetUp().GetRegistry();
    std::vector<CZuPCO*> hidden;
    if (listHidden)
        for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
            if (reg.GetPCO(i)->IsHidden()) {
                hidden.push_back(reg.GetPCO(i));
                reg.GetPCO(i)->ClearFlags(CZuPCO::flagHidden);
            }
    const CZuObjectBrowserSources sources = ZuCurrentObjectBrowserSources();
    CPages pages;
    int items = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocCount();
        pages.model.Populate(sources);
        items = pages.Count();
        state.counters["allocs"] = static_cast<double>(BenchAllocCount() - before);
    }
    state.counters["items"] = items;
    for (CZuPCO* p : hidden)
        p->AddFlags(CZuPCO::flagHidden);
}

void BM_PopulateProgramSet(benchmark::State& state)
{
    Populate(state, false);
}
BENCHMARK(BM_PopulateProgramSet)->Unit(benchmark::kMillisecond);

void BM_PopulateEveryPCO(benchmark::State& state)
{
    Populate(state, true);
}
BENCHMARK(BM_PopulateEveryPCO)->Unit(benchmark::kMillisecond);

void BM_ExpandThousandMembers(benchmark::State& state)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    u8.AddNamedVal(1, CZuIdentified("one"));
    CZuDTDStruct wide;
    std::vector<CString> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(ZuFormat("field_%d", i));
    for (int i = 0; i < 1000; ++i)
        wide.AddMbr(CZuIdentified(names[static_cast<size_t>(i)]), &u8, i % 3 == 0, nullptr);
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pages = std::make_unique<CPages>();
        HTREEITEM top = pages->types.Tree().InsertItem("Wide");
        state.ResumeTiming();
        const uint64_t before = BenchAllocCount();
        pages->model.ExpandType(pages->types, &wide, "Wide", nullptr, top, nullptr);
        state.counters["allocs"] = static_cast<double>(BenchAllocCount() - before);
        items = pages->types.Tree().GetCount();
        state.PauseTiming();
        pages.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_ExpandThousandMembers)->Unit(benchmark::kMillisecond);

} // namespace
