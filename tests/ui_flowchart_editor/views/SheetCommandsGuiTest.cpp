// The sheet view's own commands on a display: the menus it and its tab strip pop up reach the
// view with their enable rules, and each change is one undo step.
#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/ViewSDL.h"
#include "ui/widgets/app/CommandIds.h"

#include "flowchart/edit/SheetEdit.h"
#include "ui/flowchart_editor/model/SheetList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>

namespace {

std::vector<std::string> g_complaints;

class CCommandsTestApp : public wxApp
{
};

class SheetCommandsGui : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (wxTheApp) return;
        ZuStartGuiTestToolkit(new CCommandsTestApp, "ui_flowchart_editor_tests");
    }

protected:
    void SetUp() override
    {
        ZuAddSheet(m_doc.m_SDL, "Two");
        CZuSDLCell* cell = m_doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
        cell->SetKind(kZuCellOperations);
        m_block = cell->m_TID;
        auto* pos = m_doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(m_block);
        pos->m_X = 140;
        pos->m_Y = 84;
        m_frame = new wxFrame(nullptr, wxID_ANY, "commands", wxPoint(40, 40), wxSize(900, 600));
        m_view = new CZuViewSDL();
        ASSERT_TRUE(m_view->Create(m_frame, &m_doc));
        m_sheet = m_view->GetSheetView();
        m_frame->Show();
        ZuSettleGuiEvents(100);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        ZuSettleGuiEvents(50);
    }
    // A menu command as a popup menu of the window sends it (under the toolkit's id for the
    // command); answers whether it was handled.
    bool Send(wxWindow& w, int id)
    {
        wxCommandEvent e(wxEVT_MENU, ZuToWxId(UINT(id)));
        e.SetEventObject(&w);
        return w.GetEventHandler()->ProcessEvent(e);
    }
    bool Enabled(wxWindow& w, int id)
    {
        wxUpdateUIEvent e(ZuToWxId(UINT(id)));
        e.SetEventObject(&w);
        w.GetEventHandler()->ProcessEvent(e);
        return e.GetEnabled();
    }

    CZuDocSDL m_doc;
    CTID m_block;
    wxFrame* m_frame = nullptr;
    CZuViewSDL* m_view = nullptr;
    CZuViewSDLSheet* m_sheet = nullptr;
};

} // namespace

TEST_F(SheetCommandsGui, ContextMenuCommandsReachTheViewWithTheirRules)
{
    EXPECT_FALSE(Enabled(*m_sheet, ZU_CMD_TOGGLE_BREAKPOINT));
    CZuSheetEditor(m_doc).AddToSelection(m_block);
    ASSERT_TRUE(Enabled(*m_sheet, ZU_CMD_TOGGLE_BREAKPOINT));
    ASSERT_TRUE(Send(*m_sheet, ZU_CMD_TOGGLE_BREAKPOINT));
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_block)->m_Breakpoint, 1);
    EXPECT_EQ(m_sheet->UndoList().Position(), 1);
    ASSERT_TRUE(Send(*m_sheet, ZU_CMD_REMOVE_BREAKPOINTS));
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_block)->m_Breakpoint, 0);
    EXPECT_EQ(m_sheet->UndoList().Position(), 2);
    // None left: nothing to do, no undo step.
    EXPECT_FALSE(Enabled(*m_sheet, ZU_CMD_REMOVE_BREAKPOINTS));
    Send(*m_sheet, ZU_CMD_REMOVE_BREAKPOINTS);
    EXPECT_EQ(m_sheet->UndoList().Position(), 2);
    ASSERT_TRUE(Send(*m_sheet, ZU_CMD_DELETE));
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_block), nullptr);
    EXPECT_EQ(m_sheet->UndoList().Position(), 3);
    m_sheet->OnUndo();
    EXPECT_NE(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_block), nullptr);
}

