// Small functions the dialogs share: data exchange for combo boxes in both directions, and item
// functions for extended combo boxes, lists and list boxes. (The rich text functions are with the
// rich text control.)
#pragma once

#include "platform/String.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/listbox.h>

// The direction of one data exchange between a dialog's controls and its members.
struct CDataExchange
{
    wxWindow* m_pDlgWnd = nullptr;
    BOOL m_bSaveAndValidate = FALSE; // TRUE: member <- dialog
};

// Loading selects the first item whose data equals value (none: no selection); saving gives the
// selected item's data, 0 without selection.
void DDX_CBItemData(CDataExchange* pDX, int id, DWORD& value);
// Loading selects the first item whose text equals text without regard to case (none: no
// selection); saving gives the selected item's text, empty without selection (an edited text
// that names no item is not taken).
void DDX_CBSelectedString(CDataExchange* pDX, int id, CString& text);

int InsertComboExItem(CComboBoxExEx* box, const char* text, int image, int index);
void SetListItemImage(wxListCtrl* list, int item, int subItem, int image);
// State image state + 1: 0 the unchecked box, 1 the checked one.
void SetListItemCheck(CListCtrlEx* list, int item, int subItem, int state);
// The width of the widest item text plus twice the font's average character width (0 for an empty
// list). The list box scrolls to its contents by itself; the width is answered for the callers.
int UpdateListBoxExtent(wxListBox* box);
