// The tree view's selection rules on the toolkit-free tree: clicks with Ctrl and Shift, plain
// clicks inside a selection, Shift+arrows, keys that clear, right-clicks, rubber band, Select All,
// lazy children and the payload registry.
#include "platform/Exceptions.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Five roots "r0".."r4"; r1 has children "c0".."c2", expanded. Rows are 18 pixels high; a root's
// label starts at x 19, a child's at 38, and clicks go on the label.
class TreeSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.m_bMultiSelect = TRUE;
        for (int i = 0; i < 5; ++i)
            roots.push_back(view.Tree().InsertItem(CString(("r" + std::to_string(i)).c_str())));
        for (int i = 0; i < 3; ++i)
            kids.push_back(view.Tree().InsertItem(CString(("c" + std::to_string(i)).c_str()), roots[1]));
        view.Tree().Expand(roots[1], TVE_EXPAND);
    }
    // The point on the label of the row.
    POINT Row(int row)
    {
        const auto& rows = view.Tree().Rows();
        const int x = row < static_cast<int>(rows.size()) ? view.Tree().GetTextLeft(rows[size_t(row)]) + 3 : 45;
        return POINT{x, row * 18 + 9};
    }
    void Click(int row, UINT keys = 0)
    {
        CTreeClick c = view.OnLButtonDown(Row(row), keys);
        view.OnClickEnd(c, false);
    }
    std::set<std::string> Selected()
    {
        std::set<std::string> out;
        for (HTREEITEM i : view.Tree().Rows())
            if (view.IsSelected(i)) out.insert(i->text.GetString());
        return out;
    }

    CTreeViewCore view;
    std::vector<HTREEITEM> roots, kids;
};

// Rows: 0 r0, 1 r1, 2 c0, 3 c1, 4 c2, 5 r2, 6 r3, 7 r4.
TEST_F(TreeSelection, ClickSequencesSelectAsTheRulesSay)
{
    struct Step
    {
        int row;
        UINT keys;
        std::set<std::string> want;
        int count;
    };
    const Step steps[] = {
        {0, 0, {"r0"}, 1},
        {5, MK_CONTROL, {"r0", "r2"}, 2},
        {6, MK_CONTROL, {"r0", "r2", "r3"}, 3},
        // Ctrl on a selected item takes it out.
        {5, MK_CONTROL, {"r0", "r3"}, 2},
        // Shift from the caret (anchor) r2 to c0.
        {2, MK_SHIFT, {"c0", "c1", "c2", "r2"}, 4},
        // Shift again keeps the anchor and replaces the range.
        {7, MK_SHIFT, {"r2", "r3", "r4"}, 3},
        // A plain click on a selected item without a drag keeps only that item.
        {6, 0, {"r3"}, 1},
        // A plain click on the caret: only it stays.
        {6, 0, {"r3"}, 1},
    };
    for (const Step& s : steps) {
        Click(s.row, s.keys);
        EXPECT_EQ(Selected(), s.want) << "row " << s.row << " keys " << s.keys;
        EXPECT_EQ(view.GetSelectedCount(), s.count) << "row " << s.row;
    }
}

TEST_F(TreeSelection, CtrlClickOnTheOnlySelectedItemLeavesAnUnselectedCaret)
{
    Click(0);
    Click(0, MK_CONTROL);
    EXPECT_EQ(view.Tree().GetCaret(), roots[0]);
    EXPECT_FALSE(view.IsSelected(roots[0]));
    EXPECT_EQ(view.GetSelectedCount(), 0);
}

