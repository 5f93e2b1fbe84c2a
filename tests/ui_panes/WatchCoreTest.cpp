// The Watch pane's rows over a fake engine: rows per variable and instance in instance order,
// "N/A" without a run, change marks (red for a new value, violet for the same value written),
// ended instances, and the rows following the Output pane's instance filter.
#include "ui/panes/model/WatchCore.h"
#include "LogPaneFixture.h"
#include "WatchFakeEngine.h"
#include "operations/formula/FormulaNode.h"

#include <map>

namespace {

using panestest::CLayerRegistry;

using CFakeEngine = panestest::CFakeWatchEngine;

class WatchCore : public ::testing::Test
{
protected:
    WatchCore() : watch(tree, engine, icons) {}
    ~WatchCore() override = default;
    std::vector<std::string> Rows(int column)
    {
        std::vector<std::string> out;
        for (HTREEITEM r = tree.Tree().GetRootItem(); r; r = r->next)
            out.push_back(column == 1 ? r->text.GetString() : watch.GetColumnText(r, column).GetString());
        return out;
    }
    HTREEITEM Row(size_t i)
    {
        HTREEITEM r = tree.Tree().GetRootItem();
        while (r && i--)
            r = r->next;
        return r;
    }
    static int32_t GlobalIfG(const CString& name, void*) { return name == "g" ? 1 : 0; }

    CLayerRegistry layers;
    CFakeEngine engine;
    CTreeViewCore tree;
    CZuDataTypeIconIndexes icons;
    CZuWatchCore watch;
};

TEST_F(WatchCore, WithoutARunRowsShowNA)
{
    // Nothing is read without a run; rows are ordered by instance number (-1 before 0).
    watch.ChooseVariables({{"g", 1}, {"n", 0}});
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"N/A", "Global"}));
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"n", "g"}));
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"N/A", "N/A"}));
    watch.Clear();
    EXPECT_FALSE(watch.HasVariables());
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
}

TEST_F(WatchCore, ARunAddsRowsPerInstanceAndMarksChanges)
{
    watch.ChooseVariables({{"g", 0}, {"n", 0}});
    engine.running = true;
    watch.ResetForRun(&GlobalIfG, nullptr);
    EXPECT_EQ(tree.Tree().GetRootItem(), nullptr);
    engine.Write(0, "g", 7);
    engine.Write(1, "n", 1);
    engine.Write(2, "n", 2);
    watch.AddInstanceRows(1);
    watch.AddInstanceRows(2);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Global", "1", "2"}));
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"7", "1", "2"}));
    EXPECT_EQ(watch.GetLastRowWritten(), Row(2));
    // Reading cleared the written bits.
    EXPECT_FALSE(engine.ReadVariable(1, "n")->GetFlags() & kZuValueWritten);

    // Instance 1 writes a new value, instance 2 the same one.
    engine.Write(1, "n", 5);
    watch.UpdateValues(1);
    EXPECT_EQ(watch.GetColumnText(Row(1), 2), "5");
    EXPECT_EQ(watch.GetValueColor(Row(1)), kZuWatchChanged);
    engine.Write(2, "n", 2);
    watch.UpdateValues(2);
    EXPECT_EQ(watch.GetValueColor(Row(1)), kZuWatchBaseColor); // marks cleared at the next step
    EXPECT_EQ(watch.GetValueColor(Row(2)), kZuWatchWritten);

    // An ended instance keeps its value and is no longer read.
    watch.MarkInstanceEnded(2);
    engine.Write(2, "n", 9);
    watch.UpdateValues(2);
    EXPECT_EQ(watch.GetColumnText(Row(2), 2), "2");
    EXPECT_TRUE(watch.Rows()[2]->m_bEnded);
}

TEST_F(WatchCore, RowsFollowTheOutputFilter)
{
    ZuInstallFormulaFactory();
    CZuInstanceFilter filter;
    watch.SetFilter(&filter);
    engine.running = true;
    engine.instances = {1, 2, 1000000};
    engine.Write(0, "g", 3);
    engine.Write(1, "n", 1);
    engine.Write(2, "n", 2);
    // Chosen during a run: one row per instance (not the engine's own context), ordered.
    watch.ChooseVariables({{"n", 0}, {"g", 1}});
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Global", "1", "2"}));
    ASSERT_TRUE(filter.Set("Instance == 1"));
    watch.ApplyInstanceFilter();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Global", "1"}));
    EXPECT_EQ(watch.Rows().size(), 3u);
    filter.Set(CString());
    watch.ApplyInstanceFilter();
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Global", "1", "2"}));
    EXPECT_EQ(Rows(2), (std::vector<std::string>{"3", "1", "2"}));
    // A variable no longer chosen loses its rows.
    watch.ChooseVariables({{"g", 1}});
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"g"}));
}

} // namespace
