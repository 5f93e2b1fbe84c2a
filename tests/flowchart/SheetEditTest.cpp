#include "flowchart/edit/SheetEdit.h"
#include "tests/flowchart/SheetDrawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

using namespace zu_sheet_test;

namespace {

bool g_ctrl = false;
int g_choice = -1;
int g_viewSheet = 0;
std::vector<int> g_commits;

class SheetEditTest : public ::testing::Test
{
protected:
    CZuDocSDL doc;
    CZuSheetEditor ed{doc};
    ZuSheetEditHooks old;
    CZuSDL& m = doc.m_SDL;
    CZuSDLSheet& S(int i = 0) { return m.m_Sheets[i]; }

    void SetUp() override
    {
        g_ctrl = false;
        g_choice = -1;
        g_viewSheet = 0;
        g_commits.clear();
        ZuSheetEditHooks h;
        h.isCtrlDown = [] { return g_ctrl; };
        h.chooseJunction = [](int32_t, int32_t, int32_t) { return static_cast<int32_t>(g_choice); };
        h.viewSheet = [] { return static_cast<int32_t>(g_viewSheet); };
        h.setViewSheet = [](int32_t s) { g_viewSheet = s; };
        h.commitEdit = [](int32_t s) { g_commits.push_back(s); };
        old = ZuSetSheetEditHooks(h);
    }
    void TearDown() override { ZuSetSheetEditHooks(old); }

    BYTE Link(int c, int r, int w, int sheet = 0) { return S(sheet).LinkAt(c, r, w); }
    CZuSDLCellOnSheet* Pl(const CZuSDLCell* c, int sheet = 0) { return S(sheet).m_CellsOnSheet.GetByTID(c->m_TID); }
};

} // namespace

TEST_F(SheetEditTest, SelectionFollowsBlocksAlongLines)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 5);  // output (10, 6)
    CZuSDLCell* b = Place(m, 0, 38, 10, 15); // input (10, 14)
    CZuSDLCell* c = Place(m, 0, 38, 30, 5);  // output (30, 6)
    CZuSDLCell* d = Place(m, 0, 38, 30, 15); // input (30, 14)
    Line(S(), 10, 6, 10, 14);
    Line(S(), 30, 6, 30, 14);
    ed.Select(a->m_TID);
    EXPECT_EQ(Link(10, 8, 1), 1); // the other end is an unselected block
    ed.Select(b->m_TID);
    EXPECT_EQ(Link(10, 8, 1), 2);
    EXPECT_EQ(Link(30, 8, 1), 1);
    ed.Deselect(a->m_TID);
    EXPECT_EQ(Link(10, 8, 1), 1);
    doc.m_UserPicked = 0;
    ed.Deselect(c->m_TID); // not selected: only the pick mark changes
    EXPECT_EQ(doc.m_UserPicked, 1);
    EXPECT_EQ(doc.m_Selection.GetSize(), 1);
    (void)d;
}

TEST_F(SheetEditTest, StraightCrossingPassesSelectionAndMarksRecordOnlyWhenWhollySelected)
{
    CZuSDLCell* top = Place(m, 0, 38, 10, 5);
    CZuSDLCell* bottom = Place(m, 0, 38, 10, 15);
    CZuSDLCell* left = Place(m, 0, 38, 5, 9);
    CZuSDLCell* right = Place(m, 0, 38, 15, 11);
    Line(S(), 10, 6, 10, 14);
    Line(S(), 5, 10, 15, 10);
    Junction(S(), 10, 10, 0x0f);
    ed.Select(top->m_TID);
    ed.Select(bottom->m_TID);
    EXPECT_EQ(Link(10, 9, 1), 2);
    EXPECT_EQ(Link(10, 10, 1), 2);
    EXPECT_EQ(Link(9, 10, 0), 1);
    EXPECT_EQ(S().m_Intersections[0].m_bSelected, 0);
    ed.Select(left->m_TID);
    ed.Select(right->m_TID);
    EXPECT_EQ(Link(9, 10, 0), 2);
    EXPECT_EQ(S().m_Intersections[0].m_bSelected, 1);
}

