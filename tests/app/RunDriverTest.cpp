// The run driver against a fake engine: a table of engine scripts (polls with the user's commands
// carried out inside the pump) checks every answer and the run state after it; then compile and
// run outcomes, the deferred document work, the command update rules, events handed over from a
// second thread, the polls of an engine on another thread, the console input and the out file.
#include "tests/app/RunFakes.h"

#include "flowchart/model/SDL.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

using namespace runfakes;

namespace {

const CZuSDLCellCoords kNone;
const CZuSDLCellCoords kA(0, 0, 1), kB(0, 0, 3), kC(0, 1, 5);

// A flowchart model with placed cells at A, B and C, B carrying a breakpoint when asked.
void PlaceCells(CZuSDL& model, bool breakpointAtB)
{
    for (const CZuSDLCellCoords& at : {kA, kB, kC}) {
        CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNew();
        cell->m_Type = 38;
        cell->m_Breakpoint = breakpointAtB && at == kB ? 1 : 0;
        CZuSDLCellOnSheet* p = model.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        p->m_X = (at.nCol + 1) * CZuSDLSheet::kColWidth;
        p->m_Y = (at.nRow + 1) * CZuSDLSheet::kRowHeight;
    }
}

struct CRig
{
    CFakeEngine engine;
    CFakeOutput output;
    CFakeHost host;
    CZuRunDriver driver{engine, output, host};
    CZuSDL model;
    CZuRunDocument doc;

