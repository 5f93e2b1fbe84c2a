#include "ui/decoding_settings/GridListCtrl.h"

#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/model/ListRules.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <numeric>

wxDEFINE_EVENT(ZU_EVT_GRID_BEGINLABELEDIT, CGridListEvent);
wxDEFINE_EVENT(ZU_EVT_GRID_ENDLABELEDIT, CGridListEvent);
wxDEFINE_EVENT(ZU_EVT_GRID_ITEMCHANGING, CGridListEvent);
wxDEFINE_EVENT(ZU_EVT_GRID_ITEMCHANGED, CGridListEvent);
wxDEFINE_EVENT(ZU_EVT_GRID_COLUMNCLICK, CGridListEvent);

namespace {

wxString ToWx(const CString& s)
{
    return wxString::FromUTF8(s.GetString());
}

CString FromWx(const wxString& s)
{
    return CString(s.utf8_str().data());
}

// Gap between the check box and the cell's left edge.
constexpr int kCheckGap = 2;

} // namespace

// Paints every cell: the current cell with the highlight colour and the hint, selected rows with
// the button-face colour (or the window colour), the check boxes of column 0.
class CGridListRenderer : public wxGridCellRenderer
{
public:
    explicit CGridListRenderer(CGridListCtrl* grid) : m_pGrid(grid) {}
    wxGridCellRenderer* Clone() const override { return new CGridListRenderer(m_pGrid); }

    void Draw(wxGrid&, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool) override
    {
        const CGridCore& core = m_pGrid->m_core;
        const bool focused = row == m_pGrid->GetFocusedItem();
        const bool selected = m_pGrid->IsItemSelected(row);
        const bool current = focused && col == core.GetCurrentColumn();
        wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        if (focused || selected) {
            switch (core.CellBack(current, selected)) {
            case EGridCellBack::Highlight: back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT); break;
            case EGridCellBack::ButtonFace: back = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); break;
            case EGridCellBack::Window: break;
            }
        }
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(back));
        dc.DrawRectangle(rect);
        int left = rect.x;
        if (col == 0 && m_pGrid->HasCheckBoxes() && row < int(m_pGrid->m_rows.size())) {
            const wxSize box = wxRendererNative::Get().GetCheckBoxSize(m_pGrid);
            const wxRect r(rect.x + kCheckGap, rect.y + (rect.height - box.y) / 2, box.x, box.y);
            wxRendererNative::Get().DrawCheckBox(m_pGrid, dc, r,
                                                 m_pGrid->m_rows[size_t(row)].checked ? int(wxCONTROL_CHECKED) : 0);
            left += box.x + kCheckGap;
        }
        const CString text = core.CellText(m_pGrid->GetItemText(row, col), col, current);
        if (text.IsEmpty()) return;
        dc.SetFont(m_pGrid->GetDefaultCellFont());
        const int inset = 2 * dc.GetTextExtent(" ").x;
        wxRect textRect(left + inset, rect.y, rect.GetRight() + 1 - inset - (left + inset), rect.height);
        if (textRect.width <= 0) return;
        dc.SetTextForeground(
            wxSystemSettings::GetColour(current ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
        wxString shown = ToWx(text);
        shown.Replace("\n", " ");
        shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_END, textRect.width, wxELLIPSIZE_FLAGS_NONE);
        const int format = size_t(col) < m_pGrid->m_formats.size() ? m_pGrid->m_formats[size_t(col)] : wxALIGN_LEFT;
        dc.DestroyClippingRegion();
        dc.SetClippingRegion(rect);
        dc.DrawLabel(shown, textRect,
                     (format == wxALIGN_CENTRE ? int(wxALIGN_CENTRE_HORIZONTAL) : int(wxALIGN_LEFT)) |
                         wxALIGN_CENTRE_VERTICAL);
        dc.DestroyClippingRegion();
    }

    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC& dc, int row, int col) override
    {
        dc.SetFont(m_pGrid->GetDefaultCellFont());
        const wxSize text = dc.GetTextExtent(ToWx(m_pGrid->GetItemText(row, col)));
        int width = text.x + 4 * dc.GetTextExtent(" ").x;
        if (col == 0 && m_pGrid->HasCheckBoxes()) width += m_pGrid->CheckBoxWidth();
        return wxSize(width, text.y);
    }