TEST_F(SheetEditTest, SelectNetworkAndSelectAll)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 5);
    CZuSDLCell* b = Place(m, 0, 38, 10, 15);
    CZuSDLCell* c = Place(m, 0, 38, 10, 17); // touches b's output
    CZuSDLCell* lone = Place(m, 0, 38, 40, 40);
    Line(S(), 10, 6, 10, 14);
    ed.SelectNetwork(0, a->m_TID);
    EXPECT_EQ(doc.m_Selection.GetSize(), 3);
    EXPECT_TRUE(ed.IsSelected(c->m_TID));
    EXPECT_FALSE(ed.IsSelected(lone->m_TID));
    EXPECT_EQ(Link(10, 7, 1), 2);
    Junction(S(), 12, 20, 0x05);
    Line(S(), 50, 50, 55, 50);
    ed.SelectAllOnSheet(0);
    EXPECT_EQ(doc.m_Selection.GetSize(), 4);
    EXPECT_EQ(Link(52, 50, 0), 2);
    EXPECT_EQ(S().m_Intersections[0].m_bSelected, 1);
    (void)b;
}

TEST(JunctionChoiceTest, Table)
{
    EXPECT_EQ(ZuJunctionChoicePorts(0, 0), 0x3f);
    EXPECT_EQ(ZuJunctionChoicePorts(0, 2), 0x1f);
    EXPECT_EQ(ZuJunctionChoicePorts(0, 14), 0x00);
    EXPECT_EQ(ZuJunctionChoicePorts(1, 1), 0x05);
    EXPECT_EQ(ZuJunctionChoicePorts(2, 3), 0x0c);
    EXPECT_EQ(ZuJunctionChoicePorts(3, 2), 0x09);
    EXPECT_EQ(ZuJunctionChoicePorts(4, 0), 0x0b);
    EXPECT_EQ(ZuJunctionChoicePorts(4, 5), -1);
    EXPECT_EQ(ZuJunctionChoicePorts(5, 0), -1);
}

TEST_F(SheetEditTest, JunctionChooserAtCornerCutsAndRejoins)
{
    Line(S(), 5, 10, 10, 10);
    Line(S(), 10, 10, 10, 15);
    ed.TrackLinkHover(0, {700 + 3, 420 - 2});
    ASSERT_EQ(doc.m_HoverPoint.x, 10);
    ASSERT_EQ(doc.m_HoverPoint.y, 10);
    ed.EditJunction();
    ASSERT_EQ(S().m_Intersections.GetSize(), 1);
    EXPECT_EQ(S().m_Intersections[0].m_bPorts, 0);
    EXPECT_EQ(ZuGetJunctionPorts(S(), 10, 10, ZU_SIDE_LEFT), ZU_SIDE_LEFT); // the line ends here
    ed.EditJunction();
    EXPECT_EQ(S().m_Intersections.GetSize(), 0);
}

TEST_F(SheetEditTest, JunctionChooserAtFourWayPoint)
{
    Line(S(), 5, 10, 15, 10);
    Line(S(), 10, 5, 10, 15);
    doc.m_HoverPoint = {10, 10};
    doc.m_HoverPointSheet = 0;
    g_choice = 2;
    ed.EditJunction();
    ASSERT_EQ(S().m_Intersections.GetSize(), 1);
    EXPECT_EQ(S().m_Intersections[0].m_bPorts, 0x1f);
    g_choice = -1; // cancelled: nothing changes
    ed.EditJunction();
    EXPECT_EQ(S().m_Intersections[0].m_bPorts, 0x1f);
    g_choice = 0;
    ed.EditJunction();
    EXPECT_EQ(S().m_Intersections.GetSize(), 0);
    EXPECT_EQ(ZuGetJunctionPorts(S(), 10, 10, ZU_SIDE_UP), 15);
}

