#include "ui/flowchart_editor/model/SheetInput.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool g_ctrl = false;

// The view side: one sheet unit a pixel, a tab strip above the client area (y < 0) whose tab i
// spans x 100 i .. 100 i + 99.
class FakeHost : public IZuSheetInputHost
{
public:
    int32_t SheetIndex() const override { return sheet; }
    ZuIPoint ToLogical(ZuIPoint d) const override { return d; }
    ZuIPoint ToDevice(ZuIPoint l) const override { return l; }
    ZuIRect ClientRect() const override { return client; }
    void BeginCapture() override { ++captures, captured = true; }
    void EndCapture() override { captured = false; }
    void Invalidate(bool) override { ++invalidations; }
    void SetStatusText(const CString& t) override { status = t.GetString(); }
    void SetBlockTooltip(const ZuIRect* r, const CString& t) override
    {
        tooltip = r ? t.GetString() : "";
        if (r) tooltipRect = *r;
    }
    int32_t TabAt(ZuIPoint d) const override { return d.y < 0 && d.x >= 0 ? d.x / 100 : -1; }
    void SelectSheet(int32_t i) override { sheet = i; }
    void SetPanAnchor(ZuIPoint d) override { anchor = d; }
    void PanTo(ZuIPoint d) override { pans.push_back({anchor.x - d.x, anchor.y - d.y}), anchor = d; }
    void RecordUndoStep(int32_t s) override { undoSteps.push_back(s); }
    bool IsBusy() const override { return busy; }
    void Beep() override { ++beeps; }
    void ScrollCells(int32_t dx, int32_t dy) override { cellScrolls.push_back({dx, dy}); }
    void ScrollLines(int32_t dx, int32_t dy) override { lineScrolls.push_back({dx, dy}); }
    void ShowContextMenu(const std::vector<CZuMenuItem>& items) override { menu = items; }

    int32_t sheet = 0;
    ZuIRect client{0, 0, 7400, 4300};
    int captures = 0, invalidations = 0, beeps = 0;
    bool captured = false, busy = false;
    std::string status, tooltip;
    ZuIRect tooltipRect;
    ZuIPoint anchor;
    std::vector<ZuIPoint> pans, cellScrolls, lineScrolls;
    std::vector<int32_t> undoSteps;
    std::vector<CZuMenuItem> menu;
};

class SheetInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ctrl = false;
        CZuSDLSheet second;
        doc.m_SDL.m_Sheets.Add(second);
        ZuSheetEditHooks s;
        s.isCtrlDown = [] { return g_ctrl; };
        s.isBusy = [] { return false; };
        oldSheet = ZuSetSheetEditHooks(s);
        oldBlock = ZuSetBlockEditHooks({});
        a = Place(0, kZuCellOperations, 140, 84);
        b = Place(0, kZuCellOperations, 420, 84);
    }
    void TearDown() override
    {
        ZuSetSheetEditHooks(oldSheet);
        ZuSetBlockEditHooks(oldBlock);
    }
    CTID Place(int32_t sheet, int32_t kind, int32_t x, int32_t y)
    {
        CZuSDLCell* cell = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kind);
        auto* pos = doc.m_SDL.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
        pos->m_X = x;
        pos->m_Y = y;
        return cell->m_TID;
    }
    ZuIPoint At(const CTID& cell, int32_t sheet = 0)
    {
        const CZuSDLCellOnSheet* p = doc.m_SDL.m_Sheets[sheet].m_CellsOnSheet.GetByTID(cell);
        return p ? ZuIPoint{p->m_X, p->m_Y} : ZuIPoint{-1, -1};
    }
    bool Selected(const CTID& cell) const { return doc.m_Selection.Find(cell) >= 0; }
    void Click(ZuIPoint p, ZuInputKeys keys = {})
    {
        in.LeftDown(p, keys);
        keys.left = true;
        in.LeftUp(p, keys);
    }
    void Drag(ZuIPoint from, ZuIPoint to, ZuInputKeys keys = {})
    {
        in.LeftDown(from, keys);
        keys.left = true;
        in.MouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2}, keys);
        in.MouseMove(to, keys);
        in.LeftUp(to, keys);
    }

    CZuDocSDL doc;
    FakeHost host;
    CZuStencilModel stencil;
    CZuSheetInput in{doc, host, stencil};
    ZuSheetEditHooks oldSheet;
    ZuBlockEditHooks oldBlock;
    CTID a, b;
};

} // namespace