private:
    CGridListCtrl* m_pGrid;
};

// ---- The in-place editor ----

CInPlaceEdit2::CInPlaceEdit2(CGridListCtrl* grid, int row, int column, const CString& text)
    : m_nRow(row), m_nColumn(column), m_strInitText(text), m_pGrid(grid)
{
}

bool CInPlaceEdit2::Open(const wxRect& rect)
{
    if (!Create(m_pGrid->GetGridWindow(), kId, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                wxBORDER_SIMPLE | wxTE_PROCESS_ENTER))
        return false;
    SetFont(m_pGrid->GetDefaultCellFont());
    ChangeValue(ToWx(m_strInitText));
    Bind(wxEVT_CHAR_HOOK, &CInPlaceEdit2::OnCharHook, this);
    Bind(wxEVT_KILL_FOCUS, &CInPlaceEdit2::OnKillFocus, this);
    Bind(wxEVT_TEXT, &CInPlaceEdit2::OnText, this);
    // The release of the click that opened the editor must not move the caret into the text.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_bPressedHere = true;
        event.Skip();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        if (m_bPressedHere) event.Skip();
        m_bPressedHere = true;
    });
    SetFocus();
    if (m_bAutoSize) AutoSize();
    // The whole text selected, the caret at its end in view (setting the caret's place would
    // drop the selection of a single-line text: selecting does both).
    SelectAll();
    return true;
}

void CInPlaceEdit2::OnCharHook(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        m_bCancelled = true;
        m_pGrid->GetGridWindow()->SetFocus();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: m_pGrid->GetGridWindow()->SetFocus(); return;
    default:
        // Everything else (Delete, Ctrl with a key, characters) goes on to the editor; the
        // windows around it act on none of them.
        event.Skip();
        return;
    }
}

void CInPlaceEdit2::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_pGrid->ScheduleEndEdit();
}

void CInPlaceEdit2::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (m_bAutoSize) AutoSize();
}

void CInPlaceEdit2::AutoSize()
{
    const wxRect r = GetRect();
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(GetValue());
    const wxSize client = m_pGrid->GetGridWindow()->GetClientSize();
    bool vscroll = false;
    const RECT grown = ZuGridEditorAutoSize(RECT{r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1}, text.x, text.y,
                                            client.x, client.y, vscroll);
    SetSize(grown.left, grown.top, grown.Width(), grown.Height());
}

// ---- The grid ----

CGridListCtrl::CGridListCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxGrid(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_SUNKEN)
{
    CreateGrid(0, 0, wxGridSelectRows);
    EnableEditing(false);
    EnableGridLines(false);
    EnableDragRowSize(false);
    EnableDragGridSize(false);
    SetRowLabelSize(0);
    SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    SetDefaultCellOverflow(false);
    SetScrollLineX(1);
    // Columns may be narrowed to nothing, as in a list.
    SetColMinimalAcceptableWidth(0);
    SetDefaultRenderer(new CGridListRenderer(this));
    GetGridWindow()->Bind(wxEVT_LEFT_DOWN, &CGridListCtrl::OnCellLeftDown, this);
    GetGridWindow()->Bind(wxEVT_LEFT_DCLICK, &CGridListCtrl::OnCellLeftDown, this);
    GetGridWindow()->Bind(wxEVT_MOTION, &CGridListCtrl::OnCellMotion, this);
    GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, &CGridListCtrl::OnWheel, this);
    Bind(wxEVT_SCROLLWIN_TOP, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CGridListCtrl::OnScroll, this);
    Bind(wxEVT_KEY_DOWN, &CGridListCtrl::OnKeyDown, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CGridListCtrl::OnLabelClick, this);
    Bind(wxEVT_GRID_SELECT_CELL, &CGridListCtrl::OnSelectCell, this);
    GetGridWindow()->Bind(wxEVT_SIZE, &CGridListCtrl::OnCellAreaSize, this);
    // A column the user sizes keeps the user's width.
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& e) {
        e.Skip();
        m_nFitColumn = -1;
    });
    if (ZuUiTraceOn())
        GetGridColLabelWindow()->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            e.Skip();
            TraceColumns();
        });
}