TEST_F(SheetEditTest, CleanJunctions)
{
    struct Case
    {
        BYTE ports;
        int drop; // side whose link is erased (0: none)
        int want; // ports kept, or -1 when the record goes
    } cases[] = {
        {0x1f, ZU_SIDE_RIGHT, 0x13}, // pairing 0x10: right-down pair goes, left-up stays
        {0x2f, ZU_SIDE_RIGHT, 0x29}, // pairing 0x20: up-right pair goes
        {0x0f, ZU_SIDE_UP, 0x05},    // straight: up-down pair goes
        {0x0f, 0, 0x0f},             // all four there: kept
        {0x3f, 0, -1},               // all joined: same as no record
        {0x07, 0, -1},               // T record over a T point: joins exactly what is there
        {0x05, 0, 0x05},             // two of three sides: kept
        {0x00, 0, 0x00},             // a cut at a three-way point: kept
    };
    for (const auto& c : cases) {
        CZuSDLSheet& s = S();
        s = CZuSDLSheet();
        Line(s, 5, 10, 15, 10);
        Line(s, 10, 5, 10, 10);
        if ((c.ports & 15) == 15 || c.ports == 0x3f || c.want == 0x0f) Line(s, 10, 10, 10, 15);
        if (c.drop == ZU_SIDE_RIGHT) s.LinkAt(10, 10, 0) = 0;
        if (c.drop == ZU_SIDE_UP) s.LinkAt(10, 9, 1) = 0;
        Junction(s, 10, 10, c.ports);
        ed.CleanJunctions(0);
        if (c.want < 0) {
            EXPECT_EQ(s.m_Intersections.GetSize(), 0) << int(c.ports);
        } else {
            ASSERT_EQ(s.m_Intersections.GetSize(), 1) << int(c.ports);
            EXPECT_EQ(s.m_Intersections[0].m_bPorts, c.want) << int(c.ports);
        }
    }
}

TEST_F(SheetEditTest, HoverAndToggleLink)
{
    // Middle of the top edge of grid cell (5, 5): the link from (5, 5) to (6, 5).
    ed.TrackLinkHover(0, {5 * 70 + 35, 5 * 42 + 8});
    EXPECT_EQ(doc.m_HoverLinkSheet, 0);
    EXPECT_EQ(Link(5, 5, 0), 4);
    ed.ToggleHoveredLink(0);
    EXPECT_EQ(Link(5, 5, 0), 5);
    ed.TrackLinkHover(0, {5 * 70 + 3, 5 * 42 + 21}); // the left edge
    EXPECT_EQ(Link(5, 5, 0), 1);
    EXPECT_EQ(Link(5, 5, 1), 4);
    ed.TrackLinkHover(0, {-1, -1});
    EXPECT_EQ(Link(5, 5, 1), 0);
    EXPECT_EQ(doc.m_HoverLinkOffset, -1);
}

TEST_F(SheetEditTest, HitTestEdgesAndNear)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10); // block 630..770 x 378..462
    CTID t;
    CZuPoint anchor;
    int32_t nearFlag = -1, edges = -1, size = 0;
    EXPECT_TRUE(ed.HitTest(0, {632, 460}, &t, &anchor, &nearFlag, &edges, &size));
    EXPECT_EQ(t, a->m_TID);
    EXPECT_EQ(anchor.x, 700);
    EXPECT_EQ(edges, 1 | 8);
    EXPECT_EQ(size, 2 | (2 << 16));
    EXPECT_TRUE(ed.HitTest(0, {700, 420}, nullptr, nullptr, nullptr, &edges));
    EXPECT_EQ(edges, 0);
    EXPECT_FALSE(ed.HitTest(0, {770, 420}, nullptr, nullptr, &nearFlag));
    EXPECT_EQ(nearFlag, 1);
    EXPECT_FALSE(ed.HitTest(0, {900, 420}, nullptr, nullptr, &nearFlag));
    EXPECT_EQ(nearFlag, 0);
}

TEST_F(SheetEditTest, SmallStepIsAClick)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    ed.Select(a->m_TID);
    ed.BeginDrag(0, {700, 420}, {710, 430}, 0);
    ed.DragStepOnSheet(0, {710 + 34, 430 + 20});
    EXPECT_EQ(doc.m_DragMoved, 0);
    EXPECT_FALSE(ed.Drop(0, true));
    EXPECT_EQ(Pl(a)->m_X, 700);
}

