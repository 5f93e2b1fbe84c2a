// The column tree's rules: the tree column's index as columns come, measuring and auto-size, the
// last column, horizontal scrolling, the cell hit test, the painting plan and ellipsis.
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Texts 8 pixels per byte; cells from a map; images 16 pixels.
class Columns : public CColumnTreeLayout
{
public:
    Columns() : CColumnTreeLayout(&tree)
    {
        AttachTree();
        m_nHeaderClientWidth = 500;
        tree.Tree().m_sizeClient = SIZE{500, 300};
        m_sizeImage = SIZE{16, 16};
    }
    CString GetColumnText(HTREEITEM item, int column) override
    {
        auto it = texts.find({item, column});
        return it == texts.end() ? CString() : it->second;
    }
    int GetColumnImage(HTREEITEM item, int column, BOOL right) override
    {
        auto it = images.find({item, column * 2 + (right ? 1 : 0)});
        return it == images.end() ? -1 : it->second;
    }
    BOOL HasColumns(HTREEITEM item) override { return !spanning.count(item); }
    CTreeViewCore tree;
    std::map<std::pair<HTREEITEM, int>, CString> texts;
    std::map<std::pair<HTREEITEM, int>, int> images;
    std::map<HTREEITEM, int> spanning;
};

TEST(ColumnTree, TreeColumnIndexFollowsInsertions)
{
    Columns v;
    EXPECT_EQ(v.InsertColumn("Inst.", COL_RIGHT | COL_CONTENT_WIDTH, 0, 0), 0);
    v.InsertColumn("Name", 0, 0, 0);
    v.InsertColumn("Value", 0, 0, 0, -1, -1, TRUE);
    EXPECT_EQ(v.GetTreeColumn(), 1);
    v.InsertColumn("First", 0, 0, 0, 0);
    EXPECT_EQ(v.GetTreeColumn(), 2);
    EXPECT_EQ(v.m_header[2].text, CString("Name"));
    // Right alignment reaches the header only without content width.
    EXPECT_EQ(v.m_header[1].format, 0u);
    v.InsertColumn("R", COL_RIGHT | COL_HDR_IMAGE, 0, 0);
    EXPECT_EQ(v.m_header[4].format, HDF_RIGHT | HDF_IMAGE);
    // Capturing the button images found where a root's text starts.
    EXPECT_EQ(v.m_nTextIndent, 19);
    v.DeleteAllColumns();
    EXPECT_EQ(v.GetTreeColumn(), -1);
    EXPECT_TRUE(v.m_pColGeometry.empty());
    EXPECT_FALSE(v.MeasureLastColumn(nullptr));
}

TEST(ColumnTree, MeasuringWidensHeadersOnlyWhileAutoSizing)
{
    Columns v;
    v.InsertColumn("Time", COL_ZERO_IF_EMPTY | COL_CONTENT_WIDTH | COL_RIGHT, 2, 4);
    v.InsertColumn("Id", 0, 0, 3);
    v.InsertColumn("Tree", 0, 0, 0);
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    v.texts[{a, 1}] = "abcdefghij"; // 80
    v.MeasureItemRange(a, nullptr);
    // The empty time column stays 0 wide.
    EXPECT_EQ(v.m_header[0].width, 0);
    EXPECT_EQ(v.m_arrColumns[1].nContentWidth, 81);
    EXPECT_EQ(v.m_header[1].width, 84);
    // The last column takes the rest of the header.
    EXPECT_EQ(v.m_header[2].width, 500 - 84);
    // After the user drags a divider only content-width columns follow.
    v.OnHeaderEndTrack(1, 50);
    HTREEITEM b = v.tree.Tree().InsertItem("b");
    v.texts[{b, 0}] = "12:00";                      // 2 + 40 + 1
    v.texts[{b, 1}] = "abcdefghijklmnopqrstuvwxyz"; // wider, but no longer followed
    v.MeasureItemRange(b, nullptr);
    EXPECT_EQ(v.m_header[1].width, 50);
    EXPECT_EQ(v.m_arrColumns[0].nContentWidth, 43);
    EXPECT_EQ(v.m_header[0].width, 0);
    v.ResetColumnWidths();
    v.MeasureItemRange(b, nullptr);
    EXPECT_EQ(v.m_header[0].width, 47);
    EXPECT_EQ(v.m_header[1].width, 8 * 26 + 1 + 3);
}

