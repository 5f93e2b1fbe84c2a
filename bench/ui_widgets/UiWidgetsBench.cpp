// The widget library's hot paths: the bounded pump with an empty queue and under a flood of
// posted events, the image processors on a 32 x 32 icon, and the rearrangement of a dialog of 60
// anchored controls. The pump and dialog benchmarks need a display: run the binary with
// tests/ui_widgets/run-under-x.sh --always.
#include "BenchToolkit.h"
#include "ui/widgets/widgets.h"

#include <benchmark/benchmark.h>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <random>

namespace {
CWinAppEx2& App()
{
    return *ZuGetWinAppEx2();
}

void BM_PumpMessagesForEmptyQueue(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    App().PumpMessagesFor(kZuPumpNoLimit);
    for (auto _ : state)
        App().PumpMessagesFor(10);
}
BENCHMARK(BM_PumpMessagesForEmptyQueue)->Unit(benchmark::kMicrosecond);

// A flood of timer events (they do not re-arm idle processing) of 100 µs each: one call returns
// after its 10 ms slice, however many wait.
void BM_PumpMessagesForFlood(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    wxEvtHandler handler;
    int handled = 0;
    handler.Bind(wxEVT_TIMER, [&](wxEvent&) {
        ++handled;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            handler.QueueEvent(new wxCommandEvent(wxEVT_TIMER));
        handled = 0;
        state.ResumeTiming();
        App().PumpMessagesFor(10);
        state.PauseTiming();
        state.counters["handled_per_slice"] = handled;
        handler.DeletePendingEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PumpMessagesForFlood)->Unit(benchmark::kMillisecond)->Iterations(20);

std::vector<DWORD> RandomIcon()
{
    std::mt19937 rnd(7);
    std::vector<DWORD> px(32 * 32);
    for (DWORD& p : px)
        p = rnd();
    return px;
}

void RunChain(benchmark::State& state, const std::vector<C32BitImageProcessor*>& chain)
{
    const std::vector<DWORD> icon = RandomIcon();
    for (auto _ : state) {
        std::vector<DWORD> px = icon;
        SIZE size{32, 32};
        benchmark::DoNotOptimize(ZuApplyProcessorChain(chain, nullptr, px, size, 0xFFFFFF));
    }
}

void BM_ProcessIcon32Grayer(benchmark::State& state)
{
    CImageGrayer p;
    RunChain(state, {&p});
}
BENCHMARK(BM_ProcessIcon32Grayer)->Unit(benchmark::kMicrosecond);

void BM_ProcessIcon32High(benchmark::State& state)
{
    CImageHigh p(0.2f);
    RunChain(state, {&p});
}
BENCHMARK(BM_ProcessIcon32High)->Unit(benchmark::kMicrosecond);

void BM_ProcessIcon32Contrast(benchmark::State& state)
{
    CImageContrast p(20.0, 0x808080, 0);
    RunChain(state, {&p});
}
BENCHMARK(BM_ProcessIcon32Contrast)->Unit(benchmark::kMicrosecond);

void BM_ProcessIcon32DisabledChain(benchmark::State& state)
{
    CProcessorChain chain = CProcessorChain::Disabled(false, 0xEFEFEF);
    RunChain(state, chain.Get());
}
BENCHMARK(BM_ProcessIcon32DisabledChain)->Unit(benchmark::kMicrosecond);

void BM_ProcessIcon32HotChain(benchmark::State& state)
{
    CProcessorChain chain = CProcessorChain::Hot();
    RunChain(state, chain.Get());
}
BENCHMARK(BM_ProcessIcon32HotChain)->Unit(benchmark::kMicrosecond);

class SixtyControls : public CResizableDialog
{
public:
    SixtyControls() : CResizableDialog(9900, nullptr) {}
    BOOL OnInitDialog() override
    {
        const SIZE anchors[] = {AnchorTopLeft, AnchorTopRight, AnchorBottomLeft, AnchorBottomRight, AnchorMiddleCenter};
        for (int i = 0; i < 60; ++i)
            AddAnchor(100 + i, anchors[i % 5], i % 3 == 0 ? AnchorBottomRight : AnchorNone);
        return CResizableDialog::OnInitDialog();
    }
};

void BM_ResizeDialogOf60Controls(benchmark::State& state)
{
    if (!ZuBenchStartToolkit()) return state.SkipWithError("no display");
    CDialogEx2::RegisterTemplate(
        9900, CDialogTemplate{"Sixty", wxSize(600, 400), true, [](wxWindow* d) {
                                  for (int i = 0; i < 60; ++i)
                                      new wxButton(d, 100 + i, "b", wxPoint(10 + (i % 10) * 55, 10 + (i / 10) * 60),
                                                   wxSize(50, 24));
                              }});
    auto* dialog = new SixtyControls;
    dialog->Create(9900, nullptr);
    dialog->Show();
    bool big = false;
    for (auto _ : state) {
        big = !big;
        dialog->SetClientSize(big ? 800 : 600, big ? 560 : 400);
        dialog->ArrangeLayout();
    }
    dialog->Destroy();
}
BENCHMARK(BM_ResizeDialogOf60Controls)->Unit(benchmark::kMillisecond);
} // namespace