TEST_F(SheetInputTest, StatusTextAndTooltipFollowTheMouse)
{
    struct Case
    {
        ZuIPoint p;
        CString text;
    } cases[] = {
        {{0, 100}, ""},
        {{35, 21}, CString(" Cell ") + CZuSDLCellCoords(0, 0, 0).Format()},
        {{7349, 4241}, CString(" Cell ") + CZuSDLCellCoords(0, 103, 99).Format()},
        {{7350, 100}, ""},
        {{7000, 4241}, CString(" Cell ") + CZuSDLCellCoords(0, 99, 99).Format()},
    };
    for (const Case& c : cases) {
        in.MouseMove(c.p, {});
        EXPECT_EQ(host.status, std::string(c.text.GetString())) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(CZuSDLCellCoords(0, 0, 0).Format(), CString("S1:A-01"));
    in.MouseMove({150, 90}, {});
    EXPECT_EQ(host.tooltip, "Operations");
    EXPECT_EQ(host.tooltipRect, (ZuIRect{70, 42, 210, 126}));
    EXPECT_EQ(doc.m_HoverOnCell, 1);
    in.MouseMove({1000, 1000}, {});
    EXPECT_EQ(host.tooltip, "");
    EXPECT_EQ(doc.m_HoverOnCell, 0);
}

TEST_F(SheetInputTest, ClickCtrlClickAndShiftClick)
{
    Click({150, 90});
    Click({430, 90}, {.ctrl = true});
    ASSERT_TRUE(Selected(a) && Selected(b));
    // A press on a block of a multi-selection and a release without moving: that block alone.
    Click({150, 90});
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    // Ctrl on an unselected block adds it and keeps it; Ctrl on a selected one takes it out.
    Click({430, 90}, {.ctrl = true});
    EXPECT_TRUE(Selected(a) && Selected(b));
    Click({150, 90}, {.ctrl = true});
    EXPECT_FALSE(Selected(a));
    EXPECT_TRUE(Selected(b));
    // Shift+click selects the cluster and starts no drag.
    in.LeftDown({150, 90}, {.shift = true});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_NONE);
    EXPECT_FALSE(host.captured);
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(host.undoSteps.empty());
}

TEST_F(SheetInputTest, MoveCommitsOneStepAndACollisionPutsTheBlockBack)
{
    Drag({150, 90}, {290, 90});
    EXPECT_EQ(At(a), (ZuIPoint{280, 84}));
    EXPECT_EQ(host.undoSteps, std::vector<int32_t>{0});
    EXPECT_FALSE(host.captured);
    // Onto the other block: back to where the move started, no step.
    Drag({290, 90}, {430, 90});
    EXPECT_EQ(At(a), (ZuIPoint{280, 84}));
    EXPECT_EQ(host.undoSteps.size(), 1u);
    // A right click during a move cancels it.
    in.LeftDown({290, 90}, {});
    in.MouseMove({290, 300}, {.left = true});
    EXPECT_NE(At(a), (ZuIPoint{280, 84}));
    in.RightUp({290, 300}, {.left = true});
    EXPECT_EQ(At(a), (ZuIPoint{280, 84}));
    EXPECT_EQ(in.DragMode(), ZU_DRAG_NONE);
    EXPECT_EQ(host.undoSteps.size(), 1u);
}