    explicit CRig(bool breakpointAtB = false)
    {
        engine.host = &host;
        engine.driver = &driver;
        host.driver = &driver;
        driver.GetRunStateRecord().EnableLock();
        PlaceCells(model, breakpointAtB);
        doc.model = &model;
        doc.path = "/work/poll.qdl";
        doc.compiled = true;
        model.m_Compiled.bCompiledPresent = 1;
        driver.SetDocument(&doc);
    }
};

enum class Start
{
    Run,
    Step
};

struct CScriptCase
{
    const char* what;
    Start start;
    bool breakpointAtB;
    std::vector<CPollStep> polls;
    std::vector<std::string> shown; // cells the sheet view was told to show ("-": selection cleared)
    std::vector<std::string> hits;  // breakpoint hits marked in the Output pane
};

TEST(RunDriver, FakeEngineScriptsGetTheirAnswersAndStates)
{
    const int32_t R = kZuRunRunning, S = kZuRunStopRequested;
    const std::string a = kA.Format().GetString(), b = kB.Format().GetString(), c = kC.Format().GetString();
    const CScriptCase cases[] = {
        {"step from idle pauses before the first block; Run goes on without pausing again",
         Start::Step,
         false,
         {{3, kA, {Cmd::Run}, 1, R}, {3, kB, {}, 0, R}, {2, kNone, {}, 0, R}},
         {a, "-"},
         {}},
        {"step after step pauses at every block",
         Start::Step,
         false,
         {{3, kA, {Cmd::Step}, 1, R}, {3, kB, {Cmd::Step}, 1, R}, {3, kC, {Cmd::Run}, 1, R}, {3, kA, {}, 0, R}},
         {a, b, c, "-"},
         {}},
        {"a breakpoint pauses before its block and marks its line",
         Start::Run,
         true,
         {{3, kA, {}, 0, R}, {3, kB, {Cmd::Run}, 1, R}, {3, kC, {}, 0, R}, {3, kB, {Cmd::Stop}, 2, S}},
         {b, "-", b},
         {b, b}},
        {"pause and resume inside an ordinary poll answers 1 once",
         Start::Run,
         false,
         {{2, kNone, {Cmd::Pause, Cmd::Run}, 1, R}, {2, kNone, {}, 0, R}, {0x82, kNone, {}, 0, R}},
         {"-"},
         {}},
        {"a selection made while paused is kept when the run goes on",
         Start::Step,
         false,
         {{3, kA, {Cmd::Select, Cmd::Run}, 1, R}, {2, kNone, {Cmd::Pause, Cmd::Select, Cmd::Run}, 1, R}},
         {a},
         {}},
        {"a Pause forgets the selection made at an earlier pause: going on clears the current block",
         Start::Step,
         false,
         {{3, kA, {Cmd::Select, Cmd::Run}, 1, R}, {2, kNone, {Cmd::Pause, Cmd::Run}, 1, R}, {2, kNone, {}, 0, R}},
         {a, "-"},
         {}},
        {"stop while paused answers 2 at once", Start::Step, false, {{3, kA, {Cmd::Stop}, 2, S}}, {a}, {}},
        {"stop while running answers 2 at the next poll",
         Start::Run,
         false,
         {{2, kNone, {}, 0, R}, {2, kNone, {Cmd::Stop}, 2, S}},
         {},
         {}},
        {"a second pause command while paused keeps the pause until Run",
         Start::Run,
         false,
         {{2, kNone, {Cmd::Pause, Cmd::Pause, Cmd::Step}, 1, R}, {3, kA, {Cmd::Run}, 1, R}},
         {a, "-"},
         {}},
        {"kind 4 and kind 5 polls answer 0 while nothing cancelled them",
         Start::Run,
         false,
         {{4, kNone, {}, 0, R}, {5, kNone, {}, 0, R}, {0x84, kNone, {}, 0, R}},
         {},
         {}},
    };
    for (const CScriptCase& t : cases) {
        SCOPED_TRACE(t.what);
        CRig rig(t.breakpointAtB);
        rig.engine.script = t.polls;
        if (t.start == Start::Run)
            rig.driver.OnRun();
        else
            rig.driver.OnStep();
        ASSERT_EQ(rig.engine.executes, 1);
        ASSERT_EQ(rig.engine.answers.size(), t.polls.size());
        for (size_t i = 0; i < t.polls.size(); ++i) {
            EXPECT_EQ(rig.engine.answers[i], t.polls[i].answer) << "poll " << i;
            EXPECT_EQ(rig.engine.states[i], t.polls[i].stateAfter) << "poll " << i;
        }
        EXPECT_EQ(rig.host.stuck, 0);
        EXPECT_EQ(rig.host.shown, t.shown);
        EXPECT_EQ(rig.output.hits, t.hits);
        EXPECT_EQ(rig.driver.GetRunState(), kZuRunIdle);
        // A pause pumps without limit, running polls in slices of 10 ms; block polls without a
        // pause do not pump at all.
        for (DWORD ms : rig.host.pumps)
            EXPECT_TRUE(ms == 10 || ms == 0xFFFFFFFF) << ms;
    }
}

TEST(RunDriver, WaitDialogAndSearchPollsAnswerTheirCancellation)
{
    CRig rig;
    rig.host.waitCancelled = true;
    rig.driver.m_bSearchInterrupt = TRUE;
    rig.engine.script = {{4, kNone, {}, 2, kZuRunRunning}, {5, kNone, {}, 2, kZuRunRunning}};
    // Both answers are 2, so the fake stops after the first: play the second directly.
    rig.driver.OnRun();
    EXPECT_EQ(rig.engine.answers, (std::vector<int32_t>{2}));
    EXPECT_EQ(rig.driver.Poll(5, nullptr), 2);
    rig.driver.m_bSearchInterrupt = FALSE;
    EXPECT_EQ(rig.driver.Poll(0x85, nullptr), 0);
    EXPECT_EQ(rig.host.pumps, (std::vector<DWORD>{10, 10, 10}));
}

TEST(RunDriver, PollAnswersByStateOutsideBlocks)
{
    // An ordinary poll: running and recompiling go on, a compile or include resolution goes on,
    // idle and stop requested stop.
    const struct
    {
        int32_t state;
        int32_t answer;
    } cases[] = {
        {kZuRunCompiling, 0}, {kZuRunRecompiling, 0}, {kZuRunIdle, 2}, {kZuRunRunning, 0}, {kZuRunStopRequested, 2}};
    for (const auto& c : cases) {
        CRig rig;
        rig.driver.SetRunState(c.state);
        EXPECT_EQ(rig.driver.Poll(2, nullptr), c.answer) << c.state;
        EXPECT_EQ(rig.driver.Poll(0x82, nullptr), c.answer) << c.state;
        EXPECT_EQ(rig.driver.GetRunState(), c.state);
    }
}

TEST(RunDriver, CompileGoesOnUnlessAStopWasAsked)
{
    CRig rig;
    rig.doc.compiled = false;
    rig.engine.compilePolls = {{2, kNone, {}, 0, kZuRunCompiling}, {0x82, kNone, {}, 0, kZuRunCompiling}};
    rig.driver.OnCompile();
    EXPECT_EQ(rig.engine.answers, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(rig.engine.states, (std::vector<int32_t>{kZuRunCompiling, kZuRunCompiling}));
    EXPECT_EQ(rig.output.messages, (std::vector<std::string>{"Compilation succeeded/1"}));
    EXPECT_EQ(rig.output.sessions, (std::vector<std::string>{"FC:/work/poll.qdl"}));
    EXPECT_EQ(rig.engine.counterResets, 1);
    EXPECT_TRUE(rig.doc.compiled);
    EXPECT_EQ(rig.driver.GetRunState(), kZuRunIdle);

    // The document replaced during the compile: the stop is asked, the compile stops, and the
    // work is done once the compiler has returned.
    CRig stopped;
    stopped.doc.compiled = false;
    stopped.engine.compilePolls = {{2, kNone, {Cmd::Open}, 2, kZuRunStopRequested}};
    stopped.driver.OnCompile();
    EXPECT_EQ(stopped.engine.answers, (std::vector<int32_t>{2}));
    EXPECT_EQ(stopped.host.opened, 1);
    EXPECT_FALSE(stopped.doc.compiled);
    EXPECT_EQ(stopped.output.messages, (std::vector<std::string>{"Compilation failed/0"}));
    EXPECT_EQ(stopped.driver.GetRunState(), kZuRunIdle);
}

TEST(RunDriver, RunCompilesFirstWhenNeededAndStopsOnFailure)
{
    const struct
    {
        const char* what;
        bool compiled;
        int32_t compileResult;
        int compiles;
        int executes;
        std::vector<std::string> messages;
    } cases[] = {
        {"compiled model runs at once", true, 1, 0, 1, {}},
        {"an edit since the compile dropped the compiled part: compiles again, then runs", true, 1, 1, 1, {}},
        {"uncompiled model compiles silently, then runs", false, 1, 1, 1, {}},
        {"failed compile writes the line and does not run", false, 0, 1, 0, {"Compilation failed/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRig rig;
        rig.doc.compiled = c.compiled;
        // The sheet view's undo step drops the model's compiled part after every edit.
        if (std::string(c.what).find("an edit") == 0) rig.model.m_Compiled.bCompiledPresent = 0;
        rig.engine.compileResult = c.compileResult;
        rig.driver.m_nVerbosity = 6;
        rig.driver.OnRun();
        EXPECT_EQ(rig.engine.compiles, c.compiles);
        EXPECT_EQ(rig.engine.executes, c.executes);
        EXPECT_EQ(rig.output.messages, c.messages);
        EXPECT_EQ(rig.driver.GetRunState(), kZuRunIdle);
        EXPECT_EQ(rig.driver.GetLastRun().compileFailed, c.compileResult == 0);
        // The session of the run comes first; the compiler's events go into it.
        ASSERT_FALSE(rig.output.sessions.empty());
        EXPECT_EQ(rig.output.sessions[0], "FR:/work/poll.qdl");
        if (c.executes) {
            EXPECT_EQ(rig.engine.verbosity, 6);
        }
    }
}

TEST(RunDriver, DocumentWorkDuringARunWaitsUntilExecuteReturned)
{
    const struct
    {
        const char* what;
        bool allowStop;
        std::vector<CPollStep> polls;
        int opened;
    } cases[] = {
        {"Open while running stops the run, then opens", true, {{2, kNone, {Cmd::Open}, 2, kZuRunStopRequested}}, 1},
        {"Open while paused stops the run, then opens", true, {{3, kA, {Cmd::Open}, 2, kZuRunStopRequested}}, 1},
        {"Open cancelled by the user keeps the run and opens nothing",
         false,
         {{2, kNone, {Cmd::Open}, 0, kZuRunRunning}, {2, kNone, {}, 0, kZuRunRunning}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRig rig;
        rig.host.allowStop = c.allowStop;
        rig.engine.script = c.polls;
        int openedDuringRun = -1;
        rig.engine.during = [&](const CZuEngine::CExecuteArgs&) { openedDuringRun = rig.host.opened; };
        if (c.polls[0].code == 3)
            rig.driver.OnStep();
        else
            rig.driver.OnRun();
        for (size_t i = 0; i < c.polls.size(); ++i) {
            EXPECT_EQ(rig.engine.answers[i], c.polls[i].answer);
            EXPECT_EQ(rig.engine.states[i], c.polls[i].stateAfter);
        }
        EXPECT_EQ(rig.host.asked, 1);
        EXPECT_EQ(openedDuringRun, 0);
        EXPECT_EQ(rig.host.opened, c.opened);
        EXPECT_FALSE(rig.driver.IsInsideRun());
    }
    // Outside a run the work is done at once, without a question.
    CRig idle;
    EXPECT_TRUE(idle.driver.DoOutsideRun([&] { ++idle.host.opened; }));
    EXPECT_EQ(idle.host.opened, 1);
    EXPECT_EQ(idle.host.asked, 0);
}

TEST(RunDriver, NoSecondRunStartsInsideARun)
{
    CRig rig;
    int nested = -1;
    rig.engine.during = [&](const CZuEngine::CExecuteArgs&) {
        // The state may read idle while the run unwinds: a fresh start is still refused.
        rig.driver.SetRunState(kZuRunIdle);
        EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::Run).enabled);
        EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::FindInFiles).enabled);
        EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::RecompileFolder).enabled);
        rig.driver.RunScript();
        nested = rig.engine.executes;
    };
    rig.driver.OnRun();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(rig.engine.executes, 1);
}

