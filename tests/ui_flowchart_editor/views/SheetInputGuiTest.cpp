#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/flowchart_editor/SDLStencil.h"
#include "ui/flowchart_editor/ViewSDL.h"

#include "flowchart/edit/FragmentClip.h"
#include "flowchart/sequence/SequenceArchive.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

class CInputTestApp : public wxApp
{
};

// The real sheet view in a frame: drops reach the insertion with the bytes by value, a refused
// drop inserts nothing, ShowCell selects the block at its coordinates, and the palette bar
// follows the drop's choice of tool.
class SheetInputGui : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (wxTheApp) return;
        ZuStartGuiTestToolkit(new CInputTestApp, "ui_flowchart_editor_tests");
    }

protected:
    void SetUp() override
    {
        CZuSDLCell* cell = m_doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kZuCellState);
        auto* pos = m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
        pos->m_X = 140;
        pos->m_Y = 84;
        m_state = cell->m_TID;
        m_frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(40, 40), wxSize(900, 600));
        m_palette = new CZuSDLStencil(m_frame);
        m_view = new CZuViewSDL();
        ASSERT_TRUE(m_view->Create(m_frame, &m_doc));
        m_sheet = m_view->GetSheetView();
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        m_palette->SetMinSize(wxSize(140, 500));
        sizer->Add(m_palette, 0, wxEXPAND);
        sizer->Add(m_view, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_frame->Layout();
        // The window manager maps and sizes the frame when it gets to it: the sheet is laid out
        // (and centred) for the size it ends with, before any point is turned into a screen one.
        // A loaded machine may take most of a minute for that.
        wxSize last(-1, -1);
        const auto sized = [&] {
            ZuSettleGuiEvents(50);
            const wxSize now = m_sheet->GetClientSize();
            const bool steady = m_frame->IsShownOnScreen() && now.x > 1 && now.y > 1 && now == last;
            last = now;
            return steady;
        };
        ASSERT_TRUE(ZuSettleGuiUntil(sized))
            << "the sheet view's size did not settle within a minute: last " << last.x << "x" << last.y
            << ", frame shown on screen " << m_frame->IsShownOnScreen();
        m_sheet->UpdateLayout();
        ZuSettleGuiEvents(50);
    }
    void TearDown() override
    {
        ZuGetStencil().SelectTool(kZuCellSelector);
        m_frame->Destroy();
        ZuSettleGuiEvents(50);
    }

    CZuDocSDL m_doc;
    CTID m_state;
    wxFrame* m_frame = nullptr;
    CZuSDLStencil* m_palette = nullptr;
    CZuViewSDL* m_view = nullptr;
    CZuViewSDLSheet* m_sheet = nullptr;
};

} // namespace

TEST_F(SheetInputGui, DroppedFragmentReachesTheInsertionByValue)
{
    CZuSDLFragment fragment;
    CZuSDLCell* cell = fragment.m_SDL.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kZuCellNote);
    fragment.m_Picked.Add(cell->m_TID);
    CZuDroppedData data;
    ASSERT_TRUE(ZuWriteFragmentData(fragment, data.fragment));
    int inserted = 0;
    size_t picked = 0;
    m_sheet->m_insertData = [&](const CZuDroppedData& d, bool inverted) {
        ++inserted;
        EXPECT_FALSE(inverted);
        picked = ZuReadFragmentData(d.fragment.data(), d.fragment.size())->m_Picked.GetSize();
        return true;
    };
    const int steps = m_sheet->UndoList().Count();
    EXPECT_TRUE(m_sheet->HandleDrop(data));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(picked, 1u);
    EXPECT_EQ(m_sheet->UndoList().Count(), steps + 1);
    // Damaged step bytes are refused before the insertion.
    CZuDroppedData bad;
    bad.action = {0xFF, 0xFF, 0x01};
    EXPECT_FALSE(m_sheet->HandleDrop(bad));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(m_sheet->UndoList().Count(), steps + 1);
}

TEST_F(SheetInputGui, DragOverFollowsThePaletteAndShowCellSelects)
{
    CZuDragPayload step;
    step.hasAction = true; // no bytes before the drop: the palette's tool decides
    EXPECT_FALSE(m_sheet->HandleDragOver(step, {600, 400}, true));
    EXPECT_TRUE(m_sheet->HandleDragOver(step, {600, 400}, false));
    EXPECT_EQ(m_palette->GetSelectedTool(), kZuCellReceive);
    EXPECT_TRUE(m_sheet->ShowCell(CZuSDLCellCoords(0, 1, 1)));
    ASSERT_EQ(m_doc.m_Selection.GetSize(), 1);
    EXPECT_EQ(m_doc.m_Selection[0], m_state);
    EXPECT_FALSE(m_sheet->ShowCell(CZuSDLCellCoords(0, 50, 50)));
    EXPECT_EQ(m_doc.m_Selection.GetSize(), 0);
}

TEST_F(SheetInputGui, ARealClickChoosesTheToolAndAPressPlacesTheBlock)
{
    wxUIActionSimulator sim;
    const CZuStencilCell& stop = m_palette->Model().Cell(15);
    ASSERT_EQ(stop.type, kZuCellStopProc);
    sim.MouseMove(m_palette->ClientToScreen(wxPoint(stop.x * 100 / 256, stop.y * 100 / 256)));
    ZuSettleGuiEvents(50);
    sim.MouseClick();
    // A loaded machine delivers the click late: wait for it rather than for a fixed time.
    for (int i = 0; i < 60 && m_palette->GetSelectedTool() != kZuCellStopProc; ++i)
        ZuSettleGuiEvents(50);
    ASSERT_EQ(m_palette->GetSelectedTool(), kZuCellStopProc);
    const ZuIPoint at = m_sheet->LogicalToDevice({700, 420});
    sim.MouseMove(m_sheet->ClientToScreen(wxPoint(at.x + 5, at.y + 5)));
    ZuSettleGuiEvents(50);
    // The press on the sheet goes to the view's own handler: under the test display a pressed
    // button after the palette's click is now and then delivered to no window at all (the real
    // presses on sheets are the editing checks' xdotool runs).
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent press(type);
        press.SetPosition(wxPoint(at.x + 5, at.y + 5));
        press.SetLeftDown(type == wxEVT_LEFT_DOWN);
        press.SetEventObject(m_sheet);
        m_sheet->GetEventHandler()->ProcessEvent(press);
    }
    ZuSettleGuiEvents(50);
    const CZuSDLSheet& s = m_doc.m_SDL.m_Sheets[0];
    ASSERT_EQ(s.m_CellsOnSheet.GetSize(), 2);
    EXPECT_EQ(s.m_CellsOnSheet[1]->m_X, 700);
    EXPECT_EQ(s.m_CellsOnSheet[1]->m_Y, 420);
    EXPECT_EQ(m_palette->GetSelectedTool(), kZuCellSelector);
}
