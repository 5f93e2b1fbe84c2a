#include "ui/widgets/controls/ControlFunctions.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>

namespace {
wxItemContainer* Container(CDataExchange* pDX, int id)
{
    if (!pDX || !pDX->m_pDlgWnd) return nullptr;
    return dynamic_cast<wxItemContainer*>(pDX->m_pDlgWnd->FindWindow(id));
}

int Selection(wxItemContainer* box)
{
    if (auto* combo = dynamic_cast<wxComboBox*>(box)) return combo->GetSelection();
    if (auto* choice = dynamic_cast<wxChoice*>(box)) return choice->GetSelection();
    if (auto* list = dynamic_cast<wxListBox*>(box)) return list->GetSelection();
    return wxNOT_FOUND;
}

void Select(wxItemContainer* box, int index)
{
    if (auto* combo = dynamic_cast<wxComboBox*>(box)) {
        combo->SetSelection(index);
        if (index == wxNOT_FOUND && !combo->HasFlag(wxCB_READONLY)) combo->ChangeValue(wxEmptyString);
    } else if (auto* choice = dynamic_cast<wxChoice*>(box)) {
        choice->SetSelection(index);
    } else if (auto* list = dynamic_cast<wxListBox*>(box)) {
        list->SetSelection(index);
    }
}
} // namespace

void DDX_CBItemData(CDataExchange* pDX, int id, DWORD& value)
{
    wxItemContainer* box = Container(pDX, id);
    if (!box) return;
    if (pDX->m_bSaveAndValidate) {
        const int sel = Selection(box);
        value = sel == wxNOT_FOUND || !box->HasClientUntypedData()
                    ? 0
                    : DWORD(reinterpret_cast<wxUIntPtr>(box->GetClientData(unsigned(sel))));
        return;
    }
    int found = wxNOT_FOUND;
    if (box->HasClientUntypedData())
        for (unsigned i = 0; i < box->GetCount() && found == wxNOT_FOUND; ++i)
            if (DWORD(reinterpret_cast<wxUIntPtr>(box->GetClientData(i))) == value) found = int(i);
    Select(box, found);
}

void DDX_CBSelectedString(CDataExchange* pDX, int id, CString& text)
{
    wxItemContainer* box = Container(pDX, id);
    if (!box) return;
    if (pDX->m_bSaveAndValidate) {
        const int sel = Selection(box);
        text = sel == wxNOT_FOUND ? CString() : CString(box->GetString(unsigned(sel)).utf8_str().data());
        return;
    }
    Select(box, box->FindString(wxString::FromUTF8(text.GetString()), false));
}

int InsertComboExItem(CComboBoxExEx* box, const char* text, int image, int index)
{
    return box ? box->AddItem(text, image, index, 0) : -1;
}

void SetListItemImage(wxListCtrl* list, int item, int subItem, int image)
{
    if (list) list->SetItemColumnImage(item, subItem, image);
}

void SetListItemCheck(CListCtrlEx* list, int item, int subItem, int state)
{
    if (list) list->SetItemStateImage(item, subItem, state + 1);
}

int UpdateListBoxExtent(wxListBox* box)
{
    if (!box || box->GetCount() == 0) return 0;
    wxClientDC dc(box);
    dc.SetFont(box->GetFont());
    int widest = 0;
    for (unsigned i = 0; i < box->GetCount(); ++i)
        widest = std::max(widest, dc.GetTextExtent(box->GetString(i)).x);
    return widest + 2 * dc.GetCharWidth();
}