// The popup menus are built without a complaint of the toolkit (whose item ids end below the
// commands' numbers), and each item sends its command to the view.
TEST_F(SheetCommandsGui, PopupMenusCarryEveryCommandToTheView)
{
    const wxAssertHandler_t old =
        wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
            g_complaints.push_back((cond + ": " + msg).ToStdString());
        });
    g_complaints.clear();
    std::vector<CZuMenuItem> items = ZuSheetContextMenu(1, kZuCellOperations, false);
    for (const CZuMenuItem& item : ZuSheetTabMenu())
        items.push_back(item);
    std::unique_ptr<wxMenu> menu = ZuMakeSheetMenu(items);
    wxSetAssertHandler(old);
    EXPECT_TRUE(g_complaints.empty()) << (g_complaints.empty() ? "" : g_complaints[0]);
    size_t commands = 0;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        ++commands;
        const UINT id = ZuFromWxId(item->GetId());
        wxWindow& target = id >= ZU_ID_SHEET_ADD && id <= ZU_ID_SHEET_MOVE_RIGHT
                               ? static_cast<wxWindow&>(*m_view->GetTabControl())
                               : static_cast<wxWindow&>(*m_sheet);
        wxUpdateUIEvent e(item->GetId());
        e.SetEventObject(&target);
        EXPECT_TRUE(target.GetEventHandler()->ProcessEvent(e)) << id;
    }
    EXPECT_EQ(commands, 11u);
    // The breakpoint item of the context menu toggles the selected block's breakpoint.
    m_doc.m_Selection.Add(m_block);
    wxCommandEvent e(wxEVT_MENU, ZuToWxId(ZU_ID_BREAKPOINT));
    e.SetEventObject(m_sheet);
    ASSERT_TRUE(m_sheet->GetEventHandler()->ProcessEvent(e));
    EXPECT_EQ(m_doc.m_SDL.m_Nodes.m_Cells.Find(m_block)->m_Breakpoint, 1);
}

TEST_F(SheetCommandsGui, TabMenuMovesSheetsWithinBounds)
{
    wxNotebook& tabs = *m_view->GetTabControl();
    EXPECT_FALSE(Enabled(tabs, ZU_CMD_MOVE_SHEET_LEFT));
    EXPECT_TRUE(Enabled(tabs, ZU_CMD_MOVE_SHEET_RIGHT));
    EXPECT_TRUE(Enabled(tabs, ZU_CMD_DELETE_SHEET));
    ASSERT_TRUE(Send(tabs, ZU_CMD_MOVE_SHEET_RIGHT));
    EXPECT_STREQ(m_doc.m_SDL.m_Sheets[1].m_Name, "Main");
    EXPECT_EQ(m_sheet->GetCurrentSheetIndex(), 1);
    EXPECT_EQ(m_view->GetTabControl()->GetPageText(1), "S2: Main");
    EXPECT_EQ(m_sheet->UndoList().Position(), 1);
    EXPECT_FALSE(Enabled(tabs, ZU_CMD_MOVE_SHEET_RIGHT));
    EXPECT_TRUE(Enabled(tabs, ZU_CMD_MOVE_SHEET_LEFT));
}

TEST_F(SheetCommandsGui, AnAmpersandInASheetNameShowsOnceOnItsTab)
{
    // A renamed sheet's tab and a new one alike: the tab text doubles "&", the tab shows one.
    m_doc.m_SDL.m_Sheets[1].m_Name = "Two & Three";
    ZuAddSheet(m_doc.m_SDL, "A&B");
    m_sheet->RebuildSheetTabs();
    ZuSettleGuiEvents(50);
    ASSERT_EQ(m_view->GetTabCount(), 3);
    EXPECT_EQ(m_view->GetTabText(1), "S2: Two & Three");
    EXPECT_EQ(m_view->GetTabText(2), "S3: A&B");
    // Again, now that every tab exists.
    m_doc.m_SDL.m_Sheets[2].m_Name = "&&";
    m_sheet->RebuildSheetTabs();
    EXPECT_EQ(m_view->GetTabText(1), "S2: Two & Three");
    EXPECT_EQ(m_view->GetTabText(2), "S3: &&");
}
