#include "app/core/FrameTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameTexts, Caption)
{
    struct Case
    {
        const char *path, *title;
        bool modified;
        const char* expected;
    } cases[] = {
        {"/home/u/Examples/NTP-Time-Poll.qdl", "NTP-Time-Poll", false, "NTP-Time-Poll.qdl [Marlowin]"},
        {"/home/u/a.b/c.qdl", "c", true, "c.qdl * [Marlowin]"},
        {"", "Untitled", false, "Untitled [Marlowin]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuMakeFrameCaption(c.path, c.title, c.modified, "  Marlowin "), c.expected) << c.path;
}

TEST(FrameTexts, SaveLogProposalCutsOnlyTheExtension)
{
    struct Case
    {
        const char *path, *title, *expected;
    } cases[] = {
        {"/home/u.name/flows.v2/poll.qdl", "poll", "/home/u.name/flows.v2/poll"},
        {"/home/u.name/poll", "poll", "/home/u.name/poll"},
        {"/tmp/.hidden", "x", "/tmp/.hidden"},
        {"", "Untitled.qdl", "Untitled"},
        {"a.tar.qdl", "", "a.tar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuSaveLogProposal(c.path, c.title), c.expected) << c.path;
}

TEST(FrameTexts, F6Cycle)
{
    struct Case
    {
        int32_t count, matched, expected;
    } cases[] = {
        {0, -1, -1}, {1, 0, 0}, {1, -1, 0}, {3, 0, 1}, {3, 2, 0}, {3, -1, 1}, {3, -2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuNextFocusCandidate(c.count, c.matched), c.expected) << c.count << " " << c.matched;
}

TEST(FrameTexts, EscapeLeavesAnOpenMenuItsKey)
{
    using A = EZuEscapeAction;
    struct Case
    {
        bool menu, searching, shown, inOutput, sheet;
        A expected;
    } cases[] = {
        // A menu shows: the key closes it, whatever else holds.
        {true, false, true, false, true, A::PassOn},
        {true, false, true, true, true, A::PassOn},
        {true, true, true, false, true, A::PassOn},
        // No menu: the frame's rule.
        {false, true, true, false, true, A::InterruptSearch},
        {false, false, true, false, true, A::HideOutput},
        {false, false, true, true, true, A::FocusSheet},
        {false, false, true, true, false, A::PassOn},
        {false, false, false, false, true, A::PassOn},
    };
    for (const Case& c : cases) {
        CZuEscapeState s;
        s.menuOpen = c.menu;
        s.searching = c.searching;
        s.outputShown = c.shown;
        s.focusInOutput = c.inOutput;
        s.hasSheet = c.sheet;
        EXPECT_EQ(ZuEscapeAction(s), c.expected) << c.menu << c.searching << c.shown << c.inOutput << c.sheet;
    }
}

} // namespace
