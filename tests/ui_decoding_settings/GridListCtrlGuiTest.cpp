// The grid list in a real window on the test display: clicks, keys and the label-edit
// notifications as the owner receives them, with events from the X test extension.
#include "decoding_settings/portmap/DefaultPorts.h"
#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/decoding_settings/DecodingIPPortMap.h"
#include "ui/decoding_settings/FilterSheet.h"
#include "ui/decoding_settings/GridListCtrl.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class CGridTestApp : public wxApp
{
};

void Settle(int ms = 150)
{
    ZuSettleGuiEvents(ms);
}

// Four columns of which 0 to 2 are read-only, three rows; the owner opens the editor and records
// the edits it is told about.
class GridListCtrlGui : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (wxTheApp) return;
        ZuStartGuiTestToolkit(new CGridTestApp, "ui_decoding_settings_tests");
    }

protected:
    void Make(uint16_t flags, std::vector<int> readOnly = {0, 1, 2})
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(50, 50), wxSize(600, 300));
        m_grid = new CGridListCtrl(m_frame, 2185, wxPoint(0, 0), wxSize(600, 300));
        m_grid->SetupGrid(CGridListCtrl::kExFullRowSelect, flags, " <- Click to edit");
        for (int c = 0; c < 4; ++c)
            m_grid->InsertColumn(c, CString("C") + char('0' + c), wxALIGN_LEFT, 120);
        for (int c : readOnly)
            m_grid->SetColumnReadOnly(c, true);
        for (int r = 0; r < 3; ++r) {
            m_grid->InsertItem(r, "row");
            for (int c = 1; c < 4; ++c)
                m_grid->SetItemText(r, c, CString("v") + char('0' + r) + char('0' + c));
        }
        m_grid->Bind(ZU_EVT_GRID_BEGINLABELEDIT, [this](CGridListEvent& e) {
            m_begins.push_back({e.m_nRow, e.m_nColumn});
            m_grid->OnBeginLabelEdit(e);
        });
        m_grid->Bind(ZU_EVT_GRID_ENDLABELEDIT, [this](CGridListEvent& e) {
            m_grid->CloseEditor();
            m_ends.push_back(e.m_text);
        });
        m_frame->Show();
        m_frame->Raise();
        Settle(400);
        m_grid->GetGridWindow()->SetFocus();
        Settle();
    }

    void TearDown() override
    {
        if (m_frame) m_frame->Destroy();
        Settle(50);
    }

    void ClickCell(int row, int column)
    {
        const wxRect r = m_grid->CellToRect(row, column);
        const wxPoint p = m_grid->GetGridWindow()->ClientToScreen(
            m_grid->CalcScrolledPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
        m_sim.MouseMove(p);
        Settle(50);
        m_sim.MouseClick();
        Settle();
    }

    void Key(int key)
    {
        m_sim.Char(key);
        Settle();
    }

    wxFrame* m_frame = nullptr;
    CGridListCtrl* m_grid = nullptr;
    wxUIActionSimulator m_sim;
    std::vector<std::pair<int, int>> m_begins;
    std::vector<std::optional<CString>> m_ends;
};

TEST_F(GridListCtrlGui, FirstClickEditsAnEditableCell)
{
    Make(kZuGridEditOnFirstClick | kZuGridSkipReadOnly);
    ClickCell(1, 3);
    ASSERT_EQ(m_begins.size(), 1u);
    EXPECT_EQ(m_begins[0], std::make_pair(1, 3));
    ASSERT_NE(m_grid->GetEditor(), nullptr);
    EXPECT_EQ(m_grid->GetEditor()->GetId(), CInPlaceEdit2::kId);
    EXPECT_EQ(m_grid->GetEditor()->GetValue(), "v13");
    // Escape: the owner hears of the end without a text; the grid has the focus again.
    Key(WXK_ESCAPE);
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_FALSE(m_ends[0].has_value());
    EXPECT_EQ(m_grid->GetEditor(), nullptr);
    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == m_grid || focus->GetParent() == m_grid);
}

TEST_F(GridListCtrlGui, ClickingElsewhereEndsTheEditWithItsText)
{
    Make(kZuGridEditOnFirstClick | kZuGridSkipReadOnly);
    ClickCell(0, 3);
    ASSERT_NE(m_grid->GetEditor(), nullptr);
    Key('7'); // replaces the selected text
    ClickCell(2, 1);
    ASSERT_EQ(m_ends.size(), 1u);
    ASSERT_TRUE(m_ends[0].has_value());
    EXPECT_EQ(*m_ends[0], CString("7"));
    // The read-only cell: its row is focused, the current column stays, no editor.
    EXPECT_EQ(m_grid->GetFocusedItem(), 2);
    EXPECT_TRUE(m_grid->IsItemSelected(2));
    EXPECT_FALSE(m_grid->IsItemSelected(0));
    EXPECT_EQ(m_grid->GetCurrentColumn(), 3);
    EXPECT_EQ(m_grid->GetEditor(), nullptr);
    EXPECT_EQ(m_begins.size(), 1u);
}