CGridListCtrl::~CGridListCtrl()
{
    if (m_pEdit) {
        m_pEdit->Unbind(wxEVT_KILL_FOCUS, &CInPlaceEdit2::OnKillFocus, m_pEdit);
        m_pEdit = nullptr;
    }
}

void CGridListCtrl::SetupGrid(long exStyles, uint16_t gridFlags, const char* hint)
{
    m_core.Setup(gridFlags, hint);
    m_exStyles = exStyles;
    ForceRefresh();
}

int CGridListCtrl::InsertColumn(int index, const CString& title, int format, int width)
{
    index = std::clamp(index, 0, GetNumberCols());
    InsertCols(index, 1);
    SetColLabelValue(index, ToWx(title));
    SetColSize(index, width);
    m_formats.insert(m_formats.begin() + index, format);
    m_core.SetColumns(GetNumberCols());
    return index;
}

int CGridListCtrl::InsertItem(int row, const CString& text)
{
    row = std::clamp(row, 0, GetNumberRows());
    InsertRows(row, 1);
    m_rows.insert(m_rows.begin() + row, CRowState());
    if (GetNumberCols() > 0) SetCellValue(row, 0, ToWx(text));
    return row;
}

void CGridListCtrl::DeleteAllItems()
{
    CloseEditor();
    ClearSelection();
    if (GetNumberRows() > 0) DeleteRows(0, GetNumberRows());
    m_rows.clear();
}

bool CGridListCtrl::SetItemText(int row, int column, const CString& text)
{
    if (row < 0 || row >= GetNumberRows() || column < 0 || column >= GetNumberCols()) return false;
    SetCellValue(row, column, ToWx(text));
    return true;
}

CString CGridListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetNumberRows() || column < 0 || column >= GetNumberCols()) return CString();
    return FromWx(const_cast<CGridListCtrl*>(this)->GetCellValue(row, column));
}

bool CGridListCtrl::SetItemData(int row, uintptr_t data)
{
    if (row < 0 || size_t(row) >= m_rows.size()) return false;
    m_rows[size_t(row)].data = data;
    return true;
}

uintptr_t CGridListCtrl::GetItemData(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].data : 0;
}

bool CGridListCtrl::GetCheck(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].checked;
}

bool CGridListCtrl::SetCheck(int row, bool check, bool notify)
{
    if (row < 0 || size_t(row) >= m_rows.size()) return false;
    const bool old = m_rows[size_t(row)].checked;
    if (old == check) return true;
    CGridListEvent event;
    event.m_nRow = row;
    event.m_bOldCheck = old;
    event.m_bNewCheck = check;
    if (notify && !SendEvent(ZU_EVT_GRID_ITEMCHANGING, event)) return false;
    m_rows[size_t(row)].checked = check;
    RefreshItem(row);
    if (notify) {
        CGridListEvent changed(event);
        SendEvent(ZU_EVT_GRID_ITEMCHANGED, changed);
    }
    return true;
}

