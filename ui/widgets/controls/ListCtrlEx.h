// The report list of the dialogs: columns sized to their contents in one call, header icons, a
// disabled look for the whole list and for single rows (image pairs), striped rows and own
// selection colours, tooltips for cut-off cells, a scroll notification to the parent and
// selection operations.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/model/ListRules.h"

#include <wx/listctrl.h>

#include <functional>
#include <unordered_map>

// Sent to the parent (a command event with the list's id) before the list scrolls.
wxDECLARE_EVENT(ZU_EVT_LIST_ENDSCROLL, wxCommandEvent);

class CListCtrlEx : public wxListCtrl
{
public:
    CListCtrlEx() = default;
    ~CListCtrlEx() override;
    CListCtrlEx(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxLC_REPORT);
    bool Create(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxLC_REPORT);

    // Appends a left-aligned column, with a header icon when iconId is not 0.
    int AddColumn(const char* title, UINT iconId = 0);
    // Sizes every column (see ZuChooseColumnWidths); nothing with no column or more than 32.
    void AutoSizeColumns(int fillColumn = -1, int firstColumn = -1, int headerColumn = -1);
    // The width the rows have to fill (before the first layout, the list's own).
    int RowsWidth() const;

    int GetFirstSelectedItem() const;
    void GetSelectedItems(CArrayEx<int>& items) const;
    // Only that item is selected (none for an index outside the list); answers the item count.
    int SelectOnly(int index);
    void SelectItems(const CArrayEx<int>& items);
    // Deletes the items from `from` on; with keepBlank the item at `from` is blanked (or an empty
    // one inserted) and kept.
    void TruncateItems(int from, BOOL keepBlank);

    void SetItemEnabled(int item, BOOL enable);
    BOOL IsItemEnabled(int item) const;
    // The image of an item or subitem, -1 when the item cannot be read.
    int GetItemImage(int item, int subItem) const;
    // The state image (0 none, 1.. the state images), -1 when the item cannot be read.
    int GetItemStateImage(int item, int subItem) const;
    void SetItemStateImage(int item, int subItem, int stateImage);

    bool Enable(bool enable = true) override;
    // Applies the row colour rules to every row (the list does so after changes of its own).
    void ApplyRowColours();
    // The text of a cell's tooltip: the whole text when it is cut off, else empty.
    wxString GetCellToolTip(int item, int subItem) const;

    // The window that shows the rows (the list itself when it has no such child).
    wxWindow* GetMainWindow() const;
    // Measures a text as the list shows it (the default is the list's font).
    int MeasureText(const wxString& text) const;

    CImageListEx m_ilHeader;
    CImageListEx m_ilHeaderDisabled;
    CImageListEx m_ilDisabled;
    wxImageList* m_pSavedImageList = nullptr;
    BOOL m_bStriped = FALSE;
    BOOL m_bGrayDisabledItems = FALSE;
    BOOL m_bNoItemState = FALSE;
    COLORREF m_crSelBk = COLORREF(-1);
    COLORREF m_crSelText = 0;
    COLORREF m_crBk = 0xFFFFFF;
    COLORREF m_crAltBk = 0xE1E1E1;
    COLORREF m_crText = 0;

private:
    void OnScroll(wxEvent& event);
    void OnRowsChanged(wxListEvent& event);
    void OnMotion(wxMouseEvent& event);
    void ScheduleColours();
    void NotifyScroll();

    bool m_coloursPending = false;
    mutable wxWindow* m_pMain = nullptr;
    // State images by (item data key, column); the toolkit's list has none of its own.
    std::unordered_map<long long, int> m_stateImages;
    mutable std::vector<int> m_charWidths;
};