TEST_F(GridListCtrlGui, WithoutTheFlagASecondClickEdits)
{
    Make(kZuGridSkipReadOnly);
    m_grid->SelectRow(0);
    Settle();
    ClickCell(1, 3); // focuses row 1 only
    EXPECT_EQ(m_grid->GetFocusedItem(), 1);
    EXPECT_TRUE(m_begins.empty());
    ClickCell(1, 3);
    ASSERT_EQ(m_begins.size(), 1u);
    EXPECT_NE(m_grid->GetEditor(), nullptr);
    Key(WXK_RETURN);
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_EQ(m_ends[0], std::optional<CString>("v13"));
}

TEST_F(GridListCtrlGui, ArrowKeysAndF2)
{
    struct Case
    {
        uint16_t flags;
        std::vector<int> keys;
        int column;
    } cases[] = {
        {kZuGridSkipReadOnly, {WXK_RIGHT}, 3},            // from 0 over 1 and 2
        {kZuGridSkipReadOnly, {WXK_RIGHT, WXK_RIGHT}, 3}, // at the last column: nothing
        {kZuGridSkipReadOnly, {WXK_RIGHT, WXK_LEFT}, 0},  // back over the read-only ones
        {0, {WXK_RIGHT}, 1},                              // without the flag: the next one
        {0, {WXK_LEFT}, 0},                               // at column 0: nothing
    };
    for (const Case& c : cases) {
        Make(c.flags, {1, 2});
        m_grid->SelectRow(0); // makes column 0, the first editable, current
        Settle();
        ASSERT_EQ(m_grid->GetCurrentColumn(), 0);
        for (int k : c.keys)
            Key(k);
        EXPECT_EQ(m_grid->GetCurrentColumn(), c.column) << c.flags << " " << c.keys.size();
        TearDown();
        m_frame = nullptr;
    }
    // F2 edits the current cell of the focused row, not a read-only one.
    Make(kZuGridSkipReadOnly, {1, 2});
    m_grid->SelectRow(1);
    Settle();
    Key(WXK_RIGHT);
    Key(WXK_F2);
    ASSERT_EQ(m_begins.size(), 1u);
    EXPECT_EQ(m_begins[0], std::make_pair(1, 3));
}

TEST_F(GridListCtrlGui, WheelEndsTheEditAndKeysMoveTheSelection)
{
    Make(kZuGridEditOnFirstClick | kZuGridSkipReadOnly);
    ClickCell(0, 3);
    ASSERT_NE(m_grid->GetEditor(), nullptr);
    Key('9');
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(m_grid->GetGridWindow());
    m_grid->GetGridWindow()->GetEventHandler()->ProcessEvent(wheel);
    Settle();
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_EQ(m_ends[0], std::optional<CString>("9"));
    EXPECT_EQ(m_grid->GetEditor(), nullptr);
    // Down moves the focus and the selection with it; the current column stays.
    Key(WXK_DOWN);
    EXPECT_EQ(m_grid->GetFocusedItem(), 1);
    EXPECT_EQ(m_grid->GetSelectedItems(), std::vector<int>{1});
    EXPECT_EQ(m_grid->GetCurrentColumn(), 3);
}

TEST_F(GridListCtrlGui, NarrowColumnHasNoEditorRectangle)
{
    Make(kZuGridEditOnFirstClick | kZuGridSkipReadOnly);
    wxRect rect;
    ASSERT_TRUE(m_grid->GetCellRect(0, 3, rect));
    EXPECT_EQ(rect.x, m_grid->CalcScrolledPosition(wxPoint(m_grid->CellToRect(0, 3).x, 0)).x + 1);
    m_grid->SetColSize(3, 4);
    EXPECT_FALSE(m_grid->GetCellRect(0, 3, rect));
    m_grid->SetColSize(3, 5);
    EXPECT_TRUE(m_grid->GetCellRect(0, 3, rect));
    EXPECT_FALSE(m_grid->GetCellRect(0, 9, rect));
}

TEST_F(GridListCtrlGui, RefusedCheckKeepsTheOldState)
{
    Make(kZuGridEditOnFirstClick | kZuGridSkipReadOnly);
    int changed = 0;
    m_grid->Bind(ZU_EVT_GRID_ITEMCHANGING, [](CGridListEvent& e) {
        if (e.m_nRow == 1 && e.m_bNewCheck) e.Veto();
    });
    m_grid->Bind(ZU_EVT_GRID_ITEMCHANGED, [&changed](CGridListEvent&) { ++changed; });
    EXPECT_TRUE(m_grid->SetCheck(0, true));
    EXPECT_FALSE(m_grid->SetCheck(1, true));
    EXPECT_TRUE(m_grid->GetCheck(0));
    EXPECT_FALSE(m_grid->GetCheck(1));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(m_grid->SetCheck(1, true, false)); // without notifications
    EXPECT_TRUE(m_grid->GetCheck(1));
    EXPECT_EQ(changed, 1);
}

} // namespace

