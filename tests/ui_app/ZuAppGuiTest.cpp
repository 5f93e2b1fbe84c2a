// The application object on a display: the run-control commands arrive as toolkit command events
// that the poll's real message pump dispatches while a fake engine runs; events of a second
// thread are handed to the user-interface thread; closing the main frame during a run waits
// until the engine has returned.
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/ZuApp.h"

#include "tests/app/RunFakes.h"

#include "flowchart/model/SDL.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One poll of the engine with the commands posted to the application just before it.
struct CStep
{
    int32_t code;
    std::vector<int32_t> commands;
    bool closeFrame = false;
    // A command that another thread posts once the pump has handled the commands before it and the
    // test's timer has ticked ten times more (0: none).
    int32_t later = 0;
};

// Ticks of the timer that stands in for the workbench's own (its run indicator blinks while a run
// is paused): a paused pump's pass ends at an event that brings no idle work, as it does in the
// workbench, so a command that comes some ticks after the pause comes in a later pass.
std::atomic<int> g_ticks{0};

class CScriptEngine : public IZuRunEngine
{
public:
    int32_t GetLanguageKind() override { return 0; }
    void ResetEventCounter() override {}
    int32_t Compile(CZuSDL&, const CString&, const CArrayEx<CString>&, CZuEngine::CEventCallback,
                    CZuEngine::CPollCallback, void*, int32_t&) override
    {
        return 1;
    }
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override
    {
        for (const CStep& s : script) {
            for (int32_t id : s.commands)
                wxQueueEvent(wxTheApp, new wxCommandEvent(wxEVT_MENU, id));
            if (s.closeFrame) ZuGetMainFrame()->GetEventHandler()->CallAfter([] { ZuGetMainFrame()->Close(); });
            std::thread poster;
            // The application's queued events are handled in order: the call queued after the
            // commands runs once they were handled. Ten ticks later the pump's pass that handled
            // them has ended, however long a loaded machine took for it.
            std::atomic<int> handledAt{-1};
            if (s.later) {
                wxTheApp->CallAfter([&handledAt] { handledAt = g_ticks.load(); });
                poster = std::thread([id = s.later, &handledAt] {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while ((handledAt < 0 || g_ticks < handledAt + 10) && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    wxQueueEvent(wxTheApp, new wxCommandEvent(wxEVT_MENU, id));
                    wxWakeUpIdle();
                });
            }
            CZuScriptPos pos(CZuSDLCellCoords(0, 0, 1), 0);
            const int32_t a = args.poll(args.context, s.code, (s.code & 0xF) == 3 ? &pos : nullptr);
            if (poster.joinable()) poster.join();
            answers.push_back(a);
            states.push_back(ZuGetApp()->GetRunState());
            if (a == 2) break;
        }
        if (during) during(args);
        return 1;
    }
    bool IsRunFailed() override { return false; }
    void* GetCurrentInstance(int32_t& where) override
    {
        where = 0;
        return nullptr;
    }

    std::vector<CStep> script;
    std::vector<int32_t> answers, states;
    std::function<void(const CZuEngine::CExecuteArgs&)> during;
};

class CRecordingOutput : public IZuRunOutput
{
public:
    void AppendEvent(const CZuEngine::CEvent& ev) override
    {
        seq.push_back(ev.m_nSeqNo);
        onMain.push_back(wxThread::IsMain());
    }
    std::vector<int32_t> seq;
    std::vector<bool> onMain;
};

CZuApp* g_app = nullptr;

int AnswerOK(const char*, UINT, int)
{
    return IDOK;
}

class ZuAppGui : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Marlowin");
        m_frame->Bind(wxEVT_CLOSE_WINDOW, &CZuApp::OnFrameClose, g_app);
        m_frame->Show();
        g_app->SetTopWindow(m_frame);
        g_app->SetEngine(&m_engine);
        g_app->SetRunOutput(&m_output);
        m_model.m_Nodes.m_Cells.AddNew();
        m_doc.model = &m_model;
        m_doc.compiled = true;
        g_app->SetDocument(&m_doc);
        ZuSetMessageBoxHook(&AnswerOK);
    }
    void TearDown() override
    {
        g_app->SetDocument(nullptr);
        g_app->SetEngine(nullptr);
        g_app->SetRunOutput(nullptr);
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        g_app->ProcessIdle();
    }
    // Sends a command to the application as a menu would, and handles what follows.
    static void Command(int32_t id)
    {
        wxCommandEvent ev(wxEVT_MENU, id);
        g_app->ProcessEvent(ev);
    }

    wxFrame* m_frame = nullptr;
    CScriptEngine m_engine;
    CRecordingOutput m_output;
    CZuSDL m_model;
    CZuRunDocument m_doc;
};

