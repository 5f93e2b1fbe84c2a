// The controls' hot paths: sizing the columns of a report list of 10,000 rows by 8 columns (goal:
// under 100 ms), and 100,000 progress updates with nothing pending (goal: under 50 ms in all).
// Both need a display: run the binary with tests/ui_widgets/run-under-x.sh --always.
#include "BenchToolkit.h"
#include "ui/widgets/widgets.h"

#include <benchmark/benchmark.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <memory>
#include <random>

namespace {
CListCtrlEx* MakeList(wxFrame* frame)
{
    auto* list = new CListCtrlEx(frame, wxID_ANY, wxPoint(0, 0), wxSize(900, 600));
    for (int c = 0; c < 8; ++c)
        list->AddColumn(ZuFormat("Column %d", c));
    std::mt19937 rng(5);
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "192.168.0.1", "0x1F"};
    for (int r = 0; r < 10000; ++r) {
        list->InsertItem(r, words[rng() % 10]);
        for (int c = 1; c < 8; ++c)
            list->SetItem(r, c, wxString(words[rng() % 10]) + " " + words[rng() % 10]);
    }
    return list;
}

void BM_AutoSizeColumns10kRows(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(920, 640));
    frame->Show();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh list each time: no text measured before.
        CListCtrlEx* list = MakeList(frame);
        state.ResumeTiming();
        list->AutoSizeColumns();
        state.PauseTiming();
        list->Destroy();
        state.ResumeTiming();
    }
    frame->Destroy();
}
BENCHMARK(BM_AutoSizeColumns10kRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UpdateProgress100k(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(300, 200));
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    BeginProgress("bench", 100, nullptr, TRUE, 0);
    for (auto _ : state)
        for (uint64_t i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(UpdateProgress(i, 100000, 100));
    EndProgress();
    frame->Destroy();
}
BENCHMARK(BM_UpdateProgress100k)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
namespace {
// The reference of the sizing figure: the toolkit's own text access to the same 80,000 cells,
// which the sizing cannot avoid.
void BM_ListTextAccess10kRows(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(920, 640));
    CListCtrlEx* list = MakeList(frame);
    for (auto _ : state) {
        long long n = 0;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 10000; ++r)
                n += list->GetItemText(r, c).length();
        benchmark::DoNotOptimize(n);
    }
    frame->Destroy();
}
BENCHMARK(BM_ListTextAccess10kRows)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