TEST_F(TreeSelection, ClickOnEmptySpaceRemovesCaretAndSelection)
{
    Click(0);
    Click(5, MK_CONTROL);
    Click(12);
    EXPECT_EQ(view.Tree().GetCaret(), nullptr);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(TreeSelection, ShiftClickWithoutCaretOnlyMovesTheCaret)
{
    Click(3, MK_SHIFT);
    EXPECT_EQ(view.Tree().GetCaret(), kids[1]);
    EXPECT_EQ(Selected(), (std::set<std::string>{"c1"}));
}

TEST_F(TreeSelection, DragFromInsideTheSelectionKeepsIt)
{
    Click(0);
    Click(5, MK_CONTROL);
    Click(6, MK_CONTROL);
    CTreeClick c = view.OnLButtonDown(Row(0), 0);
    ASSERT_TRUE(view.OnClickDragDetected(c));
    std::vector<HTREEITEM> dragged{c.item};
    view.GetSelectedItems(dragged);
    view.OnClickEnd(c, true);
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_EQ(dragged[0], roots[0]);
    EXPECT_EQ(dragged[1], roots[2]);
    EXPECT_EQ(dragged[2], roots[3]);
    EXPECT_EQ(Selected(), (std::set<std::string>{"r0", "r2", "r3"}));
}

TEST_F(TreeSelection, DragOfAnUnselectedItemDragsOnlyIt)
{
    Click(0);
    Click(5, MK_CONTROL);
    CTreeClick c = view.OnLButtonDown(Row(7), 0);
    std::vector<HTREEITEM> dragged{c.item};
    view.GetSelectedItems(dragged);
    EXPECT_EQ(dragged, std::vector<HTREEITEM>{roots[4]});
}

TEST_F(TreeSelection, ShiftArrowsGrowAndShrinkTheRange)
{
    Click(5);
    EXPECT_FALSE(view.OnKeyDown(VK_DOWN, true));
    EXPECT_FALSE(view.OnKeyDown(VK_DOWN, true));
    EXPECT_EQ(Selected(), (std::set<std::string>{"r2", "r3", "r4"}));
    EXPECT_EQ(view.Tree().GetCaret(), roots[4]);
    // The last row: nothing changes, and the key does not reach the control.
    EXPECT_FALSE(view.OnKeyDown(VK_DOWN, true));
    EXPECT_EQ(view.GetSelectedCount(), 3);
    EXPECT_FALSE(view.OnKeyDown(VK_UP, true));
    EXPECT_EQ(Selected(), (std::set<std::string>{"r2", "r3"}));
    EXPECT_EQ(view.GetAnchor(), roots[2]);
}

TEST_F(TreeSelection, KeysBelowSpaceKeepTheSelectionSpaceClearsIt)
{
    Click(0);
    Click(5, MK_CONTROL);
    const UINT keep[] = {0x10, 0x11, 0x09, 0x0D, 0x1B, 0x08};
    for (UINT vk : keep) {
        EXPECT_TRUE(view.OnKeyDown(vk, false));
        EXPECT_EQ(view.GetSelectedCount(), 2) << vk;
    }
    EXPECT_TRUE(view.OnKeyDown(VK_SPACE, false));
    EXPECT_EQ(view.GetSelectedCount(), 1);
}

TEST_F(TreeSelection, RightClickOutsideSelectsOnlyThatItemInsideKeepsIt)
{
    Click(0);
    Click(5, MK_CONTROL);
    view.OnRButtonDown(Row(0));
    EXPECT_EQ(Selected(), (std::set<std::string>{"r0", "r2"}));
    EXPECT_EQ(view.Tree().GetCaret(), roots[2]);
    view.OnRButtonDown(Row(7));
    EXPECT_EQ(Selected(), (std::set<std::string>{"r4"}));
}

TEST_F(TreeSelection, RubberBandSelectsTheRowsItCrosses)
{
    Click(0);
    CTreeClick c = view.OnLButtonDown(POINT{300, 2 * 18 + 4}, 0);
    ASSERT_FALSE(view.OnClickDragDetected(c));
    ASSERT_TRUE(view.StartRubberBand(c, POINT{300, 2 * 18 + 6}));
    EXPECT_TRUE(Selected().empty());
    view.OnMouseMove(POINT{310, 4 * 18 + 5});
    view.OnMouseMove(POINT{312, 4 * 18 + 6});
    view.OnLButtonUp(POINT{312, 4 * 18 + 6});
    EXPECT_EQ(Selected(), (std::set<std::string>{"c0", "c1", "c2"}));
    // Back up: rows that leave the band leave the selection.
    c = view.OnLButtonDown(POINT{300, 5 * 18 + 4}, 0);
    view.StartRubberBand(c, POINT{300, 5 * 18 + 6});
    view.OnMouseMove(POINT{300, 6 * 18 + 6});
    view.OnMouseMove(POINT{300, 6 * 18 + 7});
    EXPECT_EQ(Selected(), (std::set<std::string>{"r2", "r3"}));
    view.OnLButtonUp(POINT{300, 6 * 18 + 7});
}

TEST_F(TreeSelection, SelectAllTakesEveryVisibleRow)
{
    view.SelectAll();
    EXPECT_EQ(view.GetSelectedCount(), 8);
    view.m_bMultiSelect = FALSE;
    EXPECT_FALSE(view.CanSelectAll());
}

TEST_F(TreeSelection, SelectedItemsComeInScreenOrder)
{
    Click(7);
    Click(2, MK_CONTROL);
    Click(5, MK_CONTROL);
    std::vector<HTREEITEM> items;
    view.GetSelectedItems(items);
    EXPECT_EQ(items, (std::vector<HTREEITEM>{kids[0], roots[2], roots[4]}));
}

TEST_F(TreeSelection, ButtonClickTogglesWithoutSelecting)
{
    Click(0);
    // r1's button lies at x 0..18.
    CTreeClick c = view.OnLButtonDown(POINT{8, 18 + 9}, 0);
    view.OnClickEnd(c, false);
    EXPECT_FALSE(view.HasItemState(roots[1], TVIS_EXPANDED));
    EXPECT_EQ(view.Tree().GetCaret(), roots[0]);
}

TEST_F(TreeSelection, TrackingFollowsItemsWithChildren)
{
    view.m_dwCreateStyle = view.Tree().m_dwStyle | TVS_TRACKSELECT;
    view.Tree().m_dwStyle |= TVS_TRACKSELECT;
    // Over r0 (no children) tracking goes off, over r1 it comes back and r1 is hot.
    view.OnMouseMove(Row(0));
    EXPECT_FALSE(view.Tree().m_dwStyle & TVS_TRACKSELECT);
    EXPECT_EQ(view.m_hHotItem, nullptr);
    view.OnMouseMove(Row(1));
    EXPECT_TRUE(view.Tree().m_dwStyle & TVS_TRACKSELECT);
    EXPECT_EQ(view.m_hHotItem, roots[1]);
}

TEST_F(TreeSelection, ScrollToTopLevelShowsEarlierRootsFirst)
{
    view.Tree().m_sizeClient = SIZE{400, 3 * 18};
    view.ScrollToTopLevel(kids[2], 0);
    EXPECT_EQ(view.Tree().GetNextItem(nullptr, TVGN_FIRSTVISIBLE), roots[1]);
    view.ScrollToTopLevel(roots[4], 2);
    EXPECT_EQ(view.Tree().GetNextItem(nullptr, TVGN_FIRSTVISIBLE), roots[2]);
    // Already on screen: nothing scrolls.
    EXPECT_FALSE(view.EnsureVisibleIfNeeded(roots[3]));
    EXPECT_TRUE(view.EnsureVisibleIfNeeded(roots[0]));
    EXPECT_EQ(view.Tree().GetNextItem(nullptr, TVGN_FIRSTVISIBLE), roots[0]);
}

TEST(TreeTooltips, LongTipsAreCutToTheBuffer)
{
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(CTreeViewCore::CopyInfoTip("a long tip", buffer, 6), 5);
    EXPECT_STREQ(buffer, "a lon");
    EXPECT_EQ(CTreeViewCore::CopyInfoTip("ab", buffer, 6), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(CTreeViewCore::CopyInfoTip("", buffer, 6), 0);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(CTreeViewCore::CopyInfoTip("abc", buffer, 0), 0);
}

class Lazy : public CTreeViewCore
{
public:
    int populated = 0;
    void PopulateChildren(HTREEITEM item, CTreeItemData*) override
    {
        ++populated;
        for (int i = 0; i < 3; ++i)
            Tree().InsertItem("child", item);
    }
};

TEST(TreeLazyChildren, PlaceholderGoesAndChildrenComeOnce)
{
    Lazy view;
    HTREEITEM item = view.Tree().InsertItem("lazy");
    view.SetItemData(item, new CTreeItemData, TRUE, FALSE);
    view.SetDeferredChildren(item);
    ASSERT_TRUE(view.Tree().ItemHasChildren(item));
    EXPECT_TRUE(item->firstChild->text.IsEmpty());
    view.Tree().Expand(item, TVE_EXPAND);
    EXPECT_EQ(view.populated, 1);
    int n = 0;
    for (HTREEITEM c = item->firstChild; c; c = c->next) {
        ++n;
        EXPECT_EQ(c->text, CString("child"));
    }
    EXPECT_EQ(n, 3);
    view.Tree().Expand(item, TVE_COLLAPSE);
    view.Tree().Expand(item, TVE_EXPAND);
    EXPECT_EQ(view.populated, 1);
}

TEST(TreePayloads, FreedSlotsAreReused)
{
    CTreeViewCore view;
    HTREEITEM a = view.Tree().InsertItem("a"), b = view.Tree().InsertItem("b");
    auto* da = new CTreeItemData;
    view.SetItemData(a, da, TRUE, FALSE);
    view.SetItemData(b, new CTreeItemData, TRUE, FALSE);
    EXPECT_EQ(da->m_nIndex, 0);
    auto* replacement = new CTreeItemData;
    view.SetItemData(a, replacement, TRUE, TRUE);
    EXPECT_EQ(replacement->m_nIndex, 0);
    // An unregistered payload stays the caller's.
    CTreeItemData mine;
    view.SetItemData(b, &mine, FALSE, FALSE);
    EXPECT_EQ(mine.m_nIndex, -1);
    view.DeleteItemAndData(a, TRUE);
    EXPECT_EQ(view.GetRegisteredCount(), 1);
    view.SetItemData(b, nullptr, FALSE, FALSE);
    EXPECT_THROW(view.GetItemData(nullptr), CInvalidArgException);
}

TEST(TreeDropPosition, LowerHalfNamesTheNextRowAndBelowTheLastMarksAfter)
{
    CTreeViewCore view;
    HTREEITEM a = view.Tree().InsertItem("a"), b = view.Tree().InsertItem("b");
    EXPECT_EQ(view.DropHitTest(POINT{30, 4}), a);
    EXPECT_EQ(view.DropHitTest(POINT{30, 12}), b);
    // Below the last row: no item, and the mark goes after the last root.
    HTREEITEM item = view.DropHitTest(POINT{30, 60});
    EXPECT_EQ(item, nullptr);
    HTREEITEM mark = nullptr;
    bool after = false;
    EXPECT_TRUE(view.PlaceInsertMark(item, &mark, &after));
    EXPECT_EQ(mark, b);
    EXPECT_TRUE(after);
    EXPECT_FALSE(view.PlaceInsertMark(item, &mark, &after));
    // A view that deletes nothing offers copies only.
    EXPECT_EQ(view.DefaultDragEffect(0), DROPEFFECT_COPY);
}

class Deleting : public CTreeViewCore
{
public:
    std::vector<std::string> deleted;
    BOOL CanDeleteItem(HTREEITEM item) override { return !item || item->text != CString("keep"); }
    void DeleteItem(HTREEITEM item, BOOL) override
    {
        deleted.push_back(item->text.GetString());
        Tree().DeleteItem(item);
    }
};

TEST(TreeCommands, DeleteNeedsEveryItemDeletable)
{
    Deleting view;
    view.m_bMultiSelect = TRUE;
    HTREEITEM a = view.Tree().InsertItem("a");
    view.Tree().InsertItem("keep");
    HTREEITEM c = view.Tree().InsertItem("c");
    EXPECT_FALSE(view.CanDelete());
    view.Tree().SelectItem(a);
    CTreeClick click = view.OnLButtonDown(POINT{30, 2 * 18 + 9}, MK_CONTROL);
    EXPECT_EQ(click.done, true);
    EXPECT_TRUE(view.IsSelected(c));
    EXPECT_TRUE(view.CanDelete());
    view.Delete();
    EXPECT_EQ(view.deleted, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(view.Tree().GetCount(), 1);
    EXPECT_FALSE(view.CanClearAll());
    EXPECT_EQ(view.DefaultDragEffect(0), DROPEFFECT_MOVE);
    EXPECT_EQ(view.DefaultDragEffect(MK_CONTROL), DROPEFFECT_COPY);
}

} // namespace