TEST_F(SheetInputTest, CtrlDragCopiesAndACancelledCopyDisappears)
{
    g_ctrl = true;
    Drag({150, 90}, {150, 300}, {.ctrl = true});
    EXPECT_EQ(doc.m_SDL.m_Sheets[0].m_CellsOnSheet.GetSize(), 3);
    EXPECT_EQ(At(a), (ZuIPoint{140, 84}));
    EXPECT_EQ(host.undoSteps.size(), 1u);
    g_ctrl = false;
    Click({150, 90});
    g_ctrl = true;
    in.LeftDown({150, 90}, {.ctrl = true});
    in.MouseMove({150, 600}, {.ctrl = true, .left = true});
    EXPECT_EQ(doc.m_SDL.m_Sheets[0].m_CellsOnSheet.GetSize(), 4);
    in.RightUp({150, 600}, {.ctrl = true, .left = true});
    EXPECT_EQ(doc.m_SDL.m_Sheets[0].m_CellsOnSheet.GetSize(), 3);
    EXPECT_EQ(host.undoSteps.size(), 1u);
}

TEST_F(SheetInputTest, DraggingOverAnotherTabMovesTheSelectionThereButResizingNever)
{
    in.LeftDown({150, 90}, {});
    in.MouseMove({150, 300}, {.left = true});
    in.MouseMove({150, -5}, {.left = true}); // over tab 1
    EXPECT_EQ(host.sheet, 1);
    in.LeftUp({150, 200}, {.left = true});
    EXPECT_EQ(At(a, 1).x, 140);
    EXPECT_EQ(At(a, 0).x, -1);
    EXPECT_EQ(host.undoSteps, std::vector<int32_t>{0}); // recorded with the start sheet
    // A Note's edge resizes and stays on its sheet.
    host.sheet = 0;
    const CTID note = Place(0, kZuCellNote, 1400, 840);
    in.LeftDown({1400 + 65, 840}, {}); // right edge
    ASSERT_EQ(doc.m_DragEdges & 4, 4);
    in.MouseMove({1400 + 65 + 140, -5}, {.left = true});
    in.LeftUp({1400 + 65 + 140, -5}, {.left = true});
    EXPECT_EQ(host.sheet, 0);
    EXPECT_EQ(doc.m_SDL.m_Nodes.m_Cells.Find(note)->m_Columns, 4);
}

TEST_F(SheetInputTest, PlacePreviewLimits)
{
    stencil.SelectTool(kZuCellSend);
    struct Case
    {
        ZuIPoint p;
        ZuInputKeys keys;
        int32_t place;
        ZuIPoint snapped;
    } cases[] = {
        {{700, 420}, {}, 1, {700, 420}}, {{730, 440}, {}, 1, {700, 420}},
        {{35, 420}, {}, 0, {}},          {{7315, 420}, {}, 0, {}},
        {{700, 21}, {}, 0, {}},          {{700, 4221}, {}, 0, {}},
        {{230, 84}, {}, 0, {}},          {{700, 420}, {.ctrl = true}, 0, {700, 420}},
    };
    for (const Case& c : cases) {
        in.MouseMove(c.p, c.keys);
        EXPECT_EQ(doc.m_HoverPlace, c.place) << c.p.x << "," << c.p.y;
        if (c.place) {
            EXPECT_EQ(in.PreviewPoint(), c.snapped);
        }
        EXPECT_EQ(in.PreviewType(), c.place ? kZuCellSend : 0);
    }
    stencil.SelectTool(kZuCellSelector);
    in.MouseMove({700, 420}, {});
    EXPECT_EQ(doc.m_HoverPlace, 0);
}