void CGridListCtrl::SortItems(const std::function<int(uintptr_t a, uintptr_t b)>& compare)
{
    const int rows = GetNumberRows(), cols = GetNumberCols();
    if (rows < 2) return;
    CloseEditor();
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(m_rows[size_t(a)].data, m_rows[size_t(b)].data) < 0; });
    const int focused = GetFocusedItem();
    std::vector<CRowState> states(static_cast<size_t>(rows));
    std::vector<wxString> texts(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    std::vector<bool> selected(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        states[size_t(r)] = m_rows[size_t(r)];
        selected[size_t(r)] = IsItemSelected(r);
        for (int c = 0; c < cols; ++c)
            texts[size_t(r) * size_t(cols) + size_t(c)] = GetCellValue(r, c);
    }
    BeginBatch();
    ClearSelection();
    int newFocus = -1;
    for (int r = 0; r < rows; ++r) {
        const int from = order[size_t(r)];
        m_rows[size_t(r)] = states[size_t(from)];
        for (int c = 0; c < cols; ++c)
            SetCellValue(r, c, texts[size_t(from) * size_t(cols) + size_t(c)]);
        if (selected[size_t(from)]) wxGrid::SelectRow(r, true);
        if (from == focused) newFocus = r;
    }
    EndBatch();
    if (newFocus >= 0) MoveFocus(newFocus);
    ForceRefresh();
}

bool CGridListCtrl::IsItemSelected(int row) const
{
    return row >= 0 && row < GetNumberRows() && IsInSelection(row, 0);
}

std::vector<int> CGridListCtrl::GetSelectedItems() const
{
    std::vector<int> rows;
    for (int r = 0; r < GetNumberRows(); ++r)
        if (IsItemSelected(r)) rows.push_back(r);
    return rows;
}

void CGridListCtrl::SelectAllItems()
{
    if (GetNumberRows() > 0) SelectBlock(0, 0, GetNumberRows() - 1, std::max(0, GetNumberCols() - 1));
    ForceRefresh();
}

void CGridListCtrl::SetSelectedItems(const std::vector<int>& rows)
{
    ClearSelection();
    for (int row : rows)
        if (row >= 0 && row < GetNumberRows()) wxGrid::SelectRow(row, true);
    ForceRefresh();
}

int CGridListCtrl::GetFocusedItem() const
{
    const int row = GetGridCursorRow();
    return row >= 0 && row < GetNumberRows() ? row : -1;
}

int CGridListCtrl::CheckBoxWidth() const
{
    return wxRendererNative::Get().GetCheckBoxSize(const_cast<CGridListCtrl*>(this)).x + kCheckGap;
}

std::vector<CColumnMeasure> CGridListCtrl::MeasureColumns(int firstColumn) const
{
    const int columns = GetNumberCols();
    const int items = GetNumberRows();
    auto* self = const_cast<CGridListCtrl*>(this);
    wxClientDC dc(self->GetGridWindow());
    dc.SetFont(GetDefaultCellFont());
    const int margin = 4 * dc.GetTextExtent(" ").x;
    wxClientDC labelDc(self->GetGridColLabelWindow());
    labelDc.SetFont(GetLabelFont());
    std::vector<CColumnMeasure> measure(static_cast<size_t>(std::max(columns, 0)));
    for (int col = 0; col < columns; ++col) {
        CColumnMeasure& m = measure[size_t(col)];
        m.labelColumn = col == 0;
        if (col < firstColumn) continue;
        const int extra = col == 0 && HasCheckBoxes() ? CheckBoxWidth() : 0;
        long long sum = 0;
        int widest = 0;
        for (int row = 0; row < items; ++row) {
            const int w = dc.GetTextExtent(self->GetCellValue(row, col)).x;
            sum += w;
            widest = std::max(widest, w);
        }
        m.titleWidth = labelDc.GetTextExtent(GetColLabelValue(col)).x + 5 + margin;
        m.itemWidth = items ? ZuAverageItemWidth(sum, items, false, false) + extra : 0;
        m.autoWidth = items ? widest + margin + extra : m.titleWidth;
    }
    return measure;
}

void CGridListCtrl::AutoSizeListColumns(int fillColumn, int firstColumn, int headerColumn)
{
    const int columns = GetNumberCols();
    if (columns <= 0 || columns > kZuMaxSizedColumns) return;
    const std::vector<CColumnMeasure> measure = MeasureColumns(firstColumn);
    const int clientWidth = GetGridWindow()->GetClientSize().x;
    const CColumnChoice choice = ZuChooseColumnWidths(measure, clientWidth, fillColumn, headerColumn);
    BeginBatch();
    for (int col = 0; col < columns; ++col)
        SetColSize(col, std::max(0, choice.widths[size_t(col)]));
    EndBatch();
}