TEST(RunDriver, CommandUpdateRulesByRunState)
{
    // Run Step Pause Stop Compile Detail Constraints Timestamps Recompile
    const struct
    {
        int32_t state;
        bool enabled[9];
    } cases[] = {
        {kZuRunCompiling, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, {kZuRunRecompiling, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {kZuRunIdle, {1, 1, 0, 0, 1, 1, 1, 1, 1}},      {kZuRunRunning, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {kZuRunPaused, {1, 1, 0, 1, 0, 0, 0, 0, 0}},    {kZuRunStopRequested, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const int32_t ids[9] = {ZuCmd::Run,
                            ZuCmd::Step,
                            ZuCmd::Pause,
                            ZuCmd::Stop,
                            ZuCmd::Compile,
                            34915,
                            ZuCmd::CheckConstraints,
                            ZuCmd::ShowTimestamps,
                            ZuCmd::RecompileSelected};
    for (const auto& c : cases) {
        CRig rig;
        rig.doc.compiled = false;
        rig.driver.SetRunState(c.state);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(rig.driver.GetCommandState(ids[i]).enabled, c.enabled[i])
                << "state " << c.state << " id " << ids[i];
    }
    CRig rig;
    // Compile only while the open flowchart is not compiled; Run and Step only for a flowchart.
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::Compile).enabled);
    rig.engine.kind = 1;
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::Run).enabled);
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::Step).enabled);
    rig.engine.kind = 0;
    // The detail levels: checked by the level; "full" is 2; level 4 is refused.
    rig.driver.OnDetailLevel(34915);
    EXPECT_EQ(rig.driver.m_nVerbosity, 2);
    EXPECT_TRUE(rig.driver.GetCommandState(34915).checked);
    EXPECT_FALSE(rig.driver.GetCommandState(34913).checked);
    rig.driver.OnDetailLevel(34912);
    EXPECT_EQ(rig.driver.m_nVerbosity, -1);
    rig.driver.OnDetailLevel(34917);
    EXPECT_EQ(rig.driver.m_nVerbosity, -1);
    // Refilter only on a change and when the settings ask for it.
    std::vector<int32_t> refiltered;
    rig.driver.m_refilter = [&](int32_t level) { refiltered.push_back(level); };
    rig.driver.OnDetailLevel(34913);
    rig.driver.m_bReFilterLog = TRUE;
    rig.driver.OnDetailLevel(34913);
    rig.driver.OnDetailLevel(34921);
    EXPECT_EQ(refiltered, (std::vector<int32_t>{8}));
    // The toggles and their checks.
    EXPECT_TRUE(rig.driver.GetCommandState(ZuCmd::CheckConstraints).checked);
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::ShowTimestamps).checked);
    rig.driver.OnCheckConstraints();
    rig.driver.OnShowTimestamps();
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::CheckConstraints).checked);
    EXPECT_TRUE(rig.driver.GetCommandState(ZuCmd::ShowTimestamps).checked);
    // Pause while idle does nothing; New 34930 is removed from menus; Import Capture is left alone.
    rig.driver.OnPause();
    EXPECT_EQ(rig.driver.GetRunState(), kZuRunIdle);
    EXPECT_TRUE(rig.driver.GetCommandState(34930).remove);
    EXPECT_FALSE(rig.driver.GetCommandState(34929).remove);
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::ImportCapture).handled);
    EXPECT_FALSE(rig.driver.GetCommandState(12345).handled);
    // A search in progress disables a second one.
    rig.driver.m_bSearching = TRUE;
    EXPECT_FALSE(rig.driver.GetCommandState(ZuCmd::FindInFiles).enabled);
    // ConfirmStopScript while idle asks nothing.
    EXPECT_TRUE(rig.driver.ConfirmStopScript());
    EXPECT_EQ(rig.host.asked, 0);
}

