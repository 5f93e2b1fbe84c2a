// The end of a run: it waits for the child engines that run on other threads for it and passes
// its stop on to them; the run loop's temporary script values die with the loop.
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What happened, in order, across threads.
struct CJournal
{
    std::mutex lock;
    std::vector<std::string> lines;
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};
CJournal* g_journal = nullptr;

// A child's script: runs until it is stopped, at most 5 s.
void UntilStopped(CZuEngine* engine)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!engine->IsStopRequested() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_journal->Add(engine->IsStopRequested() ? "child stopped" : "child timed out");
}

// A child's script that ends by itself after 200 ms.
void ShortWork(CZuEngine*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_journal->Add("child done");
}

// A child engine on a thread of its own; registered with the parent before the thread starts
// and taken out after its Execute returned. startDelay postpones the child's Execute.
class CChild
{
public:
    CChild(CZuEngine& parent, CZuEngine::CNativeRoutine routine, int startDelayMs = 0) : m_parent(parent)
    {
        // A child leaves the process-wide state to the top-level run.
        m_engine.SetFlags(CZuEngine::flagNoRunBrackets | 1);
        parent.AddChild(&m_engine);
        m_thread = std::thread([this, routine, startDelayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(startDelayMs));
            CZuEngine::CExecuteArgs args;
            args.native = routine;
            m_engine.Execute(args);
            m_parent.RemoveChild(&m_engine);
        });
    }
    ~CChild() { Join(); }
    void Join()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    CZuEngine& Engine() { return m_engine; }

private:
    CZuEngine& m_parent;
    CZuEngine m_engine;
    std::thread m_thread;
};

class ChildEngines : public ::testing::Test
{
protected:
    void SetUp() override { g_journal = &m_journal; }
    void TearDown() override { g_journal = nullptr; }
    CJournal m_journal;
};

// The parent's script starts the children that the test gives it.
std::function<void(CZuEngine*)> g_parentScript;
void ParentScript(CZuEngine* engine)
{
    g_parentScript(engine);
}

int32_t g_stopAfterPolls = -1;
int32_t StopPoll(void*, int32_t, const CZuScriptPos*)
{
    if (g_stopAfterPolls < 0) return 0;
    return g_stopAfterPolls-- == 0 ? 2 : 0;
}

TEST_F(ChildEngines, RunEndsAfterItsChildren)
{
    CZuEngine parent;
    std::unique_ptr<CChild> a, b;
    g_parentScript = [&](CZuEngine* e) {
        a = std::make_unique<CChild>(*e, &ShortWork);
        b = std::make_unique<CChild>(*e, &ShortWork, 100);
        g_journal->Add("parent script done");
    };
    CZuEngine::CExecuteArgs args;
    args.native = &ParentScript;
    args.poll = &StopPoll;
    g_stopAfterPolls = -1;
    const auto start = Clock::now();
    EXPECT_EQ(parent.Execute(args), 1);
    m_journal.Add("parent returned");
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(parent.GetChildCount(), 0);
    EXPECT_FALSE(parent.IsRunning());
    const auto lines = m_journal.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "parent script done");
    EXPECT_EQ(lines.back(), "parent returned");
}

TEST_F(ChildEngines, StoppedRunStopsItsChildren)
{
    CZuEngine parent;
    std::unique_ptr<CChild> a, b;
    g_parentScript = [&](CZuEngine* e) {
        a = std::make_unique<CChild>(*e, &UntilStopped);
        b = std::make_unique<CChild>(*e, &UntilStopped, 150);
    };
    CZuEngine::CExecuteArgs args;
    args.native = &ParentScript;
    args.poll = &StopPoll;
    // The user stops the run while it waits for its children.
    g_stopAfterPolls = 2;
    const auto start = Clock::now();
    EXPECT_EQ(parent.Execute(args), 1);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(parent.IsStopRequested());
    EXPECT_EQ(m_journal.Lines(), (std::vector<std::string>{"child stopped", "child stopped"}));
    g_stopAfterPolls = -1;
}

TEST_F(ChildEngines, StopWaitsUntilTheChildRuns)
{
    CZuEngine parent;
    // The child's run starts 200 ms later: a stop flag set before that would be cleared by the
    // start of its run, and the child would run on.
    CChild child(parent, &UntilStopped, 200);
    const auto start = Clock::now();
    parent.StopChildren();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
    child.Join();
    EXPECT_EQ(m_journal.Lines(), (std::vector<std::string>{"child stopped"}));
    EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST_F(ChildEngines, RegistrationKeepsOneEntryPerChild)
{
    CZuEngine parent, child;
    parent.AddChild(&child);
    parent.AddChild(&child);
    parent.AddChild(&parent);
    parent.AddChild(nullptr);
    EXPECT_EQ(parent.GetChildCount(), 1);
    parent.RemoveChild(&child);
    parent.RemoveChild(&child);
    EXPECT_EQ(parent.GetChildCount(), 0);
    // Nothing registered: stopping the children returns at once.
    parent.StopChildren();
}

// An engine whose scheduling pass makes the three temporary values and keeps their faces.
class CScratchEngine : public CZuEngine
{
public:
    std::vector<IDispatch*> faces;
    bool stop = false;
    DWORD ScheduleInstances(int64_t&) override
    {
        CFormula::Value number, text;
        number.SetNumber(7);
        text.SetString("seven");
        for (CZuDV* v :
             {MakeScratchValue(number, false), MakeScratchValue(number, true), MakeScratchValue(text, false)})
            faces.push_back(v->GetIDispatch(true));
        for (IDispatch* f : faces)
            alive += CZuIDispatchImplWoTI::FromIDispatch(f) != nullptr;
        if (stop) StopExecution(0);
        return 0;
    }
    int32_t alive = 0;
    int32_t Run() { return RunFlowchart(nullptr, {}, {}, {}); }
    ~CScratchEngine() override
    {
        for (IDispatch* f : faces)
            f->Release();
    }
};

TEST(RunTemporaries, DieWhenTheLoopEnds)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "left by a stop" : "ended");
        CScratchEngine engine;
        engine.stop = stop;
        if (stop)
            EXPECT_THROW(engine.Run(), CZuEngine::CStopException);
        else
            EXPECT_EQ(engine.Run(), 1);
        EXPECT_EQ(engine.alive, 3);
        ASSERT_EQ(engine.faces.size(), 3u);
        for (IDispatch* f : engine.faces)
            EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(f), nullptr);
    }
}

} // namespace