TEST(ColumnTree, WideLastColumnScrollsAndThumbStepsBySix)
{
    Columns v;
    v.InsertColumn("Name", 0, 0, 0, -1, 100);
    v.InsertColumn("Value", 0, 0, 0, -1, -1, TRUE);
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    v.texts[{a, 1}] = CString('x', 100); // 800 pixels
    v.UpdateColumnWidths(a, nullptr);
    EXPECT_EQ(v.m_header[1].width, 800);
    EXPECT_EQ(v.m_nTotalWidth, 900);
    struct Case
    {
        UINT code;
        int track;
        int want;
    };
    const Case cases[] = {{SB_THUMBTRACK, 13, 18}, {SB_THUMBTRACK, 0, 0},     {SB_LINELEFT, 0, 0},
                          {SB_LINERIGHT, 0, 6},    {SB_PAGERIGHT, 0, 506},    {SB_RIGHT, 0, 900},
                          {SB_LINERIGHT, 0, 900},  {SB_THUMBTRACK, 899, 900}, {SB_LEFT, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(v.OnHScroll(c.code, c.track), c.want) << c.code << " " << c.track;
        EXPECT_EQ(v.m_nOffsetX, -c.want);
    }
}

TEST(ColumnTree, HitTestGivesBordersToTheLeftColumnAndFindsImages)
{
    Columns v;
    v.InsertColumn("Inst.", COL_LEFT_IMAGE | COL_RIGHT_IMAGE, 0, 0, -1, 80);
    v.InsertColumn("Name", 0, 0, 0, -1, 100);
    v.InsertColumn("Value", 0, 0, 0, -1, 100, TRUE);
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    v.images[{a, 0}] = 3;
    v.images[{a, 1}] = 4;
    struct Case
    {
        int x;
        int column;
        UINT flags;
    };
    const Case cases[] = {
        {5, 0, TVHT_ONITEMICON},
        {16, 0, TVHT_ONITEMICON},
        {17, 0, TVHT_ONITEMLABEL},
        {70, 0, TVHT_ONITEMLABEL | HT_RIGHTIMAGE},
        {80, 0, TVHT_ONITEMLABEL | HT_RIGHTIMAGE},
        {81, 1, TVHT_ONITEMINDENT},
        {80 + 19 + 3, 1, TVHT_ONITEMLABEL},
        {180, 1, TVHT_ONITEMRIGHT},
        {181, 2, TVHT_ONITEMLABEL},
    };
    for (const Case& c : cases) {
        int column = -2;
        UINT flags = 0;
        EXPECT_EQ(v.HitTest(POINT{c.x, 5}, &column, &flags), a) << c.x;
        EXPECT_EQ(column, c.column) << c.x;
        EXPECT_EQ(flags, c.flags) << c.x;
    }
    // Left of the tree column the tree sees the text indent instead, flagged to the left.
    UINT flags = 0;
    POINT adjusted;
    v.tree.HitTestView(POINT{10, 5}, &flags, &adjusted);
    EXPECT_EQ(flags, TVHT_TOLEFT);
    EXPECT_EQ(adjusted.x, v.m_nTextIndent);
}

TEST(ColumnTree, ClicksBesideTheLabelFollowTheTreeColumnRule)
{
    Columns v;
    v.InsertColumn("Inst.", 0, 0, 0, -1, 60);
    v.InsertColumn("Name", 0, 0, 0, -1, 100);
    v.InsertColumn("Value", 0, 0, 0, -1, 100, TRUE);
    v.LayoutColumns(500, SIZE{500, 300});
    v.tree.m_bMultiSelect = TRUE;
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    // Right of the label "a" (60 + 19 .. 60 + 19 + 14) but inside the tree column (60 .. 160).
    const POINT inside{150, 5}, beyond{200, 5};
    struct Case
    {
        BOOL fullRow, inTreeColumn;
        POINT point;
        HTREEITEM caret;
        bool done;
    };
    const Case cases[] = {
        {FALSE, FALSE, inside, nullptr, false}, // a click on no item
        {FALSE, TRUE, inside, a, false},        // kept: inside the tree column
        {FALSE, TRUE, beyond, nullptr, true},   // right of the label outside it: ignored
        {TRUE, FALSE, beyond, a, false},        // full-row hits keep the item
    };
    for (const Case& c : cases) {
        v.tree.Tree().SelectItem(nullptr);
        v.tree.m_bFullRowHit = c.fullRow;
        v.tree.m_bHitInTreeColumn = c.inTreeColumn;
        CTreeClick click = v.tree.OnLButtonDown(c.point, 0);
        EXPECT_EQ(click.done, c.done) << c.point.x << " " << c.fullRow << c.inTreeColumn;
        EXPECT_EQ(v.tree.Tree().GetCaret(), c.caret) << c.point.x << " " << c.fullRow << c.inTreeColumn;
        v.tree.OnClickEnd(click, false);
    }
}

TEST(ColumnTree, RowPlanGridLinesSpanningAndEllipsis)
{
    Columns v;
    v.m_bFullGrid = FALSE;
    v.InsertColumn("Name", 0, 0, 0, -1, 100);
    v.InsertColumn("Value", 0, 0, 0, -1, 60, TRUE);
    v.InsertColumn("Note", 0, 0, 0, -1, 60, TRUE);
    v.LayoutColumns(500, SIZE{500, 300});
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    HTREEITEM a1 = v.tree.Tree().InsertItem("a1", a);
    HTREEITEM a2 = v.tree.Tree().InsertItem("a2", a);
    v.tree.Tree().Expand(a, TVE_EXPAND);
    HTREEITEM b = v.tree.Tree().InsertItem("b");
    v.texts[{a1, 1}] = "one two three four"; // 144 px in a 59 px cell
    v.texts[{a1, 2}] = "the last column text";
    v.spanning[a2] = 1;
    CRowPaint p = v.PlanRow(a1, true, false);
    ASSERT_EQ(p.cells.size(), 3u);
    EXPECT_EQ(p.cells[1].drawn, CString("one..."));
    EXPECT_EQ(p.cells[1].ellipsis, ZuEllipsis::Word);
    EXPECT_EQ(p.cells[2].ellipsis, ZuEllipsis::End);
    // The tree column is not last: horizontal lines under every row.
    EXPECT_TRUE(p.hLine);
    // An item without columns spans them with its tree text, without grid lines between.
    CRowPaint s = v.PlanRow(a2, true, false);
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.cells[0].cell.right, 100 + 60 + v.m_header[2].width - 1);
    EXPECT_FALSE(s.cells[0].gridAfter);
    (void)b;
}