TEST_F(SheetEditTest, MoveCarriesSelectedLinksAndStopsAtTheEdge)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10); // output (10, 11)
    CZuSDLCell* b = Place(m, 0, 38, 14, 14); // input (14, 13)
    Line(S(), 10, 11, 10, 12);
    Line(S(), 10, 12, 14, 12);
    Line(S(), 14, 12, 14, 13);
    ed.Select(a->m_TID);
    ed.Select(b->m_TID);
    ed.BeginDrag(0, {700, 420}, {700, 420}, 0);
    ed.DragStepOnSheet(0, {700 - 70 * 20, 420 + 42});
    // The links start at column 10: the step is bounded to 9 columns left.
    EXPECT_EQ(Pl(a)->m_X, 70);
    EXPECT_EQ(Pl(a)->m_Y, 11 * 42);
    EXPECT_EQ(Link(1, 13, 0), 2);
    EXPECT_EQ(Link(10, 12, 0), 0);
    EXPECT_TRUE(ed.Drop(0, true));
    EXPECT_EQ(g_commits, std::vector<int>{0});
    EXPECT_EQ(Link(1, 13, 0), 2); // still selected: both blocks are
    CZuSDL copy = m;
    EXPECT_EQ(ZuBuildLinks(copy.m_Nodes, copy.m_Sheets), 1);
    EXPECT_EQ(copy.m_Nodes.m_Cells.GetByTID(a->m_TID)->m_Outs.GetSize(), 1);
}

TEST_F(SheetEditTest, ResizeByEdges)
{
    CZuSDLCell* a = Place(m, 0, 48, 10, 10);
    ed.Select(a->m_TID);
    ed.BeginDrag(0, {700, 420}, {765, 420}, 4);
    ed.DragStepOnSheet(0, {765 - 70 * 3, 420});
    EXPECT_EQ(a->m_Columns, 2);
    EXPECT_EQ(Pl(a)->m_X, 700);
    ed.Drop(0, false);
    ed.BeginDrag(0, {700, 420}, {635, 420}, 1);
    ed.DragStepOnSheet(0, {635 - 70 * 3, 420});
    EXPECT_EQ(a->m_Columns, 5);
    EXPECT_EQ(Pl(a)->m_X, 490);
}

TEST_F(SheetEditTest, CtrlDragCopiesAndRightClickCancelDeletesCopies)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    CZuSDLCell* other = Place(m, 0, 38, 20, 10);
    m.m_Nodes.m_Operations.AddNewFresh();
    a->m_NodeTID = m.m_Nodes.m_Operations[0]->m_TID;
    ed.Select(a->m_TID);
    g_ctrl = true;
    ed.BeginDrag(0, {700, 420}, {700, 420}, 0);
    ed.DragStepOnSheet(0, {700 + 140, 420});
    EXPECT_EQ(doc.m_DragCopied, 1);
    ASSERT_EQ(doc.m_Selection.GetSize(), 1);
    const CTID copy = doc.m_Selection[0];
    EXPECT_NE(copy, a->m_TID);
    EXPECT_EQ(Pl(a)->m_X, 700);
    EXPECT_EQ(S().m_CellsOnSheet.GetByTID(copy)->m_X, 840);
    EXPECT_EQ(m.m_Nodes.m_Operations.GetSize(), 2);
    ed.DragStepOnSheet(0, {700 + 70 * 10, 420}); // onto the other block
    EXPECT_EQ(doc.m_DragOverlap, 1);
    EXPECT_TRUE(ed.Drop(0, true));
    EXPECT_EQ(m.m_Nodes.m_Cells.FindByTID(copy), -1);
    EXPECT_EQ(m.m_Nodes.m_Operations.GetSize(), 1);
    ASSERT_EQ(doc.m_Selection.GetSize(), 1);
    EXPECT_EQ(doc.m_Selection[0], a->m_TID);
    EXPECT_TRUE(g_commits.empty());
    (void)other;
}

