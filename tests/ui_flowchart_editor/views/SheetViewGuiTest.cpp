#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/flowchart_editor/ViewSDL.h"

#include "ui/flowchart_editor/model/SheetList.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/region.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class CSheetTestApp : public wxApp
{
};

void Settle(int ms = 100)
{
    ZuSettleGuiEvents(ms);
}

// The sheet view as its paint handler draws it, pixel by pixel.
wxImage Painted(CZuViewSDLSheet& view)
{
    const wxSize size = view.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        view.DrawView(dc);
    }
    return bitmap.ConvertToImage();
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

void Wheel(CZuViewSDLSheet& view, int rotation, bool horizontal = false)
{
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.m_linesPerAction = 3;
    e.m_wheelAxis = horizontal ? wxMOUSE_WHEEL_HORIZONTAL : wxMOUSE_WHEEL_VERTICAL;
    e.SetPosition(wxPoint(200, 200));
    e.SetEventObject(&view);
    view.GetEventHandler()->ProcessEvent(e);
}

void Mouse(CZuViewSDLSheet& view, wxEventType type, ZuIPoint at, bool left)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(at.x, at.y));
    e.m_leftDown = left;
    e.SetEventObject(&view);
    view.GetEventHandler()->ProcessEvent(e);
}

// Whether the rectangles together cover r, and whether any of them is the whole client.
bool Covered(const std::vector<wxRect>& rects, const wxRect& r)
{
    wxRegion region;
    for (const wxRect& d : rects)
        region.Union(d);
    region.Intersect(r);
    wxRegion whole(r);
    whole.Subtract(region);
    return whole.IsEmpty();
}

CTID Place(CZuSDL& model, int32_t sheet, int32_t x, int32_t y)
{
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kZuCellOperations);
    auto* pos = model.m_Sheets[sheet].m_CellsOnSheet.AddNew(cell->m_TID);
    pos->m_X = x;
    pos->m_Y = y;
    return cell->m_TID;
}

// A document of three sheets ("A&B", "Two", "Three"), the last with a block far down right.
class SheetViewGui : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (wxTheApp) return;
        ZuStartGuiTestToolkit(new CSheetTestApp, "ui_flowchart_editor_tests");
    }

protected:
    void SetUp() override
    {
        m_doc.m_SDL.m_Sheets[0].m_Name = "A&B";
        ZuAddSheet(m_doc.m_SDL, "Two");
        ZuAddSheet(m_doc.m_SDL, "Three");
        Place(m_doc.m_SDL, 0, 140, 84);
        m_far = Place(m_doc.m_SDL, 2, 6300, 3780);
        m_frame = new wxFrame(nullptr, wxID_ANY, "sheets", wxPoint(40, 40), wxSize(900, 600));
        m_view = new CZuViewSDL();
        ASSERT_TRUE(m_view->Create(m_frame, &m_doc));
        m_sheet = m_view->GetSheetView();
        m_sheet->m_reportError = [this](const CString& m) { m_errors += m; };
        m_frame->Show();
        // The checks read the view's size: wait until the toolkit has laid the frame out (the tab
        // view filling the frame's client area, the sheet more than the 1x1 of an unsized window).
        const auto laidOut = [this] {
            const wxSize sheet = m_sheet->GetClientSize();
            return m_frame->IsShownOnScreen() && m_view->GetSize() == m_frame->GetClientSize() && sheet.x > 1 &&
                   sheet.y > 1;
        };
        ASSERT_TRUE(ZuSettleGuiUntil(laidOut))
            << "the frame was not laid out within a minute: frame client " << m_frame->GetClientSize().x << "x"
            << m_frame->GetClientSize().y << ", tab view " << m_view->GetSize().x << "x" << m_view->GetSize().y
            << ", sheet client " << m_sheet->GetClientSize().x << "x" << m_sheet->GetClientSize().y;
        Settle();
        m_sheet->UpdateLayout();
    }
    void TearDown() override
    {
        m_frame->Destroy();
        Settle(50);
    }

    CZuDocSDL m_doc;
    CTID m_far;
    wxFrame* m_frame = nullptr;
    CZuViewSDL* m_view = nullptr;
    CZuViewSDLSheet* m_sheet = nullptr;
    CString m_errors;
};

} // namespace

TEST_F(SheetViewGui, TabsNameTheSheetsAndTheFirstUpdateTakesTheFirstSnapshot)
{
    ASSERT_EQ(m_view->GetTabCount(), 3);
    // The item text doubles the "&"; the strip shows it once.
    EXPECT_EQ(m_view->GetTabControl()->GetPageText(0), "S1: A&B");
    EXPECT_EQ(m_view->GetTabControl()->GetPageText(2), "S3: Three");
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 0);
    EXPECT_EQ(m_sheet->UndoList().Count(), 1);
    EXPECT_EQ(m_sheet->UndoList().Position(), 0);
}