TEST(RunDriver, RecentFilesRouteCapturesToTheImport)
{
    const struct
    {
        const char* path;
        bool capture;
    } cases[] = {{"", false},         {"/a/b.qdl", false},      {"/a/B.QDL", false}, {"/a/x.pcapng", true},
                 {"/a/x.pcap", true}, {"/a.qdl/capture", true}, {"/a/noext", true}};
    for (const auto& c : cases)
        EXPECT_EQ(ZuIsCaptureRecentFile(c.path), c.capture) << c.path;
}

TEST(RunDriver, EventsFromASecondThreadAreShownOnTheUserInterfaceThread)
{
    CRig rig;
    constexpr int kEvents = 500;
    rig.engine.during = [&](const CZuEngine::CExecuteArgs& args) {
        SendEventsFromSecondThread(
            args, kEvents, [&](const std::atomic<bool>& done) { rig.host.ServeUntil([&] { return done.load(); }); });
    };
    rig.driver.OnRun();
    ASSERT_EQ(rig.output.events.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(rig.output.events[i], i);
        EXPECT_EQ(rig.output.eventThreads[i], rig.host.uiThread);
    }
    // An error event shows the Output bar; without a main frame events are dropped; the session
    // asked for by an include resolution starts with the next event.
    CRig other;
    const int bars = other.output.bars;
    CZuEngine::CEvent error;
    error.m_nKind = 15;
    CZuRunDriver::EngineEventProc(&other.driver, error);
    EXPECT_EQ(other.output.bars, bars + 1);
    other.driver.m_bStartLogSession = TRUE;
    CZuRunDriver::EngineEventProc(&other.driver, CZuEngine::CEvent());
    EXPECT_EQ(other.output.sessions, (std::vector<std::string>{"FC:/work/poll.qdl"}));
    EXPECT_FALSE(other.driver.m_bStartLogSession);
    other.host.mainFrame = false;
    CZuRunDriver::EngineEventProc(&other.driver, CZuEngine::CEvent());
    EXPECT_EQ(other.output.events.size(), 2u);
}

