// The run driver's steps turned into the Watch pane's operations: the first step of an instance
// the pane has not seen adds its rows (and the global rows once), later steps refresh and mark
// changes, an instance gone from the engine's list is marked ended at the next step, an ended
// report marks it at once, and the engine's own context adds no rows.
#include "ui/panes/model/WatchFeed.h"
#include "LogPaneFixture.h"
#include "WatchFakeEngine.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using CFakeEngine = panestest::CFakeWatchEngine;

class WatchFeed : public ::testing::Test
{
protected:
    WatchFeed() : core(tree, engine, icons), feed(core, engine) { engine.running = true; }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        for (HTREEITEM r = tree.Tree().GetRootItem(); r; r = r->next)
            out.push_back(column == 1 ? r->text.GetString() : core.GetColumnText(r, column).GetString());
        return out;
    }
    std::vector<int32_t> Ended()
    {
        std::vector<int32_t> out;
        for (const auto& row : core.Rows())
            if (row->m_bEnded) out.push_back(row->m_nInstance);
        return out;
    }
    static int32_t GlobalIfG(const CString& name, void*) { return name == "g" ? 1 : 0; }

    panestest::CLayerRegistry layers;
    CFakeEngine engine;
    CTreeViewCore tree;
    CZuDataTypeIconIndexes icons;
    CZuWatchCore core;
    CZuWatchFeed feed;
};

TEST_F(WatchFeed, UnseenInstancesAddRowsAndGoneOnesEnd)
{
    core.ChooseVariables({{"g", 1}, {"n", 0}});
    engine.Write(0, "g", 5);
    engine.Write(1, "n", 1);
    engine.Write(2, "n", 2);
    engine.instances = {1000000, 1, 2};
    feed.ResetForRun(GlobalIfG, nullptr);
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
    // The engine's context refreshes but adds nothing.
    feed.Step(1000000, 0);
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
    feed.Step(1, 0);
    feed.Step(2, 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Global", "1", "2"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"5", "1", "2"}));

    // A seen instance's next step reads its value again: a new value is red.
    engine.Write(1, "n", 9);
    feed.Step(1, 0);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"5", "9", "2"}));
    HTREEITEM second = tree.Tree().GetRootItem()->next;
    EXPECT_EQ(core.GetValueColor(second), kZuWatchChanged);

    // Instance 2 leaves the engine's list: the next step marks it ended; it is not read again.
    engine.instances = {1000000, 1};
    engine.Write(2, "n", 77);
    feed.Step(1, 0);
    EXPECT_EQ(Ended(), (std::vector<int32_t>{2}));
    feed.Pause();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"5", "9", "2"}));

    // An ended report marks at once, and only once.
    feed.Step(1, 2);
    feed.Step(1, 2);
    EXPECT_EQ(Ended(), (std::vector<int32_t>{1, 2}));
}

TEST_F(WatchFeed, ACreatedReportAddsRowsAndANewRunStartsAfresh)
{
    core.ChooseVariables({{"n", 0}});
    engine.Write(3, "n", 4);
    engine.instances = {3};
    feed.ResetForRun(GlobalIfG, nullptr);
    feed.Step(3, 1);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3"}));
    // The next run: rows go; the same instance number is new again.
    feed.ResetForRun(GlobalIfG, nullptr);
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
    feed.Step(3, 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3"}));
    // Without watched variables the steps do nothing.
    core.Clear();
    feed.Step(4, 0);
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
}

} // namespace

namespace {

TEST_F(WatchFeed, AVariableNotSetYetIsShownUnsetAndLaterWithItsValue)
{
    // An integer the script has not set is copied as unset (a plain copy would fail reading it)
    // and shows the value's own text for that until it is set.
    core.ChooseVariables({{"n", 0}});
    engine.values[{1, "n"}].reset(engine.u8.CreateDV(0, nullptr, -1).release());
    engine.instances = {1};
    feed.ResetForRun(GlobalIfG, nullptr);
    feed.Step(1, 0);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"[undefined]"}));
    engine.Write(1, "n", 6);
    feed.Step(1, 0);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"6"}));
}

} // namespace