namespace {

// A caller's page that counts its activations.
class CCountingPage : public CDecodingSettingsPage
{
public:
    using CDecodingSettingsPage::CDecodingSettingsPage;
    bool OnSetActive() override
    {
        ++m_nActivations;
        return true;
    }
    int m_nActivations = 0;
};

// Each column of the grid is at least as wide as its title and its widest text, and the columns
// together fill the cell area; the failures say which does not hold.
std::vector<std::string> ColumnsThatDoNotFit(CGridListCtrl& grid)
{
    std::vector<std::string> problems;
    wxClientDC dc(grid.GetGridWindow());
    dc.SetFont(grid.GetDefaultCellFont());
    int sum = 0;
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        int widest = dc.GetTextExtent(grid.GetColLabelValue(col)).x;
        for (int row = 0; row < grid.GetNumberRows(); ++row)
            widest = std::max(widest, dc.GetTextExtent(grid.GetCellValue(row, col)).x);
        sum += grid.GetColSize(col);
        if (grid.GetColSize(col) < widest)
            problems.push_back("column " + std::to_string(col) + " is " + std::to_string(grid.GetColSize(col)) +
                               " wide for " + std::to_string(widest));
    }
    const int client = grid.GetGridWindow()->GetClientSize().x;
    if (sum != client) problems.push_back("the columns take " + std::to_string(sum) + " of " + std::to_string(client));
    return problems;
}

TEST_F(GridListCtrlGui, PortMappingColumnsFitTheWidthTheListEndsWith)
{
    // The toolkit may tell the page's list interim widths while it lays the sheet out before the
    // last one: the columns fit the last, whatever came before, until the user sizes a column.
    CDecodingSettings settings;
    ZuResetPortMaps(settings.m_IPPortMaps, true);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(50, 50), wxSize(760, 420));
    auto* page = new CDecodingIPPortMap(frame);
    page->m_pPortMaps = &settings.m_IPPortMaps;
    page->SetSize(frame->GetClientSize());
    page->Layout();
    page->OnInitPage();
    CGridListCtrl& grid = page->GetGrid();
    ASSERT_GT(grid.GetNumberRows(), 0);
    frame->SetSize(260, 420);
    frame->Show();
    Settle(400);
    frame->SetSize(760, 420);
    Settle(400);
    EXPECT_EQ(ColumnsThatDoNotFit(grid), std::vector<std::string>());
    frame->SetSize(900, 420);
    Settle(400);
    EXPECT_EQ(ColumnsThatDoNotFit(grid), std::vector<std::string>());

    // A column the user sized keeps its width.
    grid.SetColSize(1, 150);
    wxGridSizeEvent sized(grid.GetId(), wxEVT_GRID_COL_SIZE, &grid, 1);
    grid.ProcessWindowEvent(sized);
    frame->SetSize(700, 420);
    Settle(400);
    EXPECT_EQ(grid.GetColSize(1), 150);
    frame->Destroy();
    Settle(50);
}

TEST_F(GridListCtrlGui, SheetPagesAndHelp)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    auto* first = new CCountingPage(owner, wxID_ANY);
    CDecodingSettings settings;
    unsigned help = 0;
    ZuSetFilterSheetHelpOpener([&help](unsigned context) { help = context; });
    {
        CFilterSheet sheet("Decoding Settings", settings, nullptr, first);
        EXPECT_EQ(sheet.GetTitle(), "Decoding Settings");
        EXPECT_EQ(sheet.m_nPagesBefore, 1);
        EXPECT_EQ(sheet.m_nPagesAfter, 2);
        ASSERT_NE(sheet.GetPortMapPage(), nullptr);
        EXPECT_EQ(sheet.GetPortMapPage()->m_pPortMaps, &settings.m_IPPortMaps);
        EXPECT_EQ(sheet.GetPortMapPage()->GetLabel(), "Port mapping");
        EXPECT_EQ(sheet.GetActivePage(), first);
        sheet.RefreshActivePage();
        EXPECT_EQ(first->m_nActivations, 1);
        sheet.OnHelp();
        EXPECT_EQ(help, kZuFilterSheetHelpContext);
    }
    ZuSetFilterSheetHelpOpener(nullptr);
    // The caller's page outlives the sheet, back with its owner.
    EXPECT_EQ(first->GetParent(), owner);
    owner->Destroy();
    Settle(50);
}

} // namespace
