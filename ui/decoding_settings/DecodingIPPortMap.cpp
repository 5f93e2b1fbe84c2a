#include "ui/decoding_settings/DecodingIPPortMap.h"

#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/text/StringHelpers.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/decoding_settings/model/PortMapPageRules.h"

#include <wx/button.h>

#include <algorithm>
#include <wx/sizer.h>

CDecodingIPPortMap::CDecodingIPPortMap(wxWindow* parent) : CDecodingSettingsPage(parent, kTemplateId)
{
    SetLabel("Port mapping");
    const struct
    {
        int id;
        const char* text;
    } kButtons[] = {
        {kSelectAllId, "&Select All"}, {kCheckId, "&Check"}, {kClearId, "C&lear"}, {kDefaultsId, "D&efaults"}};
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (const auto& b : kButtons)
        buttons->Add(new wxButton(this, b.id, b.text), 0, wxLEFT, 4);
    buttons->AddSpacer(10);
    m_pGrid = new CGridListCtrl(this, kGridId);
    // The list keeps 10 pixels from the page's right and bottom edges.
    auto* list = new wxBoxSizer(wxHORIZONTAL);
    list->AddSpacer(7);
    list->Add(m_pGrid, 1, wxEXPAND);
    list->AddSpacer(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(6);
    top->Add(buttons, 0, wxEXPAND);
    top->AddSpacer(4);
    top->Add(list, 1, wxEXPAND);
    top->AddSpacer(10);
    SetSizer(top);
    // The page's size: 505 by 309 dialog units of the 8-point dialog font (1.5 by 1.625 pixels
    // each), so that the toolkit's larger default font does not make the sheet outgrow the screen.
    SetMinSize(wxSize(505 * 3 / 2, 309 * 13 / 8));
    m_pGrid->Bind(ZU_EVT_GRID_BEGINLABELEDIT, &CDecodingIPPortMap::OnBeginLabelEdit, this);
    m_pGrid->Bind(ZU_EVT_GRID_ENDLABELEDIT, &CDecodingIPPortMap::OnEndLabelEdit, this);
    m_pGrid->Bind(ZU_EVT_GRID_ITEMCHANGING, &CDecodingIPPortMap::OnItemChanging, this);
    m_pGrid->Bind(ZU_EVT_GRID_ITEMCHANGED, &CDecodingIPPortMap::OnItemChanged, this);
    m_pGrid->Bind(ZU_EVT_GRID_COLUMNCLICK, &CDecodingIPPortMap::OnColumnClick, this);
    Bind(wxEVT_BUTTON, &CDecodingIPPortMap::OnSelectAll, this, kSelectAllId);
    Bind(wxEVT_BUTTON, &CDecodingIPPortMap::OnCheck, this, kCheckId);
    Bind(wxEVT_BUTTON, &CDecodingIPPortMap::OnClear, this, kClearId);
    Bind(wxEVT_BUTTON, &CDecodingIPPortMap::OnDefaults, this, kDefaultsId);
}

bool CDecodingIPPortMap::OnInitPage()
{
    ZuRegisterDecodingSettingsStrings();
    m_pGrid->SetupGrid(CGridListCtrl::kExFullRowSelect | CGridListCtrl::kExCheckBoxes,
                       kZuGridEditOnFirstClick | kZuGridSkipReadOnly, ZuLoadString(kZuIdsClickToEdit).GetString());
    for (int c = 0; c < kZuPortMapColumnCount; ++c)
        m_pGrid->InsertColumn(c, ZuPortMapColumnTitle(c), wxALIGN_LEFT, 10);
    for (int c : {kZuPortMapColCheck, kZuPortMapColProtocol, kZuPortMapColTransport})
        m_pGrid->SetColumnReadOnly(c, true);
    Layout();
    FillList();
    // The columns fit their contents with Port(s) taking the rest of the list's width: the width
    // the list has when the sheet shows, which the toolkit may report after interim ones.
    m_pGrid->KeepColumnsFitted(kZuPortMapColPorts);
    m_pGrid->SelectRow(0);
    m_pGrid->SetFocus();
    return true;
}

bool CDecodingIPPortMap::OnSetActive()
{
    FillList();
    return true;
}

void CDecodingIPPortMap::FillList()
{
    // The rows that were selected and focused stay so when they are there again.
    std::vector<uintptr_t> selected;
    for (int row : m_pGrid->GetSelectedItems())
        selected.push_back(m_pGrid->GetItemData(row));
    const int focusedRow = m_pGrid->GetFocusedItem();
    const bool hadFocus = focusedRow >= 0 && m_pGrid->GetItemCount() > 0;
    const uintptr_t focused = hadFocus ? m_pGrid->GetItemData(focusedRow) : 0;
    m_pGrid->BeginBatch();
    m_pGrid->DeleteAllItems();
    if (m_pPortMaps) {
        std::vector<CPortMapRow> rows = ZuPortMapRows(*m_pPortMaps);
        for (const CPortMapRow& r : rows) {
            const int row = m_pGrid->InsertItem(m_pGrid->GetItemCount(), CString());
            m_pGrid->SetItemData(row, r.data);
            m_pGrid->SetItemText(row, kZuPortMapColPorts, r.ports);
            m_pGrid->SetItemText(row, kZuPortMapColTransport, r.transport);
            m_pGrid->SetItemText(row, kZuPortMapColProtocol, r.protocol);
            // The check box shows the item's state; nothing is asked or stored for it.
            m_pGrid->SetCheck(row, r.checked, false);
        }
    }
    Sort();
    std::vector<int> reselect;
    for (int row = 0; row < m_pGrid->GetItemCount(); ++row) {
        const uintptr_t data = m_pGrid->GetItemData(row);
        if (std::find(selected.begin(), selected.end(), data) != selected.end()) reselect.push_back(row);
        if (hadFocus && data == focused) m_pGrid->SetFocusedItem(row);
    }
    m_pGrid->SetSelectedItems(reselect);
    m_pGrid->EndBatch();
}

void CDecodingIPPortMap::Sort()
{
    if (!m_pPortMaps) return;
    const IPPortMapSet& set = *m_pPortMaps;
    const int column = m_nSortColumn;
    m_pGrid->SortItems([&set, column](uintptr_t a, uintptr_t b) {
        return ZuComparePortMapRows(set, uint32_t(a), uint32_t(b), column);
    });
}

void CDecodingIPPortMap::ShowError(const CString& text)
{
    ZuMessageBox(text.GetString(), MB_ICONERROR, IDOK);
}

void CDecodingIPPortMap::OnBeginLabelEdit(CGridListEvent& event)
{
    m_pGrid->OnBeginLabelEdit(event);
}

void CDecodingIPPortMap::OnEndLabelEdit(CGridListEvent& event)
{
    m_pGrid->CloseEditor();
    if (!event.m_text || !m_pPortMaps) return;
    const uint32_t row = uint32_t(m_pGrid->GetItemData(event.m_nRow));
    const CPortEditOutcome out = ZuApplyPortEdit(*m_pPortMaps, row, event.m_text);
    if (!out.message.IsEmpty()) {
        ShowError(out.message);
        return;
    }
    if (out.stored) m_pGrid->SetItemText(event.m_nRow, kZuPortMapColPorts, out.cellText);
}

void CDecodingIPPortMap::OnItemChanging(CGridListEvent& event)
{
    if (!event.m_bNewCheck || !m_pPortMaps) return;
    CString message;
    if (!ZuMayCheckPortRow(*m_pPortMaps, uint32_t(m_pGrid->GetItemData(event.m_nRow)), message)) {
        event.Veto();
        ShowError(message);
    }
}

void CDecodingIPPortMap::OnItemChanged(CGridListEvent& event)
{
    if (!m_pPortMaps) return;
    CString cell;
    if (ZuStorePortRowCheck(*m_pPortMaps, uint32_t(m_pGrid->GetItemData(event.m_nRow)), event.m_bNewCheck, &cell))
        m_pGrid->SetItemText(event.m_nRow, kZuPortMapColPorts, cell);
}

void CDecodingIPPortMap::OnColumnClick(CGridListEvent& event)
{
    m_nSortColumn = event.m_nColumn;
    Sort();
}

void CDecodingIPPortMap::OnSelectAll(wxCommandEvent&)
{
    m_pGrid->SelectAllItems();
}

void CDecodingIPPortMap::SetSelectedChecks(bool check)
{
    for (int row : m_pGrid->GetSelectedItems())
        m_pGrid->SetCheck(row, check);
}

void CDecodingIPPortMap::OnCheck(wxCommandEvent&)
{
    SetSelectedChecks(true);
}

void CDecodingIPPortMap::OnClear(wxCommandEvent&)
{
    SetSelectedChecks(false);
}

void CDecodingIPPortMap::OnDefaults(wxCommandEvent&)
{
    if (!m_pPortMaps) return;
    ZuResetPortMaps(*m_pPortMaps, true);
    FillList();
}