void CGridListCtrl::KeepColumnsFitted(int fillColumn)
{
    m_nFitColumn = fillColumn;
    m_nFittedWidth = -1;
    FitColumns();
}

void CGridListCtrl::FitColumns()
{
    if (m_nFitColumn < 0 || m_bFitting) return;
    const int width = GetGridWindow()->GetClientSize().x;
    if (width <= 0 || width == m_nFittedWidth) return;
    m_bFitting = true;
    m_nFittedWidth = width;
    AutoSizeListColumns(m_nFitColumn);
    m_bFitting = false;
    // The new widths may have shown or hidden a scroll bar, which changes the cell area again.
    if (GetGridWindow()->GetClientSize().x != m_nFittedWidth) CallAfter([this] { FitColumns(); });
}

void CGridListCtrl::OnCellAreaSize(wxSizeEvent& event)
{
    event.Skip();
    // The cell area's own size event: its width is the one the columns are fitted to (the list's
    // size event comes before the list has placed its cell area).
    FitColumns();
}

void CGridListCtrl::TraceColumns()
{
    const int columns = GetNumberCols();
    const std::vector<CColumnMeasure> measure = MeasureColumns(-1);
    std::string cols, need, titles;
    for (int col = 0; col < columns; ++col) {
        if (col) {
            cols += ',';
            need += ',';
            titles += ',';
        }
        cols += std::to_string(GetColSize(col));
        need += std::to_string(measure[size_t(col)].autoWidth);
        titles += std::to_string(measure[size_t(col)].titleWidth);
    }
    const std::vector<std::pair<const char*, std::string>> fields = {
        {"id", std::to_string(GetId())},
        {"client", std::to_string(GetGridWindow()->GetClientSize().x)},
        {"cols", cols},
        {"need", need},
        {"titles", titles},
        {"rows", std::to_string(GetNumberRows())}};
    std::string line;
    for (const auto& [name, value] : fields)
        line += std::string(name) + "=" + value + ";";
    if (line == m_lastTrace) return;
    m_lastTrace = line;
    ZuUiTrace("grid", fields);
}

void CGridListCtrl::SetColumnReadOnly(int column, bool readOnly)
{
    m_core.SetColumnReadOnly(column, readOnly);
}

void CGridListCtrl::MoveFocus(int row)
{
    if (row < 0 || row >= GetNumberRows()) return;
    const int col = std::clamp(m_core.GetCurrentColumn(), 0, std::max(0, GetNumberCols() - 1));
    if (GetNumberCols() > 0) SetGridCursor(row, col);
}

void CGridListCtrl::SelectRow(int row)
{
    if (row < 0 || row >= GetNumberRows()) return;
    ClearSelection();
    wxGrid::SelectRow(row, false);
    if (m_core.GetCurrentColumn() < 0) {
        const int first = m_core.GetFirstEditableColumn();
        m_core.SetCurrentColumn(first);
        if (first >= 0) EnsureColumnVisible(first);
    }
    MoveFocus(row);
    RefreshItem(row);
}

void CGridListCtrl::EnsureColumnVisible(int column)
{
    if (column < 0 || column >= GetNumberCols()) return;
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int scrolledX = viewX * std::max(1, unitX);
    const int left = GetColLeft(column) - scrolledX;
    const int right = GetColRight(column) + 1 - scrolledX;
    const int dx = ZuGridColumnScroll(left, right, GetGridWindow()->GetClientSize().x);
    if (dx != 0) Scroll((scrolledX + dx) / std::max(1, unitX), viewY);
}