TEST_F(SheetInputTest, PlacingABlockAndACancelledEditorBothReturnToTheSelector)
{
    stencil.SelectTool(kZuCellStopProc);
    Click({1410, 850});
    const CZuSDLSheet& s = doc.m_SDL.m_Sheets[0];
    ASSERT_EQ(s.m_CellsOnSheet.GetSize(), 3);
    const CZuSDLCellOnSheet* placed = s.m_CellsOnSheet[2];
    EXPECT_EQ(placed->m_X, 1400);
    EXPECT_EQ(placed->m_Y, 840);
    EXPECT_TRUE(Selected(placed->m_TID));
    EXPECT_EQ(host.undoSteps.size(), 1u);
    EXPECT_EQ(stencil.GetSelectedTool(), 0);
    // A Note without its editor: nothing stays, no step.
    stencil.SelectTool(kZuCellNote);
    Click({2810, 1690});
    EXPECT_EQ(s.m_CellsOnSheet.GetSize(), 3);
    EXPECT_EQ(host.undoSteps.size(), 1u);
    EXPECT_EQ(stencil.GetSelectedTool(), 0);
    // While busy the press is a rubber band.
    host.busy = true;
    stencil.SelectTool(kZuCellStopProc);
    in.LeftDown({2810, 1690}, {});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_BAND);
    in.LeftUp({2810, 1690}, {.left = true});
    EXPECT_EQ(s.m_CellsOnSheet.GetSize(), 3);
}

TEST_F(SheetInputTest, ConnectorToolTogglesSegmentsAndJunctions)
{
    stencil.SelectTool(kZuCellConnector);
    CZuSDLSheet& s = doc.m_SDL.m_Sheets[0];
    // The segment from grid point (10, 10) to the right.
    Click({735, 422});
    EXPECT_EQ(s.LinkAt(10, 10, 0) & 1, 1);
    Click({735, 422});
    EXPECT_EQ(s.LinkAt(10, 10, 0) & 1, 0);
    EXPECT_EQ(host.undoSteps.size(), 2u);
    // Two segments meeting at (10, 10): a click within 6 units edits the junction there.
    s.LinkAt(9, 10, 0) = 1;
    s.LinkAt(10, 10, 1) = 1;
    Click({704, 424});
    EXPECT_EQ(s.m_Intersections.GetSize(), 1);
    EXPECT_EQ(host.undoSteps.size(), 3u);
    // Near the point but further than 6 units is the segment again.
    Click({710, 420 + 14});
    EXPECT_EQ(s.LinkAt(10, 10, 1) & 1, 0);
    // Inside a block the block wins: a press there starts a move.
    in.LeftDown({150, 90}, {});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_MOVE);
    in.LeftUp({150, 90}, {.left = true});
}

TEST_F(SheetInputTest, RubberBandPanAndAutomaticScrolling)
{
    in.LeftDown({20, 20}, {});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_BAND);
    in.MouseMove({300, 100}, {.left = true});
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    in.AutoScrollTick({-10, 50}, host.client);
    in.AutoScrollTick({7500, 4400}, host.client);
    in.AutoScrollTick({100, 100}, host.client);
    EXPECT_EQ(host.lineScrolls, (std::vector<ZuIPoint>{{-1, 0}, {1, 1}}));
    in.LeftUp({300, 100}, {.left = true});
    EXPECT_EQ(doc.m_BandRect[2], 0);
    in.AutoScrollTick({-10, 50}, host.client); // no capture, no scroll
    EXPECT_EQ(host.lineScrolls.size(), 2u);
    in.LeftDown({1000, 1000}, {.space = true});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_PAN);
    in.MouseMove({990, 1005}, {.space = true, .left = true});
    EXPECT_EQ(host.pans, (std::vector<ZuIPoint>{{10, -5}}));
    in.LeftUp({990, 1005}, {.left = true});
    EXPECT_EQ(in.DragMode(), ZU_DRAG_NONE);
}

TEST_F(SheetInputTest, ArrowKeysMoveOneCellOrBeep)
{
    const CTID edge = Place(0, kZuCellOperations, 70, 1000 / 42 * 42);
    Click({80, 1000 / 42 * 42 + 5});
    ASSERT_TRUE(Selected(edge));
    EXPECT_TRUE(in.ArrowKey(37)); // past the sheet's left edge
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.undoSteps.empty());
    EXPECT_TRUE(in.ArrowKey(39));
    EXPECT_EQ(At(edge).x, 140);
    EXPECT_TRUE(in.ArrowKey(40));
    EXPECT_EQ(At(edge).y, 1000 / 42 * 42 + 42);
    EXPECT_TRUE(in.ArrowKey(38));
    EXPECT_TRUE(in.ArrowKey(37));
    EXPECT_EQ(At(edge), (ZuIPoint{70, 1000 / 42 * 42}));
    EXPECT_EQ(host.undoSteps.size(), 4u);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(in.ArrowKey(13));
    // A move into another block beeps and changes nothing.
    Click({150, 90});
    EXPECT_TRUE(in.ArrowKey(40) && in.ArrowKey(39) && in.ArrowKey(39));
    EXPECT_EQ(host.beeps, 1);
    host.client = {0, 0, 300, 300};
    EXPECT_TRUE(in.ArrowKey(39)); // the block passes the client's right edge
    EXPECT_EQ(host.cellScrolls, (std::vector<ZuIPoint>{{1, 0}}));
}

