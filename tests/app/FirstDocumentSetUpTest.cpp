// The first flowchart document's protocol set-up: under the wait cursor and with its status text
// the protocols are built and the message-sequence options take the settings' ambiguity check;
// the status bar and the cursor come back also when building fails; later documents do nothing.
#include "app/core/ProtocolSetUp.h"
#include "app/core/Settings.h"
#include "flowchart/model/Actions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class FirstDocumentSetUp : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = ZuGetMSOptions(); }
    void TearDown() override { ZuGetMSOptions() = m_saved; }

    CZuFirstDocumentSetUp Steps(bool done, bool fails = false)
    {
        CZuFirstDocumentSetUp s;
        s.isDone = [done] { return done; };
        s.construct = [this, fails] {
            seen.push_back("construct");
            if (fails) throw std::runtime_error("no protocols");
        };
        s.beginWaitCursor = [this] { seen.push_back("wait on"); };
        s.endWaitCursor = [this] { seen.push_back("wait off"); };
        s.setStatusText = [this](const CString& text) { seen.push_back(std::string("status ") + text.GetString()); };
        s.setIdlePrompt = [this] { seen.push_back("idle prompt"); };
        s.settings = [this] { return &settings; };
        return s;
    }

    std::vector<std::string> seen;
    CZuSettings settings;

private:
    CZuMSOptions m_saved;
};

TEST_F(FirstDocumentSetUp, BuildsUnderTheWaitCursorAndTakesTheAmbiguityCheck)
{
    for (int32_t check : {1, 0}) {
        seen.clear();
        ZuGetMSOptions().m_CheckAmbiguities = 1 - check;
        settings.CheckAllReceiveAmbiguities = check;
        EXPECT_TRUE(ZuRunFirstDocumentSetUp(Steps(false)));
        EXPECT_EQ(seen, (std::vector<std::string>{"wait on", "status Loading protocol description. Please wait...",
                                                  "construct", "idle prompt", "wait off"}));
        EXPECT_EQ(ZuGetMSOptions().m_CheckAmbiguities, check);
    }
}

TEST_F(FirstDocumentSetUp, LaterDocumentsChangeNothing)
{
    ZuGetMSOptions().m_CheckAmbiguities = 0;
    settings.CheckAllReceiveAmbiguities = 1;
    EXPECT_FALSE(ZuRunFirstDocumentSetUp(Steps(true)));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ZuGetMSOptions().m_CheckAmbiguities, 0);
}

TEST_F(FirstDocumentSetUp, AFailedBuildStillEndsTheWaitCursor)
{
    EXPECT_THROW(ZuRunFirstDocumentSetUp(Steps(false, true)), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"wait on", "status Loading protocol description. Please wait...",
                                              "construct", "idle prompt", "wait off"}));
}

} // namespace
