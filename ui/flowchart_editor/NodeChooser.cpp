#include "ui/flowchart_editor/NodeChooser.h"

#include "ui/flowchart_editor/DialogOpened.h"
#include "ui/flowchart_editor/StateEditor.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace {

enum : int
{
    idGrid = 1013,
    idAdd = 1028,
    idEdit = 1511,
    idDelete = 1037,
    idFindBlocks = 1044,
    idDescriptionButton = 1045,
    idHint = 1095,
    idGroup = 1115,
    idHelp = 9,
};

std::function<void(CZuSDLNodeChooser&)>& OpenedObserver()
{
    static std::function<void(CZuSDLNodeChooser&)> observer;
    return observer;
}

// The radio column: the image of the chosen row ("1") and of the others ("0").
class CRadioRenderer : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        const wxSize s(14, 14);
        const wxRect box(rect.x + (rect.width - s.x) / 2, rect.y + (rect.height - s.y) / 2, s.x, s.y);
        const bool on = grid.GetCellValue(row, col) == "1";
        wxRendererNative::Get().DrawRadioBitmap(&grid, dc, box, on ? int(wxCONTROL_CHECKED) : 0);
    }
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(20, 18); }
    wxGridCellRenderer* Clone() const override { return new CRadioRenderer; }
};

void BuildTemplate(wxWindow* d, const char* group, const char* editText)
{
    new wxStaticText(d, idHint, "", wxPoint(8, 8), wxSize(430, 40));
    new wxStaticBox(d, idGroup, group, wxPoint(8, 52), wxSize(430, 286));
    new wxGrid(d, idGrid, wxPoint(16, 72), wxSize(414, 258), wxWANTS_CHARS | wxBORDER_SUNKEN);
    const struct
    {
        int id;
        const char* caption;
    } buttons[] = {{idAdd, "Add"}, {idEdit, editText}, {idDelete, "Delete"}, {idFindBlocks, "Find Blocks"}};
    int y = 72;
    for (const auto& b : buttons) {
        new wxButton(d, b.id, b.caption, wxPoint(448, y), wxSize(104, 26));
        y += 30;
    }
    (new wxButton(d, idDescriptionButton, "Description", wxPoint(448, y), wxSize(104, 26)))->Hide();
    (new wxButton(d, idHelp, "Help", wxPoint(8, 348), wxSize(84, 26)))->Hide();
    new wxButton(d, wxID_OK, "OK", wxPoint(376, 348), wxSize(84, 26));
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(468, 348), wxSize(84, 26));
}

UINT RegisterChooserTemplate(UINT id, EZuChooserKind kind)
{
    if (CDialogEx2::HasTemplate(id)) return id;
    const char* group = kind == EZuChooserKind::States       ? "States"
                        : kind == EZuChooserKind::Timers     ? "Timers"
                        : kind == EZuChooserKind::References ? "References"
                                                             : "Procedures";
    const char* edit = kind == EZuChooserKind::Timers ? "Edit" : "Edit...";
    CDialogEx2::RegisterTemplate(
        id, CDialogTemplate{"", wxSize(560, 382), true, [group, edit](wxWindow* d) { BuildTemplate(d, group, edit); }});
    return id;
}

} // namespace