bool CGridListCtrl::GetCellRect(int row, int column, wxRect& rect)
{
    if (row < 0 || row >= GetNumberRows() || column < 0 || column >= GetNumberCols()) return false;
    MakeCellVisible(row, GetGridCursorCol() >= 0 ? GetGridCursorCol() : column);
    if (GetColSize(column) <= 4) return false;
    EnsureColumnVisible(column);
    const wxPoint topLeft = CalcScrolledPosition(wxPoint(GetColLeft(column), GetRowTop(row)));
    RECT r;
    if (!ZuGridCellRect(topLeft.x, topLeft.x + GetColSize(column), topLeft.y, topLeft.y + GetRowSize(row),
                        GetGridWindow()->GetClientSize().x, r))
        return false;
    rect = wxRect(r.left, r.top, r.Width(), r.Height());
    return true;
}

bool CGridListCtrl::SendEvent(wxEventType type, CGridListEvent& event)
{
    event.SetEventType(type);
    event.SetId(GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
    return event.IsAllowed();
}

void CGridListCtrl::BeginCellEdit(int row, int column)
{
    CGridListEvent event;
    event.m_nRow = row;
    event.m_nColumn = column;
    event.m_text = GetItemText(row, column);
    SendEvent(ZU_EVT_GRID_BEGINLABELEDIT, event);
}

bool CGridListCtrl::OnBeginLabelEdit(const CGridListEvent& event)
{
    if (m_pEdit) return true;
    auto* edit = new CInPlaceEdit2(this, event.m_nRow, event.m_nColumn, event.m_text.value_or(CString()));
    edit->m_bAutoSize = false;
    wxRect rect;
    if (!GetCellRect(event.m_nRow, event.m_nColumn, rect)) rect = wxRect();
    m_pEdit = edit;
    ++m_nEditSerial;
    if (!edit->Open(rect)) {
        m_pEdit = nullptr;
        delete edit;
    }
    return true;
}

void CGridListCtrl::CloseEditor()
{
    if (!m_pEdit) return;
    CInPlaceEdit2* edit = m_pEdit;
    m_pEdit = nullptr;
    edit->Unbind(wxEVT_KILL_FOCUS, &CInPlaceEdit2::OnKillFocus, edit);
    const bool hadFocus = wxWindow::FindFocus() == edit;
    edit->Destroy();
    if (hadFocus) GetGridWindow()->SetFocus();
}

void CGridListCtrl::ScheduleEndEdit()
{
    const unsigned serial = m_nEditSerial;
    CallAfter([this, serial] {
        if (serial == m_nEditSerial) EndEditNow();
    });
}

void CGridListCtrl::EndEditNow()
{
    if (!m_pEdit || m_bEnding) return;
    m_bEnding = true;
    CGridListEvent event;
    event.m_nRow = m_pEdit->m_nRow;
    event.m_nColumn = m_pEdit->m_nColumn;
    if (!m_pEdit->m_bCancelled) event.m_text = FromWx(m_pEdit->GetValue());
    event.SetInt(CInPlaceEdit2::kId);
    // The edit is over whatever the owner does: a later focus change must not end it twice.
    ++m_nEditSerial;
    SendEvent(ZU_EVT_GRID_ENDLABELEDIT, event);
    CloseEditor();
    m_bEnding = false;
    RefreshItem(event.m_nRow);
}

void CGridListCtrl::RefreshItem(int row)
{
    if (row < 0 || row >= GetNumberRows()) return;
    const wxRect r = CellToRect(row, 0);
    const wxPoint top = CalcScrolledPosition(wxPoint(0, r.y));
    GetGridWindow()->RefreshRect(wxRect(0, top.y, GetGridWindow()->GetClientSize().x, r.height), false);
}

void CGridListCtrl::OnCellLeftDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (m_pEdit) {
        // The click ends the open edit first, as the focus moving to the grid does; the click
        // itself is handled after the owner has taken the edited text.
        GetGridWindow()->SetFocus();
        CallAfter([this, point] {
            EndEditNow();
            ProcessClick(point);
        });
        return;
    }
    GetGridWindow()->SetFocus();
    ProcessClick(point);
}

