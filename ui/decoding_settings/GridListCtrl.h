// The grid list: a report list of rows and columns (on the toolkit's grid) with a current column
// besides the focused row. The current cell is painted with the highlight colour and a hint, the
// arrow keys move it (skipping read-only columns when asked), and single cells are edited in place.
// The owner receives begin- and end-label-edit notifications for any cell and decides itself
// whether and how the new text is stored; check boxes in column 0 send item-changing (which the
// owner may veto) and item-changed notifications; a click on a column header sends column-click.
#pragma once

#include "platform/String.h"
#include "ui/decoding_settings/model/GridRules.h"
#include "ui/widgets/model/ListRules.h"

#include <wx/grid.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CGridListCtrl;

// A notification of the grid list to its owner; it travels up to the parents like a command.
class CGridListEvent : public wxNotifyEvent
{
public:
    explicit CGridListEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new CGridListEvent(*this); }

    int m_nRow = -1;
    int m_nColumn = -1;
    // Label edits: the cell's text; no text when the edit was cancelled.
    std::optional<CString> m_text;
    // Item changing and changed: the check state before and after.
    bool m_bOldCheck = false;
    bool m_bNewCheck = false;
};

wxDECLARE_EVENT(ZU_EVT_GRID_BEGINLABELEDIT, CGridListEvent);
wxDECLARE_EVENT(ZU_EVT_GRID_ENDLABELEDIT, CGridListEvent);
wxDECLARE_EVENT(ZU_EVT_GRID_ITEMCHANGING, CGridListEvent); // Veto() keeps the old check state
wxDECLARE_EVENT(ZU_EVT_GRID_ITEMCHANGED, CGridListEvent);
wxDECLARE_EVENT(ZU_EVT_GRID_COLUMNCLICK, CGridListEvent);

// The in-place editor over one cell, a child of the grid's cell window with the id 103. Return
// and Escape end the edit (Escape cancels it) by giving the focus back to the grid; the edit ends
// whenever the editor loses the focus.
class CInPlaceEdit2 : public wxTextCtrl
{
public:
    static constexpr int kId = 103;

    CInPlaceEdit2(CGridListCtrl* grid, int row, int column, const CString& text);
    // Creates the control over the rectangle (grid-window client coordinates), takes the focus
    // and selects the text.
    bool Open(const wxRect& rect);

    int m_nRow;
    int m_nColumn;
    CString m_strInitText;
    bool m_bCancelled = false;
    bool m_bAutoSize = true;

private:
    friend class CGridListCtrl;
    void OnCharHook(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnText(wxCommandEvent& event);
    void AutoSize();

    CGridListCtrl* m_pGrid;
    bool m_bPressedHere = false;
};

class CGridListCtrl : public wxGrid
{
public:
    // Extended list styles that the grid knows.
    static constexpr long kExCheckBoxes = 0x4;
    static constexpr long kExFullRowSelect = 0x20;

    CGridListCtrl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CGridListCtrl() override;

    // Stores the flags (kZuGridEditOnFirstClick, ...), sets the extended styles (replacing all)
    // and sets or empties the hint.
    void SetupGrid(long exStyles, uint16_t gridFlags, const char* hint);