TEST_F(SheetEditTest, CtrlPressedLateMakesNoCopies)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    ed.Select(a->m_TID);
    ed.BeginDrag(0, {700, 420}, {700, 420}, 0);
    ed.DragStepOnSheet(0, {770, 420});
    g_ctrl = true;
    ed.DragStepOnSheet(0, {840, 420});
    EXPECT_EQ(doc.m_DragCopied, 0);
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 1);
    EXPECT_EQ(Pl(a)->m_X, 840);
}

TEST_F(SheetEditTest, DragOntoAnotherSheet)
{
    m.m_Sheets.SetSize(2);
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    CZuSDLCell* b = Place(m, 0, 38, 10, 14);
    Line(S(), 10, 11, 10, 13);
    Line(S(), 10, 12, 12, 12);
    Line(S(), 10, 12, 8, 12);
    Junction(S(), 10, 12, 0x0b);
    ed.Select(a->m_TID);
    ed.Select(b->m_TID);
    ASSERT_EQ(S().m_Intersections[0].m_bSelected, 1);
    ed.BeginDrag(0, {700, 420}, {700, 420}, 0);
    ed.DragStep({700, 420}, 0, 1);
    EXPECT_EQ(S(0).m_CellsOnSheet.GetSize(), 0);
    EXPECT_EQ(S(1).m_CellsOnSheet.GetByTID(a->m_TID)->m_X, 700);
    EXPECT_EQ(Link(10, 11, 1, 1), 2);
    EXPECT_EQ(Link(10, 11, 1, 0), 0);
    EXPECT_EQ(Link(10, 12, 0, 0), 1); // the unselected branches stay
    EXPECT_EQ(S(0).m_Intersections.GetSize(), 0);
    EXPECT_EQ(S(1).m_Intersections.GetSize(), 1);
}

TEST_F(SheetEditTest, BandSelectsTouchedBlocksEitherWay)
{
    CZuSDLCell* a = Place(m, 0, 38, 10, 10); // 630..770 x 378..462
    CZuSDLCell* b = Place(m, 0, 38, 20, 10);
    Place(m, 0, 38, 40, 40);
    for (bool reversed : {false, true}) {
        const CZuPoint p1{760, 450}, p2{1400, 500};
        ed.BeginBand(0, reversed ? p2 : p1);
        ed.UpdateBand(0, reversed ? p1 : p2);
        EXPECT_EQ(doc.m_Selection.GetSize(), 2);
        EXPECT_TRUE(ed.IsSelected(a->m_TID));
        EXPECT_TRUE(ed.IsSelected(b->m_TID));
        EXPECT_EQ(doc.m_BandRect[0], 700);
        EXPECT_EQ(doc.m_BandRect[2], 1400);
        ed.EndBand();
        EXPECT_EQ(doc.m_BandRect[2], 0);
    }
}

TEST_F(SheetEditTest, ClearUnderBlockAndLinkUnderBlock)
{
    // A 3 x 2 block anchored at (10, 10): interior points (10, 10) and (11, 10).
    for (int c = 5; c < 15; ++c)
        for (int r = 5; r < 15; ++r)
            S().LinkAt(c, r, 0) = S().LinkAt(c, r, 1) = 1;
    Junction(S(), 11, 10, 0x0f);
    Junction(S(), 12, 10, 0x0f);
    const int32_t size = 3 | (2 << 16);
    EXPECT_TRUE(CZuSheetEditor::IsLinkUnderBlock({700, 420}, size, (9 * 101 + 10) * 2 + 0));
    EXPECT_FALSE(CZuSheetEditor::IsLinkUnderBlock({700, 420}, size, (12 * 101 + 10) * 2 + 0));
    ed.ClearUnderBlock(0, {700, 420}, size);
    for (int c : {10, 11}) {
        EXPECT_EQ(Link(c, 10, 0), 0);
        EXPECT_EQ(Link(c, 10, 1), 0);
        EXPECT_EQ(Link(c, 9, 1), 0);
    }
    EXPECT_EQ(Link(9, 10, 0), 0);
    EXPECT_EQ(Link(12, 10, 0), 1);
    EXPECT_EQ(Link(12, 10, 1), 1);
    ASSERT_EQ(S().m_Intersections.GetSize(), 1);
    EXPECT_EQ(S().m_Intersections[0].m_nCol, 12);
}

