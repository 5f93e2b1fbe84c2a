// The workbench's windows on a display (run-under-x.sh --always):
// - BM_ProcessStartToFirstIdle: a whole start, from before this program is started again as a new
//   process (--start-once) to the moment that process reaches the first idle of its event loop:
//   loading, the program's hooks, the toolkit's start and its connection to the display, the
//   protocol set, the main frame made with the example flowchart open and shown (splash off);
// - BM_FrameToFirstIdle: in this process, with the toolkit already running and the protocol set
//   built (the first start also builds the protocol set: "first_start_ms"), the main frame made
//   with the example open, shown and run to the first idle;
// - 100,000 log events handed from a second thread to the Output bar's pane, directly and through
//   the run driver's synchronous hand-over to the user-interface thread, with the longest time the
//   window's event loop did not answer.
#include "app/core/ProgramStart.h"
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
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
CString g_example;
bool g_protocolsBuilt = false;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Frame made, example loaded, frame shown, event loop run to the first idle event (the protocol set
// built first when it is not yet); the frame, still shown.
CZuMainFrame* ShowFrameToFirstIdle()
{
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
    return frame;
}

double StartOnce()
{
    const Clock::time_point t0 = Clock::now();
    CZuMainFrame* frame = ShowFrameToFirstIdle();
    const double ms = Ms(Clock::now() - t0);
    frame->Destroy();
    wxTheApp->SetTopWindow(nullptr);
    wxGUIEventLoop drain;
    drain.DispatchTimeout(50);
    return ms;
}

void BM_FrameToFirstIdle(benchmark::State& state)
{
    static const double first = StartOnce();
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        StartOnce();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["first_start_ms"] = first;
}
BENCHMARK(BM_FrameToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// This program started again with --start-once=FD; the time until it writes its octet on the pipe.
double ProcessStartMs(std::string& error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "no pipe";
        return 0;
    }
    // The started program finds the pipe's writing end as descriptor 3, and nothing else of ours.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char option[] = "--start-once=3";
    char* argv[] = {const_cast<char*>(self.c_str()), option, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = "the program could not be started";
        return 0;
    }
    char octet = 0;
    const ssize_t got = read(fds[0], &octet, 1);
    const double ms = Ms(Clock::now() - t0);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) error = "the started program failed";
    return ms;
}

void BM_ProcessStartToFirstIdle(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        const double ms = ProcessStartMs(error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_ProcessStartToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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

namespace {

// The program started again by BM_ProcessStartToFirstIdle: the program's hooks, the toolkit, the
// frame with the example shown to its first idle; then one octet on the descriptor, and out.
int StartOnceChild(int fd)
{
    ZuInstallProgramHooks();
    auto* app = new CZuApp;
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char name[] = "app_gui_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    app->SetRunState(3);
    {
        wxGUIEventLoop outer;
        wxEventLoopActivator active(&outer);
        ShowFrameToFirstIdle();
    }
    const char octet = 1;
    const bool written = write(fd, &octet, 1) == 1;
    close(fd);
    // The frame and the toolkit are not taken down: the measured start ends here.
    std::fflush(nullptr);
    _exit(written ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    g_example = ZuGetDefaultExample(CString((exe.parent_path() / ".." / "app").string().c_str()));
    if (argc == 2 && std::strncmp(argv[1], "--start-once=", 13) == 0) return StartOnceChild(std::atoi(argv[1] + 13));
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