TEST(ColumnTree, HorizontalLinesEndBlocksWhenTheTreeColumnIsLast)
{
    Columns v;
    v.m_bFullGrid = FALSE;
    v.InsertColumn("Inst.", 0, 0, 0, -1, 60);
    v.InsertColumn("Name", 0, 0, 0, -1, 100);
    v.LayoutColumns(500, SIZE{500, 300});
    HTREEITEM a = v.tree.Tree().InsertItem("a");
    HTREEITEM a1 = v.tree.Tree().InsertItem("a1", a);
    HTREEITEM a2 = v.tree.Tree().InsertItem("a2", a);
    v.tree.Tree().Expand(a, TVE_EXPAND);
    HTREEITEM b = v.tree.Tree().InsertItem("b");
    EXPECT_FALSE(v.PlanRow(a, true, false).hLine);
    EXPECT_FALSE(v.PlanRow(a1, true, false).hLine);
    CRowPaint last = v.PlanRow(a2, true, false);
    EXPECT_TRUE(last.hLine);
    EXPECT_EQ(last.hLineLeft, 0);
    EXPECT_TRUE(v.PlanRow(b, true, false).hLine);
}

TEST(ColumnTree, RightAlignedContentWidthColumnsLineUp)
{
    Columns v;
    v.InsertColumn("Inst.", COL_RIGHT | COL_CONTENT_WIDTH | COL_RIGHT_IMAGE | COL_LEFT_IMAGE, 0, 0);
    v.InsertColumn("Name", 0, 0, 0);
    HTREEITEM a = v.tree.Tree().InsertItem("a"), b = v.tree.Tree().InsertItem("b");
    v.texts[{a, 0}] = "7";
    v.texts[{b, 0}] = "1234";
    v.images[{b, 1}] = 2;
    v.MeasureItemRange(a, b);
    CRowPaint pa = v.PlanRow(a, true, false), pb = v.PlanRow(b, true, false);
    EXPECT_EQ(pa.cells[0].textArea.right, pb.cells[0].textArea.right);
    EXPECT_EQ(pa.cells[0].align, 1);
    // Right-aligned text is placed by its drawn width: it ends at the text area's right edge and
    // starts inside the cell.
    for (const CRowPaint* p : {&pa, &pb}) {
        const CCellPaint& c = p->cells[0];
        EXPECT_EQ(c.drawnWidth, 8 * c.drawn.GetLength()) << c.drawn.GetString(); // 8 px a character
        EXPECT_GE(c.textArea.right - c.drawnWidth, c.cell.left) << c.drawn.GetString();
    }
    EXPECT_GT(pb.cells[0].drawnWidth, pa.cells[0].drawnWidth);
}

