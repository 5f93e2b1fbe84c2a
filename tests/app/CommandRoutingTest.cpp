// The commands the main frame offers to the Output pane or to the focus window first.
#include "app/core/CommandRouting.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandRouting, OutputPaneFirstCommands)
{
    for (int32_t id : {34871, 34961, 57643, 57644})
        EXPECT_TRUE(ZuIsOutputPaneFirstCommand(id)) << id;
    for (int32_t id : {57634, 34900, 32776, 0})
        EXPECT_FALSE(ZuIsOutputPaneFirstCommand(id)) << id;
}

TEST(CommandRouting, FocusWindowFirstUnlessFrameViewOrFrameDialog)
{
    CZuFocusWindow child;
    child.exists = true;
    EXPECT_EQ(ZuFocusCommandTarget(57634, child), EZuFocusTarget::Focus);
    child.parentIsView = true;
    EXPECT_EQ(ZuFocusCommandTarget(57637, child), EZuFocusTarget::FocusThenParentView);
    // Not a focus-first command.
    EXPECT_EQ(ZuFocusCommandTarget(57643, child), EZuFocusTarget::None);
    EXPECT_EQ(ZuFocusCommandTarget(34900, child), EZuFocusTarget::None);

    struct Case
    {
        const char* what;
        CZuFocusWindow focus;
    } none[] = {
        {"no focus", {}},
        {"the frame", {true, true, false, false, false}},
        {"the active view", {true, false, true, false, true}},
        {"a dialog of the frame", {true, false, false, true, false}},
    };
    for (const Case& c : none)
        EXPECT_EQ(ZuFocusCommandTarget(57632, c.focus), EZuFocusTarget::None) << c.what;
}

} // namespace
