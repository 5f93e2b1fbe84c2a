// The "Port mapping" page of the Decoding Settings sheet: the port-map set of a settings record in
// a grid of protocol/transport rows, whose port lists are edited in place and whose check boxes
// enable the items. The page works on the set directly and keeps no copy.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "ui/decoding_settings/GridListCtrl.h"

#include <wx/panel.h>

// A page of the sheet: set up once before the sheet shows, told whenever it becomes active.
class CDecodingSettingsPage : public wxPanel
{
public:
    using wxPanel::wxPanel;
    virtual bool OnInitPage() { return true; }
    virtual bool OnSetActive() { return true; }
};

class CDecodingIPPortMap : public CDecodingSettingsPage
{
public:
    static constexpr int kTemplateId = 1602;
    static constexpr int kGridId = 2185;
    static constexpr int kSelectAllId = 2189;
    static constexpr int kCheckId = 1536;
    static constexpr int kClearId = 1537;
    static constexpr int kDefaultsId = 1535;

    explicit CDecodingIPPortMap(wxWindow* parent);

    // Grid set-up, the columns, the rows, column widths, row 0 selected with its editable column
    // current, the focus on the grid.
    bool OnInitPage() override;
    // Rebuilds the rows from the set.
    bool OnSetActive() override;
    // Rebuilds the rows from the set, sorted by the sort column.
    void FillList();

    CGridListCtrl& GetGrid() { return *m_pGrid; }

    IPPortMapSet* m_pPortMaps = nullptr;
    int m_nSortColumn = 1;

private:
    void OnBeginLabelEdit(CGridListEvent& event);
    void OnEndLabelEdit(CGridListEvent& event);
    void OnItemChanging(CGridListEvent& event);
    void OnItemChanged(CGridListEvent& event);
    void OnColumnClick(CGridListEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnDefaults(wxCommandEvent& event);
    void SetSelectedChecks(bool check);
    void Sort();
    void ShowError(const CString& text);

    CGridListCtrl* m_pGrid = nullptr;
};