TEST(ColumnTree, NotificationLockNests)
{
    Columns v;
    v.LockNotifications();
    v.LockNotifications();
    v.UnlockNotifications();
    EXPECT_TRUE(v.IsLocked());
    v.UnlockNotifications();
    EXPECT_FALSE(v.IsLocked());
    v.UnlockNotifications();
    EXPECT_FALSE(v.IsLocked());
    Columns other;
    other.LockNotifications();
    EXPECT_FALSE(v.IsLocked());
}

TEST(Ellipsis, EndWordAndPath)
{
    auto m = [](const CString& s) { return 8 * s.GetLength(); };
    struct Case
    {
        const char* text;
        int width;
        ZuEllipsis mode;
        const char* want;
    };
    const Case cases[] = {
        {"fits", 32, ZuEllipsis::End, "fits"},
        {"abcdefghij", 56, ZuEllipsis::End, "abcd..."},
        {"alpha beta gamma", 100, ZuEllipsis::Word, "alpha..."},
        {"alpha beta gamma", 120, ZuEllipsis::Word, "alpha beta..."},
        {"alphabetagamma", 64, ZuEllipsis::Word, "alpha..."},
        {"/usr/share/file.txt", 104, ZuEllipsis::Path, ".../file.txt"},
        {"no separators here", 100, ZuEllipsis::Path, "no..."},
        {"abc", 16, ZuEllipsis::End, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuEllipsize(c.text, c.width, c.mode, m), CString(c.want)) << c.text << " " << c.width;
}

} // namespace

namespace {

TEST(ColumnTree, RowsThatCannotWidenAColumnAreNotMeasured)
{
    Columns v;
    int measured = 0;
    v.m_measureText = [&](const CString& s) {
        ++measured;
        return 8 * s.GetLength();
    };
    v.m_charAdvance.fill(8);
    v.InsertColumn("Id", 0, 0, 0);
    v.InsertColumn("Name", 0, 0, 0);
    v.InsertColumn("Text", 0, 0, 0, -1, -1, TRUE);
    HTREEITEM wide = v.tree.Tree().InsertItem("wide");
    v.texts[{wide, 0}] = "0123456789";
    v.texts[{wide, 2}] = "a long text in the last column";
    v.MeasureItemRange(wide, nullptr);
    const int contentId = v.m_arrColumns[0].nContentWidth;
    const int contentLast = v.m_arrColumns[2].nContentWidth;
    measured = 0;
    for (int i = 0; i < 100; ++i) {
        HTREEITEM r = v.tree.Tree().InsertItem("w");
        v.texts[{r, 0}] = "12";
        v.texts[{r, 2}] = "short";
        v.MeasureItemRange(r, nullptr);
    }
    // Not one of them was measured: none of their texts can reach the widths found so far.
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(v.m_arrColumns[0].nContentWidth, contentId);
    EXPECT_EQ(v.m_arrColumns[2].nContentWidth, contentLast);
    // A row that may be wider is measured and widens the column; so is text beyond ASCII.
    HTREEITEM wider = v.tree.Tree().InsertItem("x");
    v.texts[{wider, 0}] = "01234567890";
    v.MeasureItemRange(wider, nullptr);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(v.m_arrColumns[0].nContentWidth, 8 * 11 + 1);
    HTREEITEM utf8 = v.tree.Tree().InsertItem("x");
    v.texts[{utf8, 0}] = "\xC3\xA9";
    v.MeasureItemRange(utf8, nullptr);
    EXPECT_EQ(measured, 2);
}

} // namespace
