// Recording fakes of the run driver's engine, Output pane and host: the fake engine plays a
// script of polls and events inside Execute; the host's pump carries out the user's commands
// queued for it, one per pump call, and hands events of other threads to the test's thread.
#pragma once

#include "app/core/RunDriver.h"
#include "flowchart/model/SDL.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runfakes {

class CFakeOutput : public IZuRunOutput
{
public:
    void StartSession(bool layout, const CString& path, bool run) override
    {
        sessions.push_back(std::string(layout ? "F" : "T") + (run ? "R:" : "C:") + path.GetString());
    }
    void AppendEvent(const CZuEngine::CEvent& event) override
    {
        events.push_back(event.m_nSeqNo);
        eventThreads.push_back(std::this_thread::get_id());
    }
    void AddMessage(const CString& text, int32_t type) override
    {
        messages.push_back(std::string(text.GetString()) + "/" + std::to_string(type));
    }
    void MarkBreakpointHit(const CZuSDLCellCoords& cell) override { hits.push_back(cell.Format().GetString()); }
    void BlinkWaitLine() override { ++blinks; }
    bool SaveToFile(const CString& path, CString& error) override
    {
        saved.push_back(path.GetString());
        if (!saveOK) error = "disk full";
        return saveOK;
    }
    bool HasConsoleInput() override { return !console.empty(); }
    int32_t ReadConsoleChar() override
    {
        if (console.empty()) return -1;
        const int32_t c = static_cast<unsigned char>(console.front());
        console.erase(0, 1);
        return c;
    }
    bool WatchHasItems() override { return watch; }
    void WatchRefreshValues(void* instance) override { watchCalls.push_back(instance ? "refresh" : "refresh-all"); }
    void WatchInstanceCreated(void*) override { watchCalls.push_back("created"); }
    void WatchInstanceEnded(void*) override { watchCalls.push_back("ended"); }
    void WatchResetForRun() override { watchCalls.push_back("reset"); }
    void ShowBar() override { ++bars; }

    std::vector<std::string> sessions, messages, hits, saved, watchCalls;
    std::vector<int32_t> events;
    std::vector<std::thread::id> eventThreads;
    std::string console;
    bool saveOK = true;
    bool watch = false;
    int blinks = 0;
    int bars = 0;
};

// A user's command carried out inside the pump.
enum class Cmd
{
    Run,
    Step,
    Pause,
    Stop,
    Open,   // replaces the document: deferred while a run is on
    Select, // the user changes the block selection
};

class CFakeHost : public IZuRunHost
{
public:
    bool IsUIThread() override { return std::this_thread::get_id() == uiThread; }
    void SendToUIThread(const std::function<void()>& fn) override
    {
        std::unique_lock<std::mutex> lock(m);
        bool done = false;
        handOver.push_back([&] {
            fn();
            std::lock_guard<std::mutex> g(m);
            done = true;
            cv.notify_all();
        });
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    }
    // Runs what other threads handed over until pred holds.
    void ServeUntil(const std::function<bool()>& pred)
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return !handOver.empty(); });
                if (handOver.empty()) {
                    lock.unlock();
                    if (pred()) return;
                    continue;
                }
                fn = std::move(handOver.front());
                handOver.pop_front();
            }
            fn();
        }
    }
    void PumpMessagesFor(DWORD ms) override
    {
        pumps.push_back(ms);
        tick += tickPerPump;
        if (commands.empty()) {
            // Paused with nothing left to do: the script is wrong; stop instead of hanging.
            if (driver && driver->IsPaused()) {
                ++stuck;
                driver->StopScript();
            }
            return;
        }
        const Cmd c = commands.front();
        commands.pop_front();
        switch (c) {
        case Cmd::Run: driver->OnRun(); break;
        case Cmd::Step: driver->OnStep(); break;
        case Cmd::Pause: driver->OnPause(); break;
        case Cmd::Stop: driver->OnStop(); break;
        case Cmd::Open: driver->DoOutsideRun([this] { ++opened; }); break;
        case Cmd::Select:
            if (CZuRunDocument* doc = driver->GetDocument()) doc->selectionChanged = true;
            break;
        }
    }
    void Sleep(DWORD) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    DWORD TickCount() override { return tick; }
    void ShowCell(const CZuSDLCellCoords* cell) override { shown.push_back(cell ? cell->Format().GetString() : "-"); }
    bool IsWaitDialogCancelled() override { return waitCancelled; }
    bool AskStopScript() override
    {
        ++asked;
        return allowStop;
    }
    void ShowSaveFailure(const CString& e) override { boxes.push_back(e.GetString()); }
    void ReportSaveFailure(const CString& e) override { stderrLines.push_back(e.GetString()); }
    void PostCloseMainFrame() override { ++closes; }
    bool HasMainFrame() override { return mainFrame; }
    void BlinkRunIndicator() override { ++indicatorBlinks; }

    std::thread::id uiThread = std::this_thread::get_id();
    CZuRunDriver* driver = nullptr;
    std::deque<Cmd> commands;
    std::vector<DWORD> pumps;
    std::vector<std::string> shown, boxes, stderrLines;
    DWORD tick = 1000;
    DWORD tickPerPump = 0;
    bool waitCancelled = false;
    bool allowStop = true;
    bool mainFrame = true;
    int asked = 0, opened = 0, closes = 0, stuck = 0, indicatorBlinks = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> handOver;
};

