// The run driver's include resolution (compiling meanwhile, a new Output session for its
// messages, the state given back) and its idle include check over real files.
#include "tests/app/RunFakes.h"
#include "tests/support/TempFolder.h"

#include "flowchart/model/SDL.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace runfakes;

namespace {

class RunDriverIncludes : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        engine.host = &host;
        engine.driver = &driver;
        host.driver = &driver;
        Write("Main.qdl", "x");
        Write("inc.qdl", "i");
        Touch("inc.qdl", 1000000);
        model.m_IncludeDefs.m_IncPaths.Add("inc.qdl");
        doc.model = &model;
        doc.path = P("Main.qdl").c_str();
        doc.compiled = true;
        model.m_Compiled.bCompiledPresent = 1;
        driver.SetDocument(&doc);
    }
    void Touch(const std::string& relative, time_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, P(relative).c_str(), times, 0), 0);
    }

    CFakeEngine engine;
    CFakeOutput output;
    CFakeHost host;
    CZuRunDriver driver{engine, output, host};
    CZuSDL model;
    CZuRunDocument doc;
};

TEST_F(RunDriverIncludes, ResolutionRunsAsCompilingAndGivesTheStateBack)
{
    const struct
    {
        const char* what;
        int32_t before;
        std::vector<CPollStep> polls;
        int32_t after;
        int opened;
    } cases[] = {
        {"from idle", kZuRunIdle, {{2, {}, {}, 0, kZuRunCompiling}}, kZuRunIdle, 0},
        {"from paused", kZuRunPaused, {}, kZuRunPaused, 0},
        {"a document replaced meanwhile: stopped, then replaced, idle again",
         kZuRunIdle,
         {{2, {}, {Cmd::Open}, 2, kZuRunStopRequested}},
         kZuRunIdle,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.SetRunState(c.before);
        engine.resolvePolls = c.polls;
        engine.answers.clear();
        output.sessions.clear();
        host.opened = 0;
        EXPECT_TRUE(driver.ResolveIncludes());
        EXPECT_EQ(engine.stateWhileResolving, kZuRunCompiling);
        for (size_t i = 0; i < c.polls.size(); ++i)
            EXPECT_EQ(engine.answers[i], c.polls[i].answer);
        EXPECT_EQ(driver.GetRunState(), c.after);
        EXPECT_EQ(host.opened, c.opened);
        // The resolution's first message opened a session of its own, not a run.
        EXPECT_EQ(output.sessions, (std::vector<std::string>{"FC:" + P("Main.qdl")}));
        EXPECT_FALSE(driver.m_bStartLogSession);
        ASSERT_EQ(driver.GetIncludeTimes().GetSize(), 1);
        EXPECT_EQ(driver.GetIncludeTimes()[0], int64_t(1000000) * 1000000000);
    }
}

TEST_F(RunDriverIncludes, TheIdleCheckOffersAReloadOnlyWhileIdle)
{
    int asked = 0;
    bool answer = true;
    auto ask = [&](const CString&) {
        ++asked;
        return answer;
    };
    DWORD tick = 0;
    driver.TakeIncludeTimes();
    EXPECT_FALSE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    Touch("inc.qdl", 1000050);
    // Running or paused: nothing is offered.
    for (int32_t state : {kZuRunRunning, kZuRunPaused, kZuRunCompiling}) {
        driver.SetRunState(state);
        EXPECT_FALSE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    }
    driver.SetRunState(kZuRunIdle);
    // Yes reloads the includes, which takes the times again: not offered again.
    EXPECT_TRUE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(engine.resolves, 1);
    EXPECT_FALSE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    // A script that is no flowchart checks nothing.
    Touch("inc.qdl", 1000060);
    engine.kind = 1;
    EXPECT_FALSE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    engine.kind = 0;
    answer = false;
    EXPECT_TRUE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    EXPECT_FALSE(driver.OnIdleIncludeCheck(tick += 1000, ask));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(engine.resolves, 1);
}

TEST_F(RunDriverIncludes, ACompileTakesTheIncludeTimes)
{
    doc.compiled = false;
    driver.OnCompile();
    ASSERT_EQ(driver.GetIncludeTimes().GetSize(), 1);
    EXPECT_EQ(driver.GetIncludeTimes()[0], int64_t(1000000) * 1000000000);
}

} // namespace