TEST(RunDriver, AnEngineOnAnotherThreadPausesAtMarkedCellsAndSleepsWhilePaused)
{
    CRig rig;
    rig.driver.SetRunState(kZuRunRunning);
    std::atomic<int32_t> answer{-1};
    std::atomic<bool> done{false};
    std::thread engine([&] {
        CZuScriptPos pos(kB, 0);
        answer = CZuRunDriver::EnginePollProc(&rig.driver, 0x203, &pos);
        done = true;
    });
    // The hit is marked through the user-interface thread; the run pauses there.
    rig.host.ServeUntil([&] { return rig.driver.IsPaused() && !rig.output.hits.empty(); });
    EXPECT_EQ(rig.output.hits, (std::vector<std::string>{kB.Format().GetString()}));
    EXPECT_EQ(answer.load(), -1);
    rig.driver.OnRun();
    rig.host.ServeUntil([&] { return done.load(); });
    engine.join();
    EXPECT_EQ(answer.load(), 0);
    // Off the user-interface thread every state but running stops.
    std::thread stop([&] { answer = CZuRunDriver::EnginePollProc(&rig.driver, 2, nullptr); });
    stop.join();
    EXPECT_EQ(answer.load(), 0);
    rig.driver.SetRunState(kZuRunStopRequested);
    std::thread stop2([&] { answer = CZuRunDriver::EnginePollProc(&rig.driver, 2, nullptr); });
    stop2.join();
    EXPECT_EQ(answer.load(), 2);
}

TEST(RunDriver, TheRunIndicatorBlinksAtMostEvery250ms)
{
    CRig rig;
    rig.host.tickPerPump = 60;
    rig.engine.script.assign(20, CPollStep{2, kNone, {}, 0, kZuRunRunning});
    rig.driver.OnRun();
    // 20 polls 60 ms apart span 1,200 ms: the first blink, then one every fifth poll (300 ms).
    EXPECT_EQ(rig.host.indicatorBlinks, 4);
    EXPECT_EQ(rig.output.blinks, 4);
}