void CZuSDLNodeChooser::SetOpenedObserver(std::function<void(CZuSDLNodeChooser&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuSDLNodeChooser::CZuSDLNodeChooser(UINT templateId, EZuChooserKind kind, bool choosing, bool readOnly,
                                     wxWindow* parent)
    : CResizableDialog(RegisterChooserTemplate(templateId, kind), parent), m_model(kind, choosing, readOnly)
{
}

CZuSDLStateChooser::CZuSDLStateChooser(bool choosing, bool readOnly, wxWindow* parent)
    : CZuSDLNodeChooser(478, EZuChooserKind::States, choosing, readOnly, parent)
{
}
CZuSDLTimerChooser::CZuSDLTimerChooser(bool choosing, bool readOnly, wxWindow* parent)
    : CZuSDLNodeChooser(474, EZuChooserKind::Timers, choosing, readOnly, parent)
{
}
CZuSDLRefChooser::CZuSDLRefChooser(bool choosing, bool readOnly, wxWindow* parent)
    : CZuSDLNodeChooser(502, EZuChooserKind::References, choosing, readOnly, parent)
{
}
CZuSDLProcStartChooser::CZuSDLProcStartChooser(bool readOnly, wxWindow* parent)
    : CZuSDLNodeChooser(506, EZuChooserKind::Procedures, false, readOnly, parent)
{
}

BOOL CZuSDLNodeChooser::OnInitDialog()
{
    m_pGrid = dynamic_cast<wxGrid*>(FindWindow(idGrid));
    AddAnchor(idGroup, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(idGrid, AnchorTopLeft, AnchorBottomRight);
    for (int id : {int(idAdd), int(idDelete), int(idFindBlocks), int(idEdit), int(idDescriptionButton)})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(wxID_OK, AnchorBottomRight);
    AddAnchor(wxID_CANCEL, AnchorBottomRight);
    CResizableDialog::OnInitDialog();

    const int cols = m_model.ColumnCount();
    m_pGrid->CreateGrid(0, cols, wxGrid::wxGridSelectRows);
    m_pGrid->SetRowLabelSize(0);
    m_pGrid->SetColLabelSize(22);
    m_pGrid->DisableDragRowSize();
    for (int c = 0; c < cols; ++c) {
        m_pGrid->SetColLabelValue(c, ZuWx(m_model.Header(c)));
        const int width = m_model.ColumnWidth(c);
        if (width == 0)
            m_pGrid->HideCol(c);
        else
            m_pGrid->SetColSize(c, width);
    }
    wxGridCellAttr* radio = new wxGridCellAttr;
    radio->SetRenderer(new CRadioRenderer);
    radio->SetReadOnly(true);
    m_pGrid->SetColAttr(0, radio);
    for (int c = 0; c < cols; ++c)
        if (m_model.IsComboColumn(c)) {
            wxArrayString items;
            for (const CString& s : m_model.ComboItems(c))
                items.Add(ZuWx(s));
            wxGridCellAttr* combo = new wxGridCellAttr;
            combo->SetEditor(new wxGridCellChoiceEditor(items));
            m_pGrid->SetColAttr(c, combo);
        }

    m_model.FillGrid();
    Refill();
    if (m_model.FocusedRow() >= 1) SelectRow(m_model.FocusedRow());
    SetTitle(ZuWx(m_model.Caption()));
    if (wxWindow* hint = FindWindow(idHint)) hint->SetLabel(ZuWx(m_model.Description()));
    if (m_model.IsListOnly()) {
        for (int id : {int(idAdd), int(idEdit), int(idDelete), int(wxID_OK)})
            if (wxWindow* w = FindWindow(id)) w->Hide();
        if (wxWindow* w = FindWindow(wxID_CANCEL)) w->SetLabel("Close");
    }

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, idAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, idEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, idDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindBlocks(); }, idFindBlocks);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDescription(); }, idDescriptionButton);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    m_pGrid->Bind(wxEVT_GRID_CELL_CHANGED, &CZuSDLNodeChooser::OnCellChanged, this);
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) { OnCellClick(e, false); });
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& e) { OnCellClick(e, true); });
    m_pGrid->Bind(wxEVT_GRID_SELECT_CELL, &CZuSDLNodeChooser::OnSelectCell, this);
    m_pGrid->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_DELETE && !m_pGrid->IsCellEditControlEnabled())
            OnDelete();
        else
            e.Skip();
    });

    // The shown columns fit their content (the radio column keeps its width); column 1 takes
    // what the others leave of the grid's width.
    int sum = 0;
    for (int c = 0; c < cols; ++c) {
        if (m_model.ColumnWidth(c) == 0) continue;
        if (c > 0) m_pGrid->AutoSizeColumn(c, false);
        sum += m_pGrid->GetColSize(c);
    }
    const int client = m_pGrid->GetClientSize().x;
    if (sum < client) m_pGrid->SetColSize(1, m_pGrid->GetColSize(1) + client - sum - 2);
    EnableSaveRestore(nullptr, nullptr);
    UpdateButtons();
    ZuNotifyWhenShown(*this, OpenedObserver());
    if (m_model.AddsAtStart()) {
        CallAfter([this] { OnAdd(); });
        return FALSE;
    }
    return TRUE;
}

void CZuSDLNodeChooser::Refill()
{
    m_filling = true;
    const int rows = m_model.RowCount() - 1;
    if (m_pGrid->GetNumberRows() > rows) m_pGrid->DeleteRows(rows, m_pGrid->GetNumberRows() - rows);
    if (m_pGrid->GetNumberRows() < rows) m_pGrid->AppendRows(rows - m_pGrid->GetNumberRows());
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour window = m_pGrid->GetDefaultCellBackgroundColour();
    for (int r = 0; r < rows; ++r) {
        const int32_t gridRow = r + 1;
        const CZuChooserRow* row = m_model.Row(gridRow);
        for (int c = 0; c < m_model.ColumnCount(); ++c) {
            m_pGrid->SetCellValue(r, c, c == 0 ? (row->radio ? "1" : "0") : ZuWx(m_model.CellText(gridRow, c)));
            m_pGrid->SetReadOnly(r, c, m_model.IsReadOnlyCell(gridRow, c));
            m_pGrid->SetCellTextColour(r, c, m_model.IsRed(gridRow) ? wxColour(255, 0, 0) : *wxBLACK);
            m_pGrid->SetCellBackgroundColour(r, c, row->greyed ? face : window);
        }
    }
    m_pGrid->ForceRefresh();
    m_filling = false;
}

void CZuSDLNodeChooser::SelectRow(int32_t gridRow)
{
    if (gridRow < 1 || gridRow >= m_model.RowCount()) return;
    m_model.SetFocusedRow(gridRow);
    m_filling = true;
    m_pGrid->SetGridCursor(gridRow - 1, 1);
    m_pGrid->SelectRow(gridRow - 1);
    m_pGrid->MakeCellVisible(gridRow - 1, 1);
    m_filling = false;
    UpdateButtons();
}