TEST_F(SheetViewGui, ShowCellOnSheetSwitchesTabsAndScrollsThePointIntoView)
{
    ASSERT_TRUE(m_sheet->ShowCellOnSheet(m_far));
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 2);
    const CZuSheetGeometry& g = m_sheet->Geometry();
    const ZuIPoint p = m_sheet->LogicalToDevice({6300, 3780});
    EXPECT_GE(p.x, 0);
    EXPECT_LT(p.x, g.clientW);
    EXPECT_GE(p.y, 0);
    EXPECT_LT(p.y, g.clientH);
    EXPECT_GT(g.scrollX, 0);
    // A point already in view does not scroll.
    const int32_t sx = g.scrollX, sy = g.scrollY;
    m_sheet->EnsureVisible({6300, 3780});
    EXPECT_EQ(m_sheet->Geometry().scrollX, sx);
    EXPECT_EQ(m_sheet->Geometry().scrollY, sy);
    EXPECT_FALSE(m_sheet->ShowCellOnSheet(CTID()));
}

TEST_F(SheetViewGui, DeletingTheLastSelectedSheetKeepsTheIndexClampedAndUndoBringsItBack)
{
    m_sheet->SelectSheet(2);
    m_sheet->OnDeleteSheet();
    EXPECT_EQ(m_view->GetTabCount(), 2);
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 1);
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_far), nullptr);
    EXPECT_TRUE(m_doc.IsModified());
    m_sheet->OnUndo();
    EXPECT_EQ(m_view->GetTabCount(), 3);
    EXPECT_NE(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_far), nullptr);
    // The tab shown right after the deletion.
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 1);
    // Back at the clean snapshot the document is not modified.
    EXPECT_FALSE(m_doc.IsModified());
    m_sheet->OnRedo();
    EXPECT_EQ(m_view->GetTabCount(), 2);
    EXPECT_TRUE(m_errors.IsEmpty());
}

// Undo and redo of a move show the restored model where the view was: the view stays in its
// page with its size and scroll position, and its pixels are those of the sheet before the move
// (undo) and after it (redo).
TEST_F(SheetViewGui, UndoAndRedoOfAMovePaintTheRestoredSheetInPlace)
{
    CZuSDLCellOnSheet& pos = *m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet[0];
    m_doc.m_Selection.Add(pos.m_TID);
    Settle();
    const wxSize client = m_sheet->GetClientSize();
    const wxImage before = Painted(*m_sheet);
    pos.m_X += 4 * 70;
    m_sheet->RecordUndoStep(-1);
    Settle();
    const wxImage moved = Painted(*m_sheet);
    ASSERT_FALSE(SamePixels(before, moved));
    for (int round = 0; round < 2; ++round) {
        m_sheet->OnUndo();
        EXPECT_TRUE(m_sheet->IsShownOnScreen());
        EXPECT_EQ(m_sheet->GetClientSize(), client);
        EXPECT_EQ(m_sheet->Geometry().scrollX, 0);
        EXPECT_EQ(m_sheet->Geometry().scrollY, 0);
        Settle();
        EXPECT_TRUE(SamePixels(Painted(*m_sheet), before)) << "round " << round;
        m_sheet->OnRedo();
        EXPECT_TRUE(m_sheet->IsShownOnScreen());
        EXPECT_EQ(m_sheet->Geometry().scrollX, 0);
        Settle();
        EXPECT_TRUE(SamePixels(Painted(*m_sheet), moved)) << "round " << round;
    }
}

TEST_F(SheetViewGui, AddNewSheetAsksForTheNameAndSelectsTheNewTab)
{
    CString asked;
    m_sheet->m_askSheetName = [&](const CString& title, CString& name) {
        asked = title;
        name = "  Init ";
        return true;
    };
    m_sheet->OnAddNewSheet();
    EXPECT_STREQ(asked, "Enter sheet S4 name");
    EXPECT_EQ(m_view->GetTabControl()->GetPageText(3), "S4: Init");
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 3);
    EXPECT_EQ(m_sheet->UndoList().Count(), 2);
    // Cancel changes nothing.
    m_sheet->m_askSheetName = [](const CString&, CString&) { return false; };
    m_sheet->OnAddNewSheet();
    EXPECT_EQ(m_view->GetTabCount(), 4);
    EXPECT_EQ(m_sheet->UndoList().Count(), 2);
}