TEST_F(SheetEditTest, ApplyToSelectedLinksPairs)
{
    auto fresh = [&] {
        S() = CZuSDLSheet();
        S().LinkAt(3, 3, 0) = 2;
        S().LinkAt(4, 3, 0) = 1;
        Junction(S(), 3, 3, 0x05);
        Junction(S(), 4, 3, 0x05);
        S().m_Intersections[0].m_bSelected = 1;
        Junction(S(), 3, 3, 0x0f);
    };
    fresh();
    ed.ApplyToSelectedLinks(0, 2, 0);
    EXPECT_EQ(Link(3, 3, 0), 0);
    EXPECT_EQ(S().m_Intersections.GetSize(), 2);
    fresh();
    ed.ApplyToSelectedLinks(0, 1, 0);
    EXPECT_EQ(Link(3, 3, 0), 2);
    ASSERT_EQ(S().m_Intersections.GetSize(), 2);
    EXPECT_EQ(S().m_Intersections[1].m_nCol, 4);
    fresh();
    ed.ApplyToSelectedLinks(0, 2, 1);
    EXPECT_EQ(Link(3, 3, 0), 1);
    EXPECT_EQ(S().m_Intersections[0].m_bSelected, 0);
    fresh();
    ed.ApplyToSelectedLinks(0, 0, 1);
    EXPECT_EQ(Link(3, 3, 0), 3);
    ASSERT_EQ(S().m_Intersections.GetSize(), 4);
    EXPECT_EQ(S().m_Intersections[0].m_bSelected, 0);
    EXPECT_EQ(S().m_Intersections[1].m_bSelected, 1);
}

TEST_F(SheetEditTest, DeleteSelectedRemovesCellsNodesAndLinks)
{
    CZuSDLCell* a = Place(m, 0, 3, 10, 10);
    a->m_NodeTID = m.m_Nodes.m_Sends.AddNewFresh()->m_TID;
    CZuSDLCell* b = Place(m, 0, 38, 10, 14);
    Line(S(), 10, 11, 10, 13);
    ed.Select(a->m_TID);
    ed.Select(b->m_TID);
    const CTID bTID = b->m_TID;
    EXPECT_TRUE(ed.DeleteSelectedOnSheet(0));
    EXPECT_EQ(m.m_Nodes.m_Cells.GetSize(), 0);
    EXPECT_EQ(m.m_Nodes.m_Sends.GetSize(), 0);
    EXPECT_EQ(S().m_CellsOnSheet.FindByTID(bTID), -1);
    EXPECT_EQ(Link(10, 12, 1), 0);
    EXPECT_EQ(doc.m_Selection.GetSize(), 0);
    EXPECT_FALSE(ed.DeleteSelectedOnSheet(0));
}

