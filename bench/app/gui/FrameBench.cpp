// The workbench's windows on a display (run-under-x.sh --always): start-up to the first idle with
// the example flowchart open (splash off; the first start also builds the protocol set), and
// 100,000 log events handed from a second thread to the Output bar's pane, directly and through
// the run driver's synchronous hand-over to the user-interface thread, with the longest time the
// window's event loop did not answer.
#include "app/core/ProtocolSetUp.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "ui/app/LineLogPane.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"

#include <benchmark/benchmark.h>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
CString g_example;
bool g_protocolsBuilt = false;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Frame made, example loaded, frame shown, event loop run to the first idle event.
double StartOnce()
{
    const Clock::time_point t0 = Clock::now();
    if (!g_protocolsBuilt) {
        ZuProtocolSetUp();
        g_protocolsBuilt = true;
    }
    auto* frame = new CZuMainFrame("Marlowin", 1);
    wxTheApp->SetTopWindow(frame);
    CZuSDL model;
    ZuLoadSDLFile(g_example, model);
    frame->UpdateCaption(g_example, "NTP-Time-Poll", false);
    frame->ShowWithPlacement();
    wxGUIEventLoop loop;
    frame->Bind(wxEVT_IDLE, [&loop](wxIdleEvent&) {
        if (loop.IsRunning()) loop.Exit();
    });
    loop.Run();
    const double ms = Ms(Clock::now() - t0);
    frame->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    wxGUIEventLoop drain;
    drain.DispatchTimeout(50);
    return ms;
}

void BM_StartToFirstIdle(benchmark::State& state)
{
    static const double first = StartOnce();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        StartOnce();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["first_start_ms"] = first;
}
BENCHMARK(BM_StartToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// 100,000 events from a second thread; the loop's longest pause between 5 ms timer ticks.
void Flood(benchmark::State& state, bool throughDriver)
{
    constexpr int kEvents = 100000;
    auto* frame = new CZuMainFrame("Marlowin", 1);
    wxTheApp->SetTopWindow(frame);
    frame->ShowWithPlacement();
    CZuApp* app = ZuGetApp();
    if (app) app->SetRunOutput(&frame->GetRunOutput());
    CZuLineLogPane* pane = frame->GetLineLog();
    double worstGap = 0;
    for (auto _ : state) {
        pane->StartSession(true, "", true);
        std::atomic<bool> done{false};
        const Clock::time_point t0 = Clock::now();
        std::thread sender([&] {
            CZuEngine::CEvent ev;
            ev.m_nKind = 16;
            ev.m_strText1 = "bench";
            for (int i = 0; i < kEvents; ++i) {
                ev.m_nSeqNo = i;
                if (throughDriver)
                    CZuRunDriver::EngineEventProc(&app->GetDriver(), ev);
                else
                    pane->AppendEvent(ev);
            }
            done = true;
            wxWakeUpIdle();
        });
        wxGUIEventLoop loop;
        wxTimer tick;
        Clock::time_point last = Clock::now();
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            worstGap = std::max(worstGap, Ms(now - last));
            last = now;
            if (done && loop.IsRunning()) loop.Exit();
        });
        tick.Start(5);
        loop.Run();
        tick.Stop();
        sender.join();
        pane->Flush();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (pane->GetLineCount() != kEvents) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.counters["worst_gap_ms"] = worstGap;
    if (app) app->SetRunOutput(nullptr);
    frame->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    wxGUIEventLoop drain;
    drain.DispatchTimeout(50);
}

void BM_EventsToPaneDirect(benchmark::State& state)
{
    Flood(state, false);
}
void BM_EventsThroughDriverHandOver(benchmark::State& state)
{
    Flood(state, true);
}
BENCHMARK(BM_EventsToPaneDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EventsThroughDriverHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    g_example = ZuGetDefaultExample(CString((exe.parent_path() / ".." / "app").string().c_str()));
    auto* app = new CZuApp;
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char name[] = "app_gui_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "app_gui_bench needs a display (run-under-x.sh --always)\n");
        return 1;
    }
    app->SetRunState(3);
    {
        wxGUIEventLoop outer;
        wxEventLoopActivator active(&outer);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxEntryCleanup();
    return 0;
}