TEST_F(ZuAppGui, CommandsDispatchedByThePollsPumpSteerTheRun)
{
    const int32_t R = kZuRunRunning, S = kZuRunStopRequested;
    const struct
    {
        const char* what;
        int32_t start;
        std::vector<CStep> script;
        std::vector<int32_t> answers, states;
    } cases[] = {
        {"Step pauses at the first block until Run", ZuCmd::Step, {{3, {ZuCmd::Run}}, {2, {}}}, {1, 0}, {R, R}},
        // Both handled by one pass of the pump: the run never stood still.
        {"Pause and Run in one pass of the pump",
         ZuCmd::Run,
         {{2, {ZuCmd::Pause, ZuCmd::Run}}, {2, {}}},
         {0, 0},
         {R, R}},
        {"Pause waits for the events until Run arrives",
         ZuCmd::Run,
         {{2, {ZuCmd::Pause}, false, ZuCmd::Run}, {2, {}}},
         {1, 0},
         {R, R}},
        {"Step at a block waits until Step arrives, then pauses at the next",
         ZuCmd::Step,
         {{3, {}, false, ZuCmd::Step}, {3, {}, false, ZuCmd::Run}, {2, {}}},
         {1, 1, 0},
         {R, R, R}},
        {"Stop while paused", ZuCmd::Step, {{3, {ZuCmd::Stop}}}, {2}, {S}},
        {"Run while running is refused by its update rule",
         ZuCmd::Run,
         {{2, {ZuCmd::Run}}, {2, {ZuCmd::Stop}}},
         {0, 2},
         {R, S}},
    };
    wxTimer ticker(m_frame);
    m_frame->Bind(wxEVT_TIMER, [](wxTimerEvent&) { ++g_ticks; });
    ticker.Start(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_engine.script = c.script;
        m_engine.answers.clear();
        m_engine.states.clear();
        Command(c.start);
        EXPECT_EQ(m_engine.answers, c.answers);
        EXPECT_EQ(m_engine.states, c.states);
        EXPECT_EQ(g_app->GetRunState(), kZuRunIdle);
    }
}

TEST_F(ZuAppGui, UpdateHandlersFollowTheRunState)
{
    const struct
    {
        int32_t state;
        bool run, pause, stop;
    } cases[] = {
        {kZuRunIdle, true, false, false}, {kZuRunRunning, false, true, true}, {kZuRunPaused, true, false, true}};
    for (const auto& c : cases) {
        g_app->SetRunState(c.state);
        for (const auto& [id, want] :
             {std::pair<int32_t, bool>{ZuCmd::Run, c.run}, {ZuCmd::Pause, c.pause}, {ZuCmd::Stop, c.stop}}) {
            wxUpdateUIEvent ev(id);
            g_app->ProcessEvent(ev);
            EXPECT_EQ(ev.GetEnabled(), want) << c.state << " " << id;
        }
    }
    g_app->SetRunState(kZuRunIdle);
    wxUpdateUIEvent check(ZuCmd::CheckConstraints);
    g_app->ProcessEvent(check);
    EXPECT_TRUE(check.GetChecked());
}

TEST_F(ZuAppGui, EventsOfASecondThreadAreShownOnTheUserInterfaceThread)
{
    constexpr int kEvents = 200;
    m_engine.during = [&](const CZuEngine::CExecuteArgs& args) {
        // The engine keeps polling, and the poll's pump hands the events over.
        runfakes::SendEventsFromSecondThread(args, kEvents, [&](const std::atomic<bool>& done) {
            while (!done)
                args.poll(args.context, 2, nullptr);
        });
    };
    Command(ZuCmd::Run);
    ASSERT_EQ(m_output.seq.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(m_output.seq[i], i);
        EXPECT_TRUE(m_output.onMain[i]);
    }
}

TEST_F(ZuAppGui, ClosingTheFrameDuringARunWaitsForTheEngine)
{
    bool frameAliveAtEnd = false;
    m_engine.script = {{2, {}, true}};
    m_engine.during = [&](const CZuEngine::CExecuteArgs&) {
        frameAliveAtEnd = wxTopLevelWindows.Find(m_frame) != nullptr && !m_frame->IsBeingDeleted();
    };
    Command(ZuCmd::Run);
    // The close asked to stop: the poll answered 2, the frame lived until Execute returned.
    EXPECT_EQ(m_engine.answers, (std::vector<int32_t>{2}));
    EXPECT_TRUE(frameAliveAtEnd);
    // Then it closes.
    for (int i = 0; i < 50 && wxTopLevelWindows.Find(m_frame) && !m_frame->IsBeingDeleted(); ++i) {
        g_app->PumpMessagesFor(10);
        g_app->ProcessIdle();
    }
    EXPECT_TRUE(!wxTopLevelWindows.Find(m_frame) || m_frame->IsBeingDeleted());
}

TEST_F(ZuAppGui, OpenAndRecentFilesDuringARunWaitUntilTheEngineReturned)
{
    std::vector<std::string> done;
    g_app->m_openFile = [&] { done.push_back("open"); };
    g_app->m_newDocument = [&] { done.push_back("new"); };
    const struct
    {
        int32_t id;
        const char* work;
    } cases[] = {{57601, "open"}, {57600, "new"}, {ZuCmd::NewFirst, "new"}};
    for (const auto& c : cases) {
        done.clear();
        std::vector<std::string> atEnd;
        m_engine.script = {{2, {c.id}}, {2, {}}};
        m_engine.answers.clear();
        m_engine.during = [&](const CZuEngine::CExecuteArgs&) { atEnd = done; };
        Command(ZuCmd::Run);
        EXPECT_EQ(m_engine.answers, (std::vector<int32_t>{2})) << c.work;
        EXPECT_TRUE(atEnd.empty()) << c.work;
        EXPECT_EQ(done, (std::vector<std::string>{c.work}));
    }
    // Idle: at once.
    done.clear();
    Command(57601);
    EXPECT_EQ(done, (std::vector<std::string>{"open"}));
    g_app->m_openFile = nullptr;
    g_app->m_newDocument = nullptr;
}

} // namespace