void CZuSDLNodeChooser::UpdateButtons()
{
    const struct
    {
        int id;
        bool on;
    } states[] = {{idAdd, m_model.CanAdd()},
                  {idEdit, m_model.CanEdit()},
                  {idDelete, m_model.CanDelete()},
                  {idFindBlocks, m_model.CanFindBlocks()}};
    for (const auto& s : states)
        if (wxWindow* w = FindWindow(s.id)) w->Enable(s.on);
}

void CZuSDLNodeChooser::Warn(const CString& text)
{
    AppMessageBox(this, nullptr, text.GetString(), MB_ICONWARNING, 0);
}

void CZuSDLNodeChooser::OnAdd()
{
    if (m_pGrid->IsCellEditControlEnabled()) m_pGrid->DisableCellEditControl();
    const int32_t row = m_model.Add();
    if (row < 1) return;
    Refill();
    SelectRow(row);
    m_pGrid->SetFocus();
    m_pGrid->EnableCellEditControl();
}

void CZuSDLNodeChooser::OnEdit()
{
    if (!m_model.CanEdit()) return;
    if (m_model.Kind() == EZuChooserKind::States) {
        EditState(m_model.FocusedRow());
        return;
    }
    m_pGrid->SetGridCursor(m_model.FocusedRow() - 1, 1);
    m_pGrid->SetFocus();
    m_pGrid->EnableCellEditControl();
}

void CZuSDLNodeChooser::OnDelete()
{
    if (!m_model.CanDelete()) return;
    if (m_pGrid->IsCellEditControlEnabled()) m_pGrid->DisableCellEditControl();
    const CString refusal = m_model.Delete();
    if (!refusal.IsEmpty()) {
        Warn(refusal);
        return;
    }
    Refill();
    if (m_model.FocusedRow() >= 1) SelectRow(m_model.FocusedRow());
    UpdateButtons();
}

void CZuSDLNodeChooser::OnFindBlocks()
{
    CString name;
    const CTID item = m_model.FindBlocksItem(&name);
    if (item.IsNull() || !m_findBlocks) return;
    m_findBlocks(name, item, m_model.ItemKind());
}

void CZuSDLNodeChooser::OnDescription()
{
    const CString refusal = m_model.DescriptionRefusal();
    if (!refusal.IsEmpty()) {
        Warn(refusal);
        return;
    }
    wxTextEntryDialog box(this, "", "Description", ZuWx(m_model.ItemDescription()), wxOK | wxCANCEL | wxTE_MULTILINE);
    if (box.ShowModal() == wxID_OK) m_model.SetItemDescription(ZuText(box.GetValue()));
}

void CZuSDLNodeChooser::OnOK()
{
    if (m_pGrid->IsCellEditControlEnabled()) m_pGrid->DisableCellEditControl();
    const CString error = m_model.Ok();
    if (!error.IsEmpty()) {
        Warn(error);
        return;
    }
    EndModal(wxID_OK);
}

void CZuSDLNodeChooser::EditState(int32_t gridRow)
{
    if (m_model.IsReadOnly() || gridRow < 1) return;
    m_model.Apply(false);
    CString name;
    int32_t type = kZuStateNormal;
    if (!m_model.StateEditorInput(gridRow, name, type)) return;
    CZuSDLStateEditor editor(this);
    editor.m_strName = name;
    editor.m_nType = type;
    editor.m_entries = ZuExclusionEntries(m_model.Items(), m_model.StateInfos(), m_model.Row(gridRow)->item);
    if (editor.DoModal() != wxID_OK) return;
    m_model.ApplyStateEditor(gridRow, editor.m_strName, editor.m_nType, editor.m_exclusions);
    Refill();
    SelectRow(gridRow);
}

void CZuSDLNodeChooser::OnCellChanged(wxGridEvent& event)
{
    if (m_filling) return;
    const int32_t gridRow = event.GetRow() + 1;
    m_model.SetCellText(gridRow, event.GetCol(), ZuText(m_pGrid->GetCellValue(event.GetRow(), event.GetCol())));
    Refill();
}

void CZuSDLNodeChooser::OnCellClick(wxGridEvent& event, bool dbl)
{
    const int32_t gridRow = event.GetRow() + 1;
    if (event.GetCol() == 0 && m_model.IsChoosing()) {
        m_model.Choose(gridRow);
        Refill();
        SelectRow(gridRow);
        return;
    }
    if (dbl && event.GetCol() == 2 && m_model.Kind() == EZuChooserKind::States) {
        m_model.SetFocusedRow(gridRow);
        if (m_model.CanEdit()) EditState(gridRow);
        return;
    }
    event.Skip();
}

void CZuSDLNodeChooser::OnSelectCell(wxGridEvent& event)
{
    event.Skip();
    if (m_filling) return;
    m_model.SetFocusedRow(event.GetRow() + 1);
    UpdateButtons();
}