// Random sheets with crossings of every ports value: the blocks that SelectNetwork selects and
// the links that RecomputeLinkSelection marks are those that networkx reaches on the graph of
// port groups (every junction record splits its point into the groups its ports join).
TEST_F(SheetEditTest, AgreesWithNetworkx)
{
    if (!HaveNetworkx()) GTEST_SKIP() << "python3-networkx is not installed";
    const char* script = R"PY(
import sys, networkx as nx
links = []; recs = {}; stubs = []; start = None; sel = set()
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'L': links.append(tuple(map(int, f[1:])))
    elif f[0] == 'J':
        c, r, p = map(int, f[1:])
        recs.setdefault((c, r), p)
    elif f[0] == 'T': stubs.append(tuple(map(int, f[1:])))
    elif f[0] == 'X': start = int(f[1])
    elif f[0] == 'S': sel.add(int(f[1]))
def group(c, r, s):
    if (c, r) not in recs: return (c, r, 15)
    p = recs[(c, r)]
    if not (s & p): return (c, r, s)
    if (p & 15) != 15: return (c, r, p & 15)
    if p & 0x10: return (c, r, 3 if s in (1, 2) else 12)
    if p & 0x20: return (c, r, 6 if s in (2, 4) else 9)
    return (c, r, 10 if s in (2, 8) else 5)
lines = nx.Graph()
for c, r, w in links:
    if w == 0: lines.add_edge(group(c, r, 4), group(c + 1, r, 1))
    else: lines.add_edge(group(c, r, 8), group(c, r + 1, 2))
for cell, c, r, s in stubs:
    lines.add_node(group(c, r, s))
# Networks pass through blocks; lines do not.
g = lines.copy()
for cell, c, r, s in stubs:
    g.add_edge(('cell', cell), group(c, r, s))
net = {n[1] for n in nx.node_connected_component(g, ('cell', start)) if n[0] == 'cell'}
print('N', *sorted(net))
# Links: reached from a selected block's inner stub, not from an unselected one's.
allsel = sel | net
def reach(cells):
    out = set()
    for cell, c, r, s in stubs:
        if cell in cells and 0 < c < 105 and 0 < r < 101: out |= nx.node_connected_component(lines, group(c, r, s))
    return out
on = reach(allsel); off = reach({c[0] for c in stubs} - allsel)
for c, r, w in links:
    a = group(c, r, 4) if w == 0 else group(c, r, 8)
    if a in on and a not in off: print('L', c, r, w)
)PY";
    std::mt19937 rng(7);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kinds[] = {33, 34, 37, 38, 3, 40, 41};
    std::vector<BYTE> ports; // every side set, and the pairings of four sides
    for (int p = 0; p < 16; ++p)
        ports.push_back(static_cast<BYTE>(p));
    for (int p : {0x1f, 0x2f, 0x3f, 0x10, 0x27})
        ports.push_back(static_cast<BYTE>(p));
    int joined = 0;
    for (int round = 0; round < 6; ++round) {
        doc.m_Selection.RemoveAll();
        m = CZuSDL();
        std::ostringstream in;
        std::vector<CZuSDLCell*> cells;
        std::vector<CZuSDLConnector> pts;
        for (int i = 0; i < 40; ++i) {
            const int type = kinds[rnd(0, 6)];
            const int variant = type == 33 ? rnd(0, 2) : type == 34 ? rnd(0, 5) : type == 37 ? rnd(0, 1) : 0;
            CZuSDLCell* c = Place(m, 0, type, rnd(1, 24), rnd(1, 24), variant);
            cells.push_back(c);
            const auto* p = S().m_CellsOnSheet.GetByTID(c->m_TID);
            ZuGetConnectionPoints(*c, pts);
            for (const auto& pt : pts)
                in << "T " << i << ' ' << p->m_X / 70 + pt.m_dx << ' ' << p->m_Y / 42 + pt.m_dy << ' '
                   << ZuConnectorBlockSide(pt) << '\n';
        }
        for (int k = 0; k < 60; ++k) {
            int c = rnd(0, 25), r = rnd(0, 25);
            for (int step = rnd(1, 6); step > 0; --step) {
                const int dir = rnd(0, 3);
                const int nc = c + (dir == 0) - (dir == 1), nr = r + (dir == 2) - (dir == 3);
                if (nc < 0 || nr < 0 || nc > 26 || nr > 26) continue;
                S().LinkAt(std::min(c, nc), std::min(r, nr), nc != c ? 0 : 1) = 1;
                c = nc, r = nr;
            }
        }
        for (int k = 0; k < 40; ++k)
            Junction(S(), rnd(0, 26), rnd(0, 26),
                     ports[static_cast<size_t>(rnd(0, static_cast<int>(ports.size()) - 1))]);
        for (const auto& rec : S().m_Intersections)
            in << "J " << rec.m_nCol << ' ' << rec.m_nRow << ' ' << int(rec.m_bPorts) << '\n';
        for (int c = 0; c < CZuSDLSheet::kCols; ++c)
            for (int r = 0; r < CZuSDLSheet::kRows; ++r)
                for (int w = 0; w < 2; ++w)
                    if (S().LinkAt(c, r, w) & 3) in << "L " << c << ' ' << r << ' ' << w << '\n';
        std::set<int> preSel;
        for (int i = 0; i < 3; ++i) {
            const int s = rnd(0, 39);
            preSel.insert(s);
            ed.AddToSelection(cells[s]->m_TID);
            in << "S " << s << '\n';
        }
        const int start = rnd(0, 39);
        in << "X " << start << '\n';
        ed.SelectNetwork(0, cells[start]->m_TID);
        bool ok = false;
        const std::string out = RunPython(script, in.str(), ok);
        ASSERT_TRUE(ok) << out;
        std::istringstream lines(out);
        std::string line;
        std::set<int> wantNet, gotNet;
        std::set<std::tuple<int, int, int>> wantLinks, gotLinks;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string tag;
            f >> tag;
            if (tag == "N") {
                for (int v; f >> v;)
                    wantNet.insert(v);
            } else {
                int c, r, w;
                f >> c >> r >> w;
                wantLinks.insert({c, r, w});
            }
        }
        for (int i = 0; i < 40; ++i)
            if (ed.IsSelected(cells[i]->m_TID)) gotNet.insert(i);
        for (int c = 0; c < CZuSDLSheet::kCols; ++c)
            for (int r = 0; r < CZuSDLSheet::kRows; ++r)
                for (int w = 0; w < 2; ++w)
                    if (S().LinkAt(c, r, w) & 2) gotLinks.insert({c, r, w});
        // The network joins the blocks selected before it.
        std::set<int> want = wantNet;
        want.insert(preSel.begin(), preSel.end());
        EXPECT_EQ(gotNet, want) << "round " << round;
        joined += wantNet.size() > 1 ? 1 : 0;
        EXPECT_EQ(gotLinks, wantLinks) << "round " << round;
        if (gotLinks != wantLinks && std::getenv("ZU_DUMP")) std::ofstream(std::getenv("ZU_DUMP")) << in.str();
    }
    EXPECT_GT(joined, 2);
}

