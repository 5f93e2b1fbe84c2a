// The grid list's rules without a window: editable columns in header order, the arrow keys, the
// clicks that move the current column and open the editor, scrolling a column into view, the
// editor's rectangle and growth, and the painted cell.
#include "ui/decoding_settings/model/GridRules.h"

#include <gtest/gtest.h>

namespace {

// Four columns, 0 to 2 read-only, as the Port mapping page has them.
CGridCore PageGrid(uint16_t flags)
{
    CGridCore g;
    g.Setup(flags, " <- Click to edit");
    g.SetColumns(4);
    for (int c : {0, 1, 2})
        g.SetColumnReadOnly(c, true);
    return g;
}

TEST(GridRules, ReadOnlyListKeepsEachColumnOnce)
{
    CGridCore g;
    g.SetColumns(3);
    g.SetColumnReadOnly(1, true);
    g.SetColumnReadOnly(1, true);
    EXPECT_TRUE(g.IsColumnReadOnly(1));
    g.SetColumnReadOnly(1, false);
    EXPECT_FALSE(g.IsColumnReadOnly(1)); // added twice, removed once: gone
}

TEST(GridRules, EditableColumnsFollowTheHeaderOrder)
{
    struct Case
    {
        std::vector<int> order;
        std::vector<int> readOnly;
        int column, next, prev;
    } cases[] = {
        {{}, {0, 1, 2}, 0, 3, 0},     {{}, {0, 1, 2}, 3, 3, 3}, // nothing editable before or after the Port(s) column
        {{}, {1}, 0, 2, 0},           {{}, {1}, 2, 3, 0},       {{3, 0, 1, 2}, {0}, 3, 1, 3}, // column 3 shown first
        {{3, 0, 1, 2}, {0}, 2, 2, 1}, {{}, {}, 7, 7, 7}, // a column that does not exist
    };
    for (const Case& c : cases) {
        CGridCore g;
        g.SetColumns(4, c.order);
        for (int r : c.readOnly)
            g.SetColumnReadOnly(r, true);
        EXPECT_EQ(g.GetNextEditableColumn(c.column), c.next) << c.column;
        EXPECT_EQ(g.GetPrevEditableColumn(c.column), c.prev) << c.column;
    }
}

TEST(GridRules, ArrowKeys)
{
    struct Case
    {
        uint16_t flags;
        std::vector<int> readOnly;
        int current;
        bool right;
        int expected; // -1: the key changes nothing
    } cases[] = {
        {kZuGridSkipReadOnly, {1, 2}, 0, true, 3}, // jumps over the read-only columns
        {kZuGridSkipReadOnly, {1, 2}, 3, false, 0},
        {0, {1, 2}, 0, true, 1}, // without the flag: the next column
        {0, {1, 2}, 3, false, 2},
        {0, {}, 3, true, -1},  // Right at the last column
        {0, {}, 0, false, -1}, // Left at column 0
        {kZuGridSkipReadOnly, {0, 1, 2}, 3, false, -1},
        {kZuGridSkipReadOnly, {0, 1, 2}, -1, true, 3}, // no current column yet
        {kZuGridSkipReadOnly, {0, 1, 2}, -1, false, -1},
    };
    for (const Case& c : cases) {
        CGridCore g;
        g.Setup(c.flags, nullptr);
        g.SetColumns(4);
        for (int r : c.readOnly)
            g.SetColumnReadOnly(r, true);
        g.SetCurrentColumn(c.current);
        EXPECT_EQ(g.ColumnAfterArrow(c.right), c.expected) << c.flags << " " << c.current << " " << c.right;
    }
}

TEST(GridRules, ClicksMoveTheCurrentColumnAndOpenTheEditor)
{
    struct Case
    {
        uint16_t flags;
        int current;
        CGridClick click;
        int currentAfter;
        bool startEdit;
    } cases[] = {
        // Edit on the first click.
        {3, -1, {5, 3, false, false}, 3, true},
        // A read-only cell: its row is clicked, the current column and the editor stay.
        {3, 3, {5, 1, false, false}, 3, false},
        {3, -1, {5, 1, false, true}, -1, false},
        // Without flag bit 0: the first click on an unfocused row only focuses it, a second click
        // on the same cell edits; a click that moves the current column does not.
        {2, 3, {5, 3, false, false}, 3, false},
        {2, 3, {5, 3, false, true}, 3, true},
        {2, -1, {5, 3, false, true}, 3, false},
        // Outside the rows.
        {3, 3, {-1, 3, false, false}, 3, false},
    };
    for (const Case& c : cases) {
        CGridCore g = PageGrid(c.flags);
        g.SetCurrentColumn(c.current);
        const CGridClickOutcome out = g.Click(c.click);
        EXPECT_EQ(g.GetCurrentColumn(), c.currentAfter) << c.click.column;
        EXPECT_EQ(out.startEdit, c.startEdit) << c.flags << " " << c.click.column << " " << c.click.rowWasFocused;
        EXPECT_EQ(out.columnChanged, c.current != c.currentAfter);
    }
}

TEST(GridRules, FirstColumnEditsOnlyFromItsLabel)
{
    CGridCore g;
    g.Setup(kZuGridEditOnFirstClick, nullptr);
    g.SetColumns(2);
    EXPECT_FALSE(g.Click({0, 0, false, true}).startEdit); // on the check box or image
    EXPECT_TRUE(g.Click({0, 0, true, true}).startEdit);
}

TEST(GridRules, KeyEditsOnlyAnEditableCurrentCellOfAFocusedRow)
{
    CGridCore g = PageGrid(3);
    EXPECT_FALSE(g.KeyEdits(0)); // no current column
    g.SetCurrentColumn(2);
    EXPECT_FALSE(g.KeyEdits(0));
    g.SetCurrentColumn(3);
    EXPECT_FALSE(g.KeyEdits(-1));
    EXPECT_TRUE(g.KeyEdits(0));
}

TEST(GridRules, ColumnScrollsToTheLeftEdgeOnlyWhenOutside)
{
    EXPECT_EQ(ZuGridColumnScroll(10, 100, 200), 0);
    EXPECT_EQ(ZuGridColumnScroll(150, 250, 200), 150);
    EXPECT_EQ(ZuGridColumnScroll(-30, 50, 200), -30);
    EXPECT_EQ(ZuGridColumnScroll(0, 200, 200), 0);
}

TEST(GridRules, CellRectangle)
{
    RECT r;
    EXPECT_FALSE(ZuGridCellRect(10, 14, 0, 20, 200, r)); // 4 pixels: no editor
    ASSERT_TRUE(ZuGridCellRect(10, 15, 20, 40, 200, r));
    EXPECT_EQ(r, (RECT{11, 20, 15, 40}));
    ASSERT_TRUE(ZuGridCellRect(100, 400, 0, 18, 250, r)); // cut at the client area's right edge
    EXPECT_EQ(r, (RECT{101, 0, 250, 18}));
}

TEST(GridRules, EditorGrowsToItsTextWithinTheGrid)
{
    bool vscroll = true;
    // Text that fits: unchanged.
    EXPECT_EQ(ZuGridEditorAutoSize({10, 10, 110, 30}, 50, 12, 400, 300, vscroll), (RECT{10, 10, 110, 30}));
    EXPECT_FALSE(vscroll);
    // Wider and taller text: plus 5 each way.
    EXPECT_EQ(ZuGridEditorAutoSize({10, 10, 110, 30}, 150, 40, 400, 300, vscroll), (RECT{10, 10, 165, 55}));
    EXPECT_FALSE(vscroll);
    // At most 2 pixels short of the grid's client area; taller text gets a scroll bar.
    EXPECT_EQ(ZuGridEditorAutoSize({10, 10, 110, 30}, 900, 600, 400, 300, vscroll), (RECT{10, 10, 398, 298}));
    EXPECT_TRUE(vscroll);
}

TEST(GridRules, PaintedCell)
{
    CGridCore g = PageGrid(3);
    EXPECT_EQ(g.CellBack(true, true), EGridCellBack::Highlight);
    EXPECT_EQ(g.CellBack(false, true), EGridCellBack::ButtonFace);
    EXPECT_EQ(g.CellBack(false, false), EGridCellBack::Window);
    CGridCore w = PageGrid(3 | kZuGridWindowSelection);
    EXPECT_EQ(w.CellBack(false, true), EGridCellBack::Window);

    EXPECT_EQ(g.CellText("53", 3, true), CString("53 <- Click to edit"));
    EXPECT_EQ(g.CellText("53", 3, false), CString("53"));
    EXPECT_EQ(g.CellText("DNS", 1, true), CString("DNS")); // read-only: no hint
    CGridCore noHint;
    noHint.SetColumns(4);
    EXPECT_EQ(noHint.CellText("53", 3, true), CString("53"));
}

} // namespace