    // ---- The list ----
    // Inserts a column (format: wxALIGN_LEFT, wxALIGN_CENTRE or wxALIGN_RIGHT); its index.
    int InsertColumn(int index, const CString& title, int format = wxALIGN_LEFT, int width = 10);
    int GetColumnCount() const { return GetNumberCols(); }
    // Inserts a row with its first column's text; its index.
    int InsertItem(int row, const CString& text);
    int GetItemCount() const { return GetNumberRows(); }
    void DeleteAllItems();
    bool SetItemText(int row, int column, const CString& text);
    CString GetItemText(int row, int column) const;
    bool SetItemData(int row, uintptr_t data);
    uintptr_t GetItemData(int row) const;
    bool GetCheck(int row) const;
    // Sets the check box; with notify, the owner is asked first (item changing, which may refuse:
    // false) and told afterwards (item changed).
    bool SetCheck(int row, bool check, bool notify = true);
    // Orders the rows by their item data (negative: a before b); rows keep their data, texts,
    // checks and selection; equal rows keep their order.
    void SortItems(const std::function<int(uintptr_t a, uintptr_t b)>& compare);
    bool IsItemSelected(int row) const;
    std::vector<int> GetSelectedItems() const;
    void SelectAllItems();
    // Exactly these rows are selected.
    void SetSelectedItems(const std::vector<int>& rows);
    // Moves the focus to the row (the current column stays).
    void SetFocusedItem(int row) { MoveFocus(row); }
    // The focused row, -1 when none.
    int GetFocusedItem() const;
    // Sizes the columns to their contents; the fill column takes the rest of the client width.
    void AutoSizeListColumns(int fillColumn = -1, int firstColumn = -1, int headerColumn = -1);
    // Sizes the columns as AutoSizeListColumns does, now and again whenever the width of the
    // list's cell area changes, until the user sizes a column: the fill column reaches the right
    // edge at whatever width the list comes to have, in whatever order the toolkit reports the
    // sizes on the way there.
    void KeepColumnsFitted(int fillColumn);

    // ---- The grid ----
    void SetColumnReadOnly(int column, bool readOnly = true);
    bool IsColumnReadOnly(int column) const { return m_core.IsColumnReadOnly(column); }
    // Gives the row the selected and focused states; without a current column the first editable
    // one becomes current and is scrolled into view.
    void SelectRow(int row);
    int GetNextEditableColumn(int column) const { return m_core.GetNextEditableColumn(column); }
    int GetPrevEditableColumn(int column) const { return m_core.GetPrevEditableColumn(column); }
    int GetCurrentColumn() const { return m_core.GetCurrentColumn(); }
    void EnsureColumnVisible(int column);
    // The editor's rectangle for a cell in the cell window's client coordinates (the row and the
    // column scrolled into view); false when the column does not exist or is 4 pixels wide or less.
    bool GetCellRect(int row, int column, wxRect& rect);
    // Sends the owner the begin-label-edit notification for the cell.
    void BeginCellEdit(int row, int column);
    // The owner hands its begin-label-edit notification over: the editor opens (nothing when one
    // is open). TRUE.
    bool OnBeginLabelEdit(const CGridListEvent& event);
    // Deletes the in-place editor, if any; the owner calls it when its end-label-edit handler starts.
    void CloseEditor();
    CInPlaceEdit2* GetEditor() const { return m_pEdit; }
    // Ends an open edit now: the owner receives its end-label-edit notification.
    void EndEditNow();

    const CGridCore& GetCore() const { return m_core; }

private:
    friend class CInPlaceEdit2;
    friend class CGridListRenderer;

    struct CRowState
    {
        uintptr_t data = 0;
        bool checked = false;
    };

    void OnCellLeftDown(wxMouseEvent& event);
    void ProcessClick(const wxPoint& point);
    void OnCellMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnLabelClick(wxGridEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void ScheduleEndEdit();
    void RefreshItem(int row);
    void MoveFocus(int row);
    bool SendEvent(wxEventType type, CGridListEvent& event);
    bool HasCheckBoxes() const { return (m_exStyles & kExCheckBoxes) != 0; }
    int CheckBoxWidth() const;
    std::vector<CColumnMeasure> MeasureColumns(int firstColumn) const;
    void OnCellAreaSize(wxSizeEvent& event);
    void FitColumns();
    // The observation trace: the column widths as the header paints them.
    void TraceColumns();

    CGridCore m_core;
    long m_exStyles = 0;
    std::vector<CRowState> m_rows;
    std::vector<int> m_formats;
    CInPlaceEdit2* m_pEdit = nullptr;
    unsigned m_nEditSerial = 0;
    bool m_bEnding = false;
    // KeepColumnsFitted: the fill column (-1: off) and the cell area's width at the last fit.
    int m_nFitColumn = -1;
    int m_nFittedWidth = -1;
    bool m_bFitting = false;
    std::string m_lastTrace;
};