TEST_F(SheetEditTest, PruneClearAndVisibleEdge)
{
    m.m_Sheets.SetSize(2);
    CZuSDLCell* a = Place(m, 0, 38, 10, 10);
    CZuSDLCell* b = Place(m, 1, 38, 10, 10);
    CZuSDLCell* c = Place(m, 0, 38, 30, 10);
    ed.AddToSelection(a->m_TID);
    ed.AddToSelection(b->m_TID);
    ed.AddToSelection(c->m_TID);
    ed.PruneSelection(0);
    ASSERT_EQ(doc.m_Selection.GetSize(), 2);
    EXPECT_EQ(doc.m_Selection[0], a->m_TID);
    EXPECT_EQ(doc.m_Selection[1], c->m_TID);
    doc.m_HoverOnCell = 1;
    doc.m_HoverCellTID = c->m_TID;
    EXPECT_TRUE(ed.IsHoverCell(c->m_TID));
    EXPECT_FALSE(ed.IsHoverCell(a->m_TID));

    ZuSheetEditHooks h = ZuGetSheetEditHooks();
    h.clientRect = [](int32_t r[4]) { r[0] = 0, r[1] = 0, r[2] = 2000, r[3] = 1000; };
    h.toDevice = [](int32_t& x, int32_t& y) { x -= 600, y -= 0; }; // scrolled 600 pixels right
    ZuSetSheetEditHooks(h);
    // Block a spans x 630..770: its box from 630 to 770 lies at 30..170 in the client area.
    EXPECT_FALSE(ed.IsSelectionAtEdge(0, 37));
    EXPECT_FALSE(ed.IsSelectionAtEdge(0, 39));
    S().m_CellsOnSheet.GetByTID(a->m_TID)->m_X = 630;
    EXPECT_TRUE(ed.IsSelectionAtEdge(0, 37));
    S().m_CellsOnSheet.GetByTID(c->m_TID)->m_X = 2600;
    EXPECT_TRUE(ed.IsSelectionAtEdge(0, 39));

    ed.ClearSelection();
    EXPECT_EQ(doc.m_Selection.GetSize(), 0);
    EXPECT_TRUE(doc.m_Selection.HasIndexMap());
}