TEST(RunDriver, WatchPaneFollowsTheCurrentInstanceAtEveryBlock)
{
    const struct
    {
        int32_t where;
        const char* call;
    } cases[] = {{0, "refresh"}, {1, "created"}, {2, "ended"}};
    for (const auto& c : cases) {
        CRig rig;
        int instance = 0;
        rig.output.watch = true;
        rig.engine.instance = &instance;
        rig.engine.instanceWhere = c.where;
        rig.engine.script = {{3, kA, {}, 0, kZuRunRunning}};
        rig.driver.OnRun();
        EXPECT_EQ(rig.output.watchCalls, (std::vector<std::string>{"reset", c.call}));
    }
}

TEST(RunDriver, TheOutFileIsSavedAfterTheRunAndAFailureWithExitGoesToStandardError)
{
    const struct
    {
        bool exitAfterRun;
        bool saveOK;
        size_t boxes, stderrLines;
        int closes;
    } cases[] = {{false, true, 0, 0, 0}, {true, true, 0, 0, 1}, {false, false, 1, 0, 0}, {true, false, 0, 1, 1}};
    for (const auto& c : cases) {
        CRig rig;
        rig.driver.m_strOutFile = "/out/run.log";
        rig.driver.m_bExitAfterRun = c.exitAfterRun;
        rig.output.saveOK = c.saveOK;
        rig.driver.OnRun();
        EXPECT_EQ(rig.output.saved, (std::vector<std::string>{"/out/run.log"}));
        EXPECT_EQ(rig.host.boxes.size(), c.boxes);
        EXPECT_EQ(rig.host.stderrLines.size(), c.stderrLines);
        EXPECT_EQ(rig.host.closes, c.closes);
        EXPECT_EQ(rig.driver.GetLastRun().saveFailed, !c.saveOK);
    }
}

// Standard input replaced for the scope of a test.
class CStdinAs
{
public:
    explicit CStdinAs(int fd) : m_saved(dup(0))
    {
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
    }
    ~CStdinAs()
    {
        dup2(m_saved, 0);
        close(m_saved);
        clearerr(stdin);
    }

private:
    int m_saved;
};

TEST(RunDriver, ConsoleInputComesFromAPipeOrAFileElseFromTheOutputPane)
{
    CRig rig;
    auto readAll = [&] {
        std::string got;
        std::vector<int64_t> codes;
        for (int i = 0; i < 6; ++i) {
            codes.push_back(CZuRunDriver::EngineConsoleProc(&rig.driver, 0));
            codes.push_back(CZuRunDriver::EngineConsoleProc(&rig.driver, 1));
        }
        return codes;
    };
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], "abc", 3), 3);
        close(fds[1]);
        CStdinAs in(fds[0]);
        // Waiting is 1 until a read met the end; then each read answers -1.
        const std::vector<int64_t> codes = readAll();
        EXPECT_EQ(codes, (std::vector<int64_t>{1, 'a', 1, 'b', 1, 'c', 1, -1, 0, -1, 0, -1}));
    }
    {
        char name[] = "/tmp/zu-console-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd,
                        "\xff"
                        "z",
                        2),
                  2);
        lseek(fd, 0, SEEK_SET);
        unlink(name);
        CStdinAs in(fd);
        EXPECT_EQ(CZuRunDriver::EngineConsoleProc(&rig.driver, 1), 0xff);
        EXPECT_EQ(CZuRunDriver::EngineConsoleProc(&rig.driver, 1), 'z');
        EXPECT_EQ(CZuRunDriver::EngineConsoleProc(&rig.driver, 1), -1);
    }
    {
        // A character device (/dev/null, a terminal): the Output pane's input line.
        CStdinAs in(open("/dev/null", O_RDONLY));
        rig.output.console = "xy";
        const std::vector<int64_t> codes = readAll();
        EXPECT_EQ(codes, (std::vector<int64_t>{1, 'x', 1, 'y', 0, -1, 0, -1, 0, -1, 0, -1}));
    }
    EXPECT_EQ(CZuRunDriver::EngineConsoleProc(&rig.driver, 7), 0);
}

TEST(RunDriver, BreakpointMapHoldsThePlacedCellsWithTheFlag)
{
    CZuSDL model;
    PlaceCells(model, true);
    // A flagged cell placed on no sheet adds nothing.
    model.m_Nodes.m_Cells.AddNew()->m_Breakpoint = 1;
    CZuBreakpointMap map;
    map.insert(kC);
    ZuBuildBreakpointMap(model, map);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count(kB), 1u);
}

} // namespace