void CGridListCtrl::ProcessClick(const wxPoint& point)
{
    const wxPoint p = CalcUnscrolledPosition(point);
    const int row = YToRow(p.y), col = XToCol(p.x);
    CGridClick click;
    click.row = row;
    click.column = col;
    click.rowWasFocused = row >= 0 && row == GetFocusedItem();
    const bool onCheckBox = col == 0 && HasCheckBoxes() && p.x < GetColLeft(0) + CheckBoxWidth() + kCheckGap;
    click.onFirstColumnLabel = col == 0 && !onCheckBox;
    const int oldColumn = m_core.GetCurrentColumn();
    const CGridClickOutcome out = m_core.Click(click);
    if (out.columnChanged) EnsureColumnVisible(m_core.GetCurrentColumn());
    if (row < 0) return;
    ClearSelection();
    wxGrid::SelectRow(row, false);
    MoveFocus(row);
    if (oldColumn != m_core.GetCurrentColumn()) ForceRefresh();
    RefreshItem(row);
    if (onCheckBox && row >= 0) {
        SetCheck(row, !GetCheck(row));
        return;
    }
    if (out.startEdit) BeginCellEdit(row, m_core.GetCurrentColumn());
}

void CGridListCtrl::OnCellMotion(wxMouseEvent& event)
{
    // Rows are selected by clicks only: dragging selects nothing.
    if (event.Dragging() && event.LeftIsDown()) return;
    event.Skip();
}

void CGridListCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool plain = !event.HasAnyModifiers();
    if ((key == WXK_LEFT || key == WXK_RIGHT) && plain) {
        const int next = m_core.ColumnAfterArrow(key == WXK_RIGHT);
        if (next >= 0) {
            m_core.SetCurrentColumn(next);
            EnsureColumnVisible(next);
            if (GetFocusedItem() >= 0) MoveFocus(GetFocusedItem());
            ForceRefresh();
        }
        return;
    }
    if (key == WXK_F2 || ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && plain)) {
        if (m_core.KeyEdits(GetFocusedItem())) BeginCellEdit(GetFocusedItem(), m_core.GetCurrentColumn());
        return;
    }
    if (key == WXK_SPACE && plain && HasCheckBoxes()) {
        const int focused = GetFocusedItem();
        if (focused < 0) return;
        // The focused row's new state goes to every selected row.
        const bool check = !GetCheck(focused);
        std::vector<int> rows = GetSelectedItems();
        if (std::find(rows.begin(), rows.end(), focused) == rows.end()) rows.push_back(focused);
        for (int row : rows)
            SetCheck(row, check);
        return;
    }
    if (key == WXK_TAB) {
        // Tab moves between the dialog's controls.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void CGridListCtrl::OnSelectCell(wxGridEvent& event)
{
    event.Skip();
    // A focus moved by the keyboard takes the selection with it (Shift extends it).
    const int row = event.GetRow();
    if (!wxGetKeyState(WXK_SHIFT)) {
        CallAfter([this, row] {
            if (row < GetNumberRows() && row == GetFocusedItem() && !IsItemSelected(row)) {
                ClearSelection();
                wxGrid::SelectRow(row, false);
            }
            ForceRefresh();
        });
    } else {
        CallAfter([this] { ForceRefresh(); });
    }
}

void CGridListCtrl::OnLabelClick(wxGridEvent& event)
{
    if (event.GetRow() >= 0 || event.GetCol() < 0) {
        event.Skip();
        return;
    }
    GetGridWindow()->SetFocus();
    CGridListEvent click;
    click.m_nColumn = event.GetCol();
    SendEvent(ZU_EVT_GRID_COLUMNCLICK, click);
}

void CGridListCtrl::OnWheel(wxMouseEvent& event)
{
    GetGridWindow()->SetFocus();
    event.Skip();
}

void CGridListCtrl::OnScroll(wxScrollWinEvent& event)
{
    GetGridWindow()->SetFocus();
    event.Skip();
}