TEST(SheetContextMenu, ItemsBySelectionAndBusy)
{
    auto texts = [](const std::vector<CZuMenuItem>& items) {
        std::string s;
        for (const CZuMenuItem& i : items)
            s += (i.command ? std::string(i.text.GetString()) : std::string("-")) + (i.isDefault ? "*" : "") + "|";
        return s;
    };
    EXPECT_EQ(texts(ZuSheetContextMenu(0, -1, false)), "Paste\tCtrl-V|");
    EXPECT_EQ(texts(ZuSheetContextMenu(0, -1, true)), "");
    EXPECT_EQ(texts(ZuSheetContextMenu(1, 33, false)),
              "Edit...*|Connectors...|Delete|-|Cut\tCtrl-X|Copy\tCtrl-C|-|Select Cluster\tShift+Click|-|"
              "Add/Remove Breakpoint after this step|");
    EXPECT_EQ(texts(ZuSheetContextMenu(1, 3, true)),
              "Edit (read-only)...*|-|Copy\tCtrl-C|-|Select Cluster\tShift+Click|-|"
              "Add/Remove Breakpoint after this step|");
    EXPECT_EQ(texts(ZuSheetContextMenu(2, 0, false)),
              "Delete|-|Cut\tCtrl-X|Copy\tCtrl-C|-|Select Cluster\tShift+Click|");
    EXPECT_EQ(texts(ZuSheetContextMenu(3, 4, false)).substr(0, 9), "Edit...*|");
    EXPECT_EQ(texts(ZuSheetTabMenu()), "Add New Sheet|Delete Sheet|Rename Sheet|-|Move Sheet Left|Move Sheet Right|");
    EXPECT_EQ(ZuSheetTabMenu()[5].command, 34904);
}

TEST(SheetCursor, ByKeyEdgesAndTool)
{
    EXPECT_EQ(ZuSheetCursor(true, 4, 1), EZuSheetCursor::Pan);
    EXPECT_EQ(ZuSheetCursor(false, 4 | 8, 0), EZuSheetCursor::SizeNWSE);
    EXPECT_EQ(ZuSheetCursor(false, 1 | 2, 0), EZuSheetCursor::SizeNWSE);
    EXPECT_EQ(ZuSheetCursor(false, 4 | 2, 0), EZuSheetCursor::SizeNESW);
    EXPECT_EQ(ZuSheetCursor(false, 1 | 8, 0), EZuSheetCursor::SizeNESW);
    EXPECT_EQ(ZuSheetCursor(false, 1, 0), EZuSheetCursor::SizeWE);
    EXPECT_EQ(ZuSheetCursor(false, 8, 0), EZuSheetCursor::SizeNS);
    EXPECT_EQ(ZuSheetCursor(false, 0, 1), EZuSheetCursor::Connector);
    EXPECT_EQ(ZuSheetCursor(false, 0, 3), EZuSheetCursor::Arrow);
}

namespace {

std::vector<BYTE> StepBytes(const CZuMSAction& step)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CZuMSObjectArchive writer;
        writer.WriteAction(ar, step);
        ar.Close();
    }
    return file.GetData();
}

} // namespace

