// The tree search: pre-order over collapsed and deferred items, both directions, one wrap-around
// back to the item where the sequence began, columns of a host, and Esc.
#include "ui/widgets/trees/model/TreeSearch.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A view whose deferred items get two children "child a" and "child b" when populated.
class View : public CTreeViewCore
{
public:
    void PopulateChildren(HTREEITEM item, CTreeItemData*) override
    {
        ++populated;
        m_tree.InsertItem("child a", item);
        m_tree.InsertItem("child b", item);
    }
    int populated = 0;
};

class Host : public CColumnTreeLayout
{
public:
    explicit Host(CTreeViewCore* tree) : CColumnTreeLayout(tree) {}
    CString GetColumnText(HTREEITEM item, int column) override { return item->text + ZuFormat(" col%d", column); }
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
};

// a (collapsed) [a1 "needle one", a2], b "Needle two" (deferred), c [c1 "needle three"]
class TreeSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTreeItems& t = view.Tree();
        a = t.InsertItem("a");
        a1 = t.InsertItem("a1 needle one", a);
        a2 = t.InsertItem("a2", a);
        b = t.InsertItem("b Needle two");
        view.SetItemData(b, new CTreeItemData, TRUE, FALSE);
        view.SetDeferredChildren(b);
        c = t.InsertItem("c");
        c1 = t.InsertItem("c1 needle three", c);
        t.Expand(c, TVE_EXPAND);
    }
    void TearDown() override { view.FreeAllItemData(); }
    std::string Caret() { return view.Tree().GetCaret() ? view.Tree().GetCaret()->text.GetString() : "(none)"; }

    View view;
    CTreeSearch search{view};
    HTREEITEM a, a1, a2, b, c, c1;
};

TEST_F(TreeSearchTest, DownWrapsOnceBackToTheOrigin)
{
    view.Tree().SelectItem(b);
    std::vector<std::string> found;
    for (int i = 0; i < 5; ++i) {
        if (!search.FindItemText("needle", TRUE, FALSE, FALSE)) {
            found.push_back("miss");
            search.m_bRestartFind = TRUE;
            continue;
        }
        found.push_back(Caret());
    }
    // From b: its deferred children (populated, no match), c1, wrap to a1, then back to b itself;
    // the next search from the origin is a miss, and the one after starts a new sequence.
    const std::vector<std::string> want = {"c1 needle three", "a1 needle one", "b Needle two", "miss",
                                           "c1 needle three"};
    EXPECT_EQ(found, want);
    EXPECT_EQ(view.populated, 1);
    // a1 was found under its collapsed parent.
}

TEST_F(TreeSearchTest, SequenceStartingAtTheFirstItemDoesNotSearchItAgain)
{
    view.Tree().SetItemText(a, "a needle root");
    // No caret: the sequence starts at the first item, which the first stretch covers itself.
    ASSERT_TRUE(search.FindItemText("needle", TRUE, FALSE, FALSE));
    EXPECT_EQ(Caret(), "a needle root");
    search.m_bRestartFind = TRUE;
    // Caret on the first item: its own text is not searched again; a miss of the stretch is final.
    EXPECT_FALSE(search.FindItemText("root", TRUE, FALSE, FALSE));
    EXPECT_FALSE(search.m_bFindWrapped);
}

TEST_F(TreeSearchTest, UpFromTheFirstItemWrapsToTheLast)
{
    view.Tree().SelectItem(a);
    std::vector<std::string> found;
    for (int i = 0; i < 4; ++i)
        found.push_back(search.FindItemText("needle", FALSE, FALSE, FALSE) ? Caret() : "miss");
    const std::vector<std::string> want = {"c1 needle three", "b Needle two", "a1 needle one", "miss"};
    EXPECT_EQ(found, want);
    // The last item was found through b's deferred children going up: they are populated.
    EXPECT_EQ(view.populated, 1);
}

TEST_F(TreeSearchTest, CaseAndWholeWord)
{
    struct Case
    {
        const char* text;
        BOOL matchCase, wholeWord;
        const char* first;
    } cases[] = {{"needle", TRUE, FALSE, "a1 needle one"},
                 {"Needle", TRUE, FALSE, "b Needle two"},
                 {"needl", FALSE, TRUE, "(none)"},
                 {"three", FALSE, TRUE, "c1 needle three"}};
    for (const Case& k : cases) {
        view.Tree().SelectItem(nullptr);
        search.m_bRestartFind = TRUE;
        search.FindItemText(k.text, TRUE, k.matchCase, k.wholeWord);
        EXPECT_EQ(Caret(), k.first) << k.text;
    }
}

TEST_F(TreeSearchTest, ColumnMatchSelectsTheItemAndMarksTheColumn)
{
    Host host(&view);
    host.InsertColumn("Tree", 0, 0, 0);
    host.InsertColumn("One", 0, 0, 0);
    host.InsertColumn("Two", 0, 0, 0);
    host.AttachTree();
    host.m_nTreeColumn = 0;
    ASSERT_TRUE(search.FindItemText("a2 col2", TRUE, FALSE, FALSE));
    EXPECT_EQ(Caret(), "a2");
    EXPECT_EQ(host.m_nSelColumn, 2);
    search.m_bRestartFind = TRUE;
    ASSERT_TRUE(search.FindItemText("needle one", TRUE, FALSE, FALSE));
    EXPECT_EQ(host.m_nSelColumn, 0);
    view.m_pHost = nullptr;
}

TEST_F(TreeSearchTest, EscStopsTheSearchWithAMiss)
{
    int polls = 0;
    search.m_nPollInterval = 1;
    search.m_pollEscape = [&] { return ++polls >= 3; };
    EXPECT_FALSE(search.FindItemText("needle three", TRUE, FALSE, FALSE));
    EXPECT_TRUE(search.m_bFindInterrupted);
    EXPECT_EQ(Caret(), "(none)");
    EXPECT_EQ(polls, 3);
}

// Over a generated tree every Find Next gives the next matching item in pre-order after the caret,
// wrapping once, as a plain walk of the same tree says.
TEST(TreeSearchWalk, MatchesFollowThePreOrderWalk)
{
    View view;
    CTreeSearch search(view);
    std::vector<HTREEITEM> order;
    std::function<void(HTREEITEM, int, int)> build = [&](HTREEITEM parent, int depth, int seed) {
        for (int i = 0; i < 4; ++i) {
            const int id = seed * 4 + i;
            HTREEITEM item = view.Tree().InsertItem(ZuFormat("item %d%s", id, id % 7 == 3 ? " hit" : ""), parent);
            order.push_back(item);
            if (depth < 3) build(item, depth + 1, id + 1);
        }
    };
    build(nullptr, 0, 0);
    std::vector<HTREEITEM> hits;
    for (HTREEITEM i : order)
        if (i->text.Find("hit") >= 0) hits.push_back(i);
    ASSERT_GT(hits.size(), 5u);
    view.Tree().SelectItem(order[order.size() / 2]);
    size_t next = 0;
    while (next < hits.size() && std::find(order.begin(), order.end(), hits[next]) <=
                                     std::find(order.begin(), order.end(), order[order.size() / 2]))
        ++next;
    for (size_t k = 0; k < hits.size(); ++k) {
        ASSERT_TRUE(search.FindItemText("hit", TRUE, FALSE, FALSE)) << k;
        EXPECT_EQ(view.Tree().GetCaret(), hits[(next + k) % hits.size()]) << k;
    }
    EXPECT_FALSE(search.FindItemText("hit", TRUE, FALSE, FALSE));
}
} // namespace