// A hover, a click that selects and a move of a block by the mouse repaint the blocks they touch
// and nothing else; so do the move's drop and its undo step.
TEST_F(SheetViewGui, HoverSelectionAndMoveRepaintOnlyTheBlocksTheyTouch)
{
    const CTID a = m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet[0]->m_TID;
    const CTID b = Place(m_doc.m_SDL, 0, 560, 336);
    (void)a;
    Settle();
    const wxSize client = m_sheet->GetClientSize();
    // A block's box as far as the window shows it.
    const auto box = [&](int32_t x, int32_t y) {
        const ZuIRect d = m_sheet->LogicalToDeviceRect({x - 70, y - 42, x + 70, y + 42});
        return wxRect(wxPoint(d.left, d.top), wxPoint(d.right - 1, d.bottom - 1)).Intersect(wxRect(client));
    };
    const auto none = [&](const std::vector<wxRect>& log) {
        int64_t area = 0;
        for (const wxRect& r : log) {
            if (r.GetSize() == client) return false;
            area += int64_t(r.width) * r.height;
        }
        return area < int64_t(client.x) * client.y / 4;
    };
    std::vector<wxRect> log;
    m_sheet->m_refreshLog = &log;
    Mouse(*m_sheet, wxEVT_MOTION, m_sheet->LogicalToDevice({140, 84}), false);
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(Covered(log, box(140, 84))) << "the hovered block";
    EXPECT_TRUE(none(log));
    log.clear();
    Mouse(*m_sheet, wxEVT_MOTION, m_sheet->LogicalToDevice({560, 336}), false);
    EXPECT_TRUE(Covered(log, box(140, 84))) << "the block left";
    EXPECT_TRUE(Covered(log, box(560, 336))) << "the block entered";
    EXPECT_TRUE(none(log));
    log.clear();
    Mouse(*m_sheet, wxEVT_LEFT_DOWN, m_sheet->LogicalToDevice({560, 336}), true);
    Mouse(*m_sheet, wxEVT_LEFT_UP, m_sheet->LogicalToDevice({560, 336}), false);
    EXPECT_EQ(m_doc.m_Selection.Find(b), 0);
    EXPECT_TRUE(Covered(log, box(560, 336))) << "the block selected";
    EXPECT_TRUE(none(log));
    log.clear();
    const int32_t steps = m_sheet->UndoList().Count();
    Mouse(*m_sheet, wxEVT_LEFT_DOWN, m_sheet->LogicalToDevice({560, 336}), true);
    Mouse(*m_sheet, wxEVT_MOTION, m_sheet->LogicalToDevice({630, 336}), true);
    Mouse(*m_sheet, wxEVT_MOTION, m_sheet->LogicalToDevice({700, 336}), true);
    Mouse(*m_sheet, wxEVT_LEFT_UP, m_sheet->LogicalToDevice({700, 336}), false);
    EXPECT_EQ(m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet.GetByTID(b)->m_X, 700);
    EXPECT_EQ(m_sheet->UndoList().Count(), steps + 1);
    EXPECT_TRUE(Covered(log, box(560, 336))) << "where the block was";
    EXPECT_TRUE(Covered(log, box(700, 336))) << "where it went";
    EXPECT_FALSE(Covered(log, box(140, 84))) << "a block the move did not touch";
    for (const wxRect& r : log)
        EXPECT_NE(r.GetSize(), client);
    m_sheet->m_refreshLog = nullptr;
    Settle();
}

// A notch of the wheel scrolls three rows of the grid (a horizontal wheel three columns) at the
// zoom, and stops at the ends of the sheet.
TEST_F(SheetViewGui, AWheelNotchScrollsThreeGridRows)
{
    const CZuSheetGeometry& g = m_sheet->Geometry();
    struct Step
    {
        int rotation;
        bool horizontal;
        int32_t x, y;
    } steps[] = {{-120, false, 0, 126}, {-120, false, 0, 252}, {120, false, 0, 126},
                 {120, true, 210, 126}, {-120, true, 0, 126},  {240, false, 0, 0}};
    for (const Step& s : steps) {
        Wheel(*m_sheet, s.rotation, s.horizontal);
        EXPECT_EQ(g.scrollX, s.x) << s.rotation << (s.horizontal ? " across" : "");
        EXPECT_EQ(g.scrollY, s.y) << s.rotation << (s.horizontal ? " across" : "");
    }
    // Twice the zoom, twice the pixels.
    for (int i = 0; i < 4; ++i)
        m_sheet->Zoom(nullptr, true, 0.2);
    ASSERT_EQ(m_sheet->GetZoom(), 529);
    Wheel(*m_sheet, -120);
    EXPECT_EQ(g.scrollY, 3 * 42 * 529 / 256);
    // The last notches stop at the bottom.
    for (int i = 0; i < 200; ++i)
        Wheel(*m_sheet, -120);
    EXPECT_EQ(g.scrollY, g.ScrollLimit().y);
    Settle();
}

TEST_F(SheetViewGui, ZoomKeepsItsLimitsAndCentresASmallSheet)
{
    m_sheet->ZoomNormal();
    for (int i = 0; i < 12; ++i)
        m_sheet->Zoom(nullptr, false, 0.2);
    EXPECT_EQ(m_sheet->GetZoom(), 64);
    // The origin centres the sheet (7433 x 4325 units with its margins) on an axis where it is
    // smaller than the window.
    const CZuSheetGeometry& g = m_sheet->Geometry();
    const int32_t lw = g.clientW * 256 / 64, lh = g.clientH * 256 / 64;
    EXPECT_EQ(g.originX, 7350 + 83 < lw ? (lw - 7433) / 2 : 0);
    EXPECT_EQ(g.originY, 4242 + 83 < lh ? (lh - 4325) / 2 : 0);
    for (int i = 0; i < 20; ++i)
        m_sheet->Zoom(nullptr, true, 0.2);
    EXPECT_EQ(m_sheet->GetZoom(), 1024);
    EXPECT_EQ(m_sheet->Geometry().originX, 0);
    m_sheet->ZoomNormal();
    EXPECT_EQ(m_sheet->GetZoom(), 256);
}