TEST_F(SheetInputTest, DropOfAMessageTypeChoosesSendOrReceive)
{
    const CTID state = Place(0, kZuCellState, 1400, 840);
    CZuDragPayload type;
    type.hasMsgType = true;
    type.typeCanSend = type.typeCanReceive = true;
    in.MouseMove({3000, 2000}, {});
    in.DragEnter(type, {});
    EXPECT_TRUE(in.DragOver(type, {3000, 2000}, {}));
    EXPECT_EQ(stencil.GetSelectedTool(), kZuCellSend);
    stencil.SelectTool(kZuCellSelector);
    EXPECT_TRUE(in.DragOver(type, {3000, 2000}, {.shift = true}));
    EXPECT_EQ(stencil.GetSelectedTool(), kZuCellReceive);
    // Onto a State block: refused.
    in.MouseMove({1410, 850}, {});
    EXPECT_FALSE(in.DragOver(type, {1410, 850}, {}));
    ASSERT_TRUE(doc.m_HoverOnCell);
    EXPECT_EQ(doc.m_HoverCellTID, state);
    // Neither direction: refused; a fragment is refused when inverted.
    type.typeCanSend = type.typeCanReceive = false;
    EXPECT_FALSE(in.CanDrop(type, false, CTID()));
    CZuDragPayload fragment;
    fragment.hasFragment = true;
    EXPECT_TRUE(ZuDragAcceptable(fragment, false));
    EXPECT_FALSE(ZuDragAcceptable(fragment, true));
    EXPECT_FALSE(ZuDragAcceptable(CZuDragPayload{}, false));
}

TEST_F(SheetInputTest, DroppedStepsAreReadByValueWithinTheLimit)
{
    const std::vector<BYTE> send = StepBytes(CZuMSActionSend());
    CZuDragPayload step;
    step.hasAction = true;
    step.action = send.data();
    step.actionSize = send.size();
    bool examined = false;
    EXPECT_EQ(ZuDraggedStepKind(send.data(), send.size(), false, &examined), kZuCellSend);
    EXPECT_TRUE(examined);
    // Read with the counterpart when inverted; a Receive step with a long text near the limit.
    CZuMSActionReceive longReceive;
    longReceive.m_AuxText = CString(std::string(ZU_DRAG_STEP_LIMIT - 200, 'x').c_str());
    const std::vector<BYTE> received = StepBytes(longReceive);
    ASSERT_LE(received.size(), ZU_DRAG_STEP_LIMIT);
    EXPECT_EQ(ZuDraggedStepKind(received.data(), received.size(), false, nullptr), kZuCellReceive);
    EXPECT_EQ(
        ZuDraggedStepKind(StepBytes(CZuMSActionSleep()).data(), StepBytes(CZuMSActionSleep()).size(), false, nullptr),
        kZuCellTrigger);
    EXPECT_TRUE(in.CanDrop(step, false, CTID()));
    EXPECT_EQ(stencil.GetSelectedTool(), kZuCellSend);
    // A Send step onto a Receive block is refused.
    const CTID receive = Place(0, kZuCellReceive, 1400, 840);
    in.MouseMove({1410, 850}, {});
    EXPECT_FALSE(in.CanDrop(step, false, receive));
    // Larger than the limit: not read; the palette's tool decides (the selector: Receive).
    stencil.SelectTool(kZuCellSelector);
    std::vector<BYTE> big(ZU_DRAG_STEP_LIMIT + 1, 0);
    EXPECT_EQ(ZuDraggedStepKind(big.data(), big.size(), false, &examined), 0);
    EXPECT_FALSE(examined);
    step.action = big.data();
    step.actionSize = big.size();
    EXPECT_TRUE(in.CanDrop(step, false, CTID()));
    EXPECT_EQ(stencil.GetSelectedTool(), kZuCellReceive);
    // Damaged or cut bytes are refused, never a crash.
    for (size_t cut = 0; cut < send.size(); ++cut)
        EXPECT_EQ(ZuDraggedStepKind(send.data(), cut, false, nullptr), 0) << cut;
    std::vector<BYTE> bad = send;
    bad[bad.size() / 2] ^= 0xFF;
    (void)ZuDraggedStepKind(bad.data(), bad.size(), false, nullptr);
}
