// Filling the Port mapping page with every protocol of the port table on all five transports
// (goal: under 100 ms): the rows and their order alone, and the real page's FillList and set-up
// in a window. The window benchmarks need a display: run the binary with
// tests/ui_widgets/run-under-x.sh --always.
#include "bench/ui_widgets/BenchToolkit.h"
#include "decoding_settings/decoding_settings.h"
#include "ui/decoding_settings/DecodingIPPortMap.h"
#include "ui/decoding_settings/model/PortMapPageRules.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

namespace {

// Every protocol on every transport, each with a port list of its own.
IPPortMapSet EveryProtocol()
{
    IPPortMapSet set;
    for (int t = 0; t < kIPPortMapCount; ++t)
        for (int32_t p = 0; p < kIPProtocolCount; ++p) {
            IPPortMapItem item;
            item.proto = p;
            CString error;
            const CString ports = ZuFormat("%d, %d-%d", 1000 + p * 5 + t, 20000 + p * 10, 20004 + p * 10);
            IPPortMapItem::ParsePorts(item, ports.GetString(), error);
            item.m_Enabled = (p % 7) != 0;
            ZuSetPortItem(set, t, p, item);
        }
    return set;
}

struct CAllDecodable
{
    CAllDecodable()
    {
        ZuSetDecodableIPProtocolHook([](int32_t) { return true; });
    }
    ~CAllDecodable() { ZuSetDecodableIPProtocolHook(nullptr); }
};

void BM_PortMapRowsSorted(benchmark::State& state)
{
    CAllDecodable all;
    const IPPortMapSet set = EveryProtocol();
    const int column = int(state.range(0));
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<CPortMapRow> r = ZuPortMapRows(set);
        ZuSortPortMapRows(set, r, column);
        rows = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PortMapRowsSorted)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The page in a shown frame, set up once.
struct CPageFixture
{
    CAllDecodable all;
    IPPortMapSet set = EveryProtocol();
    wxFrame* frame = nullptr;
    CDecodingIPPortMap* page = nullptr;

    CPageFixture()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(900, 600));
        page = new CDecodingIPPortMap(frame);
        page->m_pPortMaps = &set;
        frame->Show();
    }
    ~CPageFixture() { frame->Destroy(); }
};

void BM_PortMapPageFillList(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    CPageFixture f;
    f.page->OnInitPage();
    f.page->m_nSortColumn = int(state.range(0));
    for (auto _ : state) {
        f.page->FillList();
        // Until the rows are painted.
        f.page->GetGrid().Update();
    }
    state.counters["rows"] = double(f.page->GetGrid().GetItemCount());
}
BENCHMARK(BM_PortMapPageFillList)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PortMapPageSetUp(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = new CPageFixture;
        state.ResumeTiming();
        // Columns, rows, column widths, row 0 selected, painted.
        f->page->OnInitPage();
        f->page->GetGrid().Update();
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PortMapPageSetUp)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