// One call of the engine into the driver, with the user's commands that the pump carries out
// during it, and what the engine must be answered and which state follows.
struct CPollStep
{
    int32_t code;
    CZuSDLCellCoords cell; // all -1: no position
    std::vector<Cmd> commands;
    int32_t answer;
    int32_t stateAfter;
};

class CFakeEngine : public IZuRunEngine
{
public:
    int32_t GetLanguageKind() override { return kind; }
    void ResetEventCounter() override { ++counterResets; }
    int32_t Compile(CZuSDL& model, const CString&, const CArrayEx<CString>&, CZuEngine::CEventCallback event,
                    CZuEngine::CPollCallback poll, void* data, int32_t& changed) override
    {
        ++compiles;
        // As the compiler does: a model that compiles holds its compiled part.
        model.m_Compiled.bCompiledPresent = compileResult ? 1 : 0;
        changed = compileChanges;
        for (const CPollStep& s : compilePolls)
            Play(s, poll, data);
        CZuEngine::CEvent ev;
        ev.m_nSeqNo = 900;
        event(data, ev);
        return compileResult;
    }
    int32_t ResolveIncludes(CZuSDL&, const CString&, const CArrayEx<CString>&, CZuEngine::CEventCallback event,
                            CZuEngine::CPollCallback poll, void* data) override
    {
        ++resolves;
        stateWhileResolving = driver->GetRunState();
        for (const CPollStep& s : resolvePolls)
            Play(s, poll, data);
        CZuEngine::CEvent ev;
        ev.m_nSeqNo = 800;
        event(data, ev);
        return resolveResult;
    }
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override
    {
        ++executes;
        lastArgs = &args;
        verbosity = args.verbosity;
        for (const CPollStep& s : script)
            if (!Play(s, args.poll, args.context)) break;
        if (during) during(args);
        return 1;
    }
    bool IsRunFailed() override { return false; }
    void* GetCurrentInstance(int32_t& where) override
    {
        where = instanceWhere;
        return instance;
    }
    // One poll: queues its commands, polls, records the answer and the state after it; false
    // once the engine was told to stop.
    bool Play(const CPollStep& s, CZuEngine::CPollCallback poll, void* data)
    {
        host->commands.assign(s.commands.begin(), s.commands.end());
        CZuScriptPos pos(s.cell, s.cell.IsNull() ? -1 : 0);
        const int32_t a = poll(data, s.code, s.cell.IsNull() ? nullptr : &pos);
        answers.push_back(a);
        states.push_back(driver->GetRunState());
        return a != 2;
    }

    CFakeHost* host = nullptr;
    CZuRunDriver* driver = nullptr;
    int32_t kind = 0;
    std::vector<CPollStep> script, compilePolls, resolvePolls;
    int resolves = 0;
    int32_t resolveResult = 1;
    int32_t stateWhileResolving = -1;
    std::function<void(const CZuEngine::CExecuteArgs&)> during;
    std::vector<int32_t> answers, states;
    const CZuEngine::CExecuteArgs* lastArgs = nullptr;
    int32_t compileResult = 1;
    int32_t compileChanges = 0;
    int32_t verbosity = -99;
    int compiles = 0, executes = 0, counterResets = 0;
    void* instance = nullptr;
    int32_t instanceWhere = 0;
};

// Sends count events, numbered from 0, through the run's event callback from a second thread,
// while serve runs on the calling thread until the thread has sent its last one.
inline void SendEventsFromSecondThread(const CZuEngine::CExecuteArgs& args, int count,
                                       const std::function<void(const std::atomic<bool>& done)>& serve)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CZuEngine::CEvent ev;
        for (int i = 0; i < count; ++i) {
            ev.m_nSeqNo = i;
            args.event(args.context, ev);
        }
        done = true;
    });
    serve(done);
    worker.join();
}

} // namespace runfakes
