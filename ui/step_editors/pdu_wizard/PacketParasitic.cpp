#include "ui/step_editors/pdu_wizard/PacketParasitic.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/SmallDialogs.h"

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <functional>

namespace {

wxColour Colour(COLORREF c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A presence icon drawn by the platform's renderer: a check box or radio button, with a green
// or red question mark for conditional members.
wxBitmap PresenceBitmap(wxWindow* window, UINT id)
{
    wxBitmap bitmap(16, 16, 32);
    bitmap.UseAlpha();
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxRect rect(1, 1, 14, 14);
        const bool radio = id == ZU_ICON_ALTERNATIVE_OFF || id == ZU_ICON_ALTERNATIVE_ON;
        const bool checked =
            id == ZU_ICON_OPTIONAL_PRESENT || id == ZU_ICON_ALTERNATIVE_ON || id == ZU_ICON_CONDITIONAL_PRESENT;
        if (radio)
            wxRendererNative::Get().DrawRadioBitmap(window, dc, rect, checked ? int(wxCONTROL_CHECKED) : 0);
        else if (id == ZU_ICON_CONDITIONAL_PRESENT || id == ZU_ICON_CONDITIONAL_ABSENT) {
            wxRendererNative::Get().DrawCheckBox(window, dc, rect, 0);
            dc.SetTextForeground(id == ZU_ICON_CONDITIONAL_PRESENT ? wxColour(0, 160, 0) : wxColour(220, 0, 0));
            dc.SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
            const wxSize q = dc.GetTextExtent("?");
            dc.DrawText("?", (16 - q.x) / 2, (16 - q.y) / 2);
        } else
            wxRendererNative::Get().DrawCheckBox(window, dc, rect, checked ? int(wxCONTROL_CHECKED) : 0);
    }
    return bitmap;
}

} // namespace

CZuPacketParasitic::CZuPacketParasitic() : CParasiticTreeView([] { return new CZuPacketTreeViewEx; })
{
    m_core = std::make_unique<CZuPacketParasiticCore>(*GetTreeView(), *this);
    Tree()->m_pOwner = this;
}

CZuPacketParasitic::~CZuPacketParasitic()
{
    if (m_pTreeHandler) {
        GetTreeView()->RemoveEventHandler(m_pTreeHandler);
        delete m_pTreeHandler;
    }
    // The rows point into the caller's value.
    GetTreeView()->DeleteAllItemsAndData();
}

bool CZuPacketParasitic::Create(wxWindow* parent, wxWindowID id)
{
    if (!CParasiticTreeView::Create(parent, id, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS))
        return false;
    // A click selects a row only inside the tree column.
    Tree()->m_bHitInTreeColumn = TRUE;
    Tree()->m_nMenuId = ZU_MENU_PACKET_TREE;
    m_bShowSelAlways = TRUE;
    m_font = wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Consolas");
    if (m_font.IsOk()) SetFont(m_font);
    LoadImages();
    MakeEditors();
    InsertColumn("Name", COL_RIGHT_IMAGE, 0, 2);
    InsertColumn("Value", 0, 5, 0, -1, -1, TRUE);
    m_bToolTips = TRUE;
    CTreeViewEx::RegisterMenu(ZU_MENU_PACKET_TREE, [] {
        auto* menu = new wxMenu;
        menu->Append(ZuToWxId(ID_EDIT_FIND), "&Find...\tCtrl+F");
        menu->Append(ZuToWxId(ID_EDIT_REPEAT), "F&ind Next\tF3");
        menu->AppendSeparator();
        menu->AppendCheckItem(ZuToWxId(ZU_ID_OVERWRITE_RAW), "&Overwrite with Raw Data");
        return menu;
    });
    // The tree's mouse, keys, wheel and scrolling pass the field tree's rules first.
    m_pTreeHandler = new wxEvtHandler;
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL})
        m_pTreeHandler->Bind(type, &CZuPacketParasitic::OnTreeMouse, this);
    m_pTreeHandler->Bind(wxEVT_KEY_DOWN, &CZuPacketParasitic::OnTreeKey, this);
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        m_pTreeHandler->Bind(type, [this](wxScrollWinEvent& e) {
            if (e.GetOrientation() == wxVERTICAL) EndEdit(true, true);
            e.Skip();
        });
    m_pTreeHandler->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (!EndEdit(true, false)) return;
            m_core->ToggleRawData();
            Sync();
        },
        ZuToWxId(ZU_ID_OVERWRITE_RAW));
    m_pTreeHandler->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(m_core->CanToggleRawData());
            e.Check(m_core->IsRawDataTicked());
        },
        ZuToWxId(ZU_ID_OVERWRITE_RAW));
    if (ZuUiTraceOn())
        m_pTreeHandler->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            TraceRows();
            e.Skip();
        });
    GetTreeView()->PushEventHandler(m_pTreeHandler);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter([this] {
            SetInitialNameWidth();
            PlaceEditor();
        });
    });
    return true;
}

void CZuPacketParasitic::LoadImages()
{
    ZuRegisterPaneIcons();
    CreateDataTypeImageList(m_images, true);
    m_core->DataTypeIcons() = m_images.Indexes();
    for (UINT id = ZU_ICON_OPTIONAL_ABSENT; id <= ZU_ICON_ALTERNATIVE_ON; ++id)
        m_core->SetPresenceIconIndex(id, m_images.wxImageList::Add(PresenceBitmap(this, id)));
    SetImageList(&m_images);
}

void CZuPacketParasitic::SetInitialNameWidth()
{
    // The Name column starts at half the view's width and keeps that share while the view is
    // sized, until the user drags its divider.
    const int width = GetClientSize().x;
    if (width <= 0 || m_header.empty()) return;
    if (m_nAutoNameWidth >= 0 && m_header[0].width != m_nAutoNameWidth) return;
    if (m_header[0].width == width / 2) return;
    m_nAutoNameWidth = width / 2;
    m_header[0].width = width / 2;
    OnHeaderChanged();
    RecalcLayout();
    CParasiticTreeView::Refresh(false);
}

void CZuPacketParasitic::Sync()
{
    SetInitialNameWidth();
    if (IsEditing() && !m_core->IsEditing()) DestroyEditor();
    Tree()->Sync();
    RecalcLayout();
    CParasiticTreeView::Refresh(false);
}

void CZuPacketParasitic::Refresh(bool first, const CZuBitString* encoding)
{
    GetTreeView()->Freeze();
    LockNotifications();
    m_core->Refresh(first, encoding);
    UnlockNotifications();
    GetTreeView()->Thaw();
    Sync();
}

wxWindow* CZuPacketParasitic::GetEditor() const
{
    if (m_pEdit) return m_pEdit;
    return m_pCombo;
}

CString CZuPacketParasitic::GetColumnToolTip(HTREEITEM item, int column, UINT flags, int, CString& title)
{
    return m_core->GetColumnToolTip(item, column, flags, title);
}

COLORREF CZuPacketParasitic::GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused)
{
    const COLORREF c = m_core->GetTextColor(item, column, selected);
    if (c != kZuWzBaseColor) return c;
    return CParasiticTreeView::GetTextColor(item, column, selected, focused);
}

COLORREF CZuPacketParasitic::GetBkColor(HTREEITEM item, int column, BOOL selected, BOOL focused, BOOL inSelectedSubtree)
{
    const COLORREF c = m_core->GetBkColor(item, column, selected, inSelectedSubtree);
    if (c != kZuWzBaseColor) return c;
    return CParasiticTreeView::GetBkColor(item, column, selected, focused, inSelectedSubtree);
}

// ---- Host ----

int CZuPacketParasitic::MessageBox(const CString& text, UINT style)
{
    if (m_messageBox) return m_messageBox(text, style);
    return AppMessageBox(this, nullptr, text.GetString(), style, 0);
}

void CZuPacketParasitic::Beep()
{
    wxBell();
}

void CZuPacketParasitic::DontShowAgain(int id, const CString& text)
{
    DontShowAgainBox(id, MB_OK | MB_ICONINFORMATION, IDOK, this, text, FALSE);
}

void CZuPacketParasitic::ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte)
{
    if (m_onShowEncoding) m_onShowEncoding(bits, firstByte, lastByte);
}

void CZuPacketParasitic::ShowEncodingMessage(const CString& text, bool error)
{
    if (m_onShowEncodingMessage) m_onShowEncodingMessage(text, error);
}

// ---- Editing ----

void CZuPacketParasitic::BeginEdit(HTREEITEM row)
{
    if (!EndEdit(true, false)) return;
    if (!row) row = GetTreeView()->Tree().GetCaret();
    const CZuInPlaceEditor editor = m_core->BeginEdit(row);
    if (editor.kind != ZuInPlaceKind::None) OpenEditor(row, editor);
    Sync();
}

void CZuPacketParasitic::MakeEditors()
{
    // The editors are made once, hidden, as children of the top-level window, and shown over the
    // edited cell: a control shown inside the tree window later is not drawn by the toolkit.
    wxWindow* parent = EditorParent();
    m_pEditLine = new CEditEx(parent, ZU_IDC_INPLACE_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER | wxBORDER_NONE);
    m_pEditMulti = new CEditEx(parent, ZU_IDC_INPLACE_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxBORDER_NONE);
    m_pComboClosed = new CComboBoxExEx(parent, ZU_IDC_INPLACE_COMBO, wxDefaultPosition, wxDefaultSize,
                                       wxCB_DROPDOWN | wxCB_READONLY);
    m_pComboOpen = new CComboBoxExEx(parent, ZU_IDC_INPLACE_COMBO, wxDefaultPosition, wxDefaultSize, wxCB_DROPDOWN);
    for (CEditEx* edit : {m_pEditLine, m_pEditMulti}) {
        edit->Hide();
        edit->SetFont(m_font);
        // A one-line edit's limit is raised to the largest text a value may have; a multi-line
        // one has no limit of its own here.
        if (!edit->IsMultiLine()) edit->SetMaxLength(ZU_INPLACE_TEXT_LIMIT);
        edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent& e) {
            e.Skip();
            if (m_pEdit != edit || m_bFilling) return;
            m_core->OnEditTextChanged(ZuText(edit->GetValue()));
            Tree()->m_crEditText = m_core->GetEditTextColor();
            edit->SetForegroundColour(Tree()->m_crEditText ? Colour(Tree()->m_crEditText)
                                                           : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
            edit->Refresh();
            if (edit->IsMultiLine()) PlaceEditor();
        });
        edit->Bind(wxEVT_KEY_DOWN, &CZuPacketParasitic::OnEditorKey, this);
    }
    for (CComboBoxExEx* combo : {m_pComboClosed, m_pComboOpen}) {
        combo->Hide();
        combo->SetFont(m_font);
        combo->Bind(wxEVT_COMBOBOX, [this, combo](wxCommandEvent& e) {
            if (m_pCombo != combo || m_bFilling) return;
            m_bComboChosen = true;
            const CString text = m_core->OnComboSelChange(e.GetSelection());
            if (!m_core->IsEditEnumerated()) {
                m_bFilling = true;
                combo->SetValue(ZuWx(text));
                m_bFilling = false;
            }
            // A closed list's choice is final at once.
            if (m_core->IsEditEnumerated())
                CallAfter([this] {
                    m_core->OnComboCloseUp(true);
                    Sync();
                });
        });
        combo->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { m_bListShown = true; });
        combo->Bind(wxEVT_COMBOBOX_CLOSEUP, [this, combo](wxCommandEvent&) {
            m_bListShown = false;
            if (m_pCombo != combo || m_bComboChosen) return;
            CallAfter([this] {
                if (m_pCombo && m_core->OnComboCloseUp(false)) Sync();
            });
        });
        combo->Bind(wxEVT_TEXT, [this, combo](wxCommandEvent&) {
            if (m_pCombo != combo || m_bFilling || m_core->IsEditEnumerated()) return;
            m_core->OnEditTextChanged(ZuText(combo->GetValue()));
            Tree()->m_crEditText = m_core->GetEditTextColor();
            combo->SetForegroundColour(Tree()->m_crEditText ? Colour(Tree()->m_crEditText) : wxNullColour);
            combo->Refresh();
        });
        combo->Bind(wxEVT_KEY_DOWN, &CZuPacketParasitic::OnEditorKey, this);
    }
}

void CZuPacketParasitic::OpenEditor(HTREEITEM row, const CZuInPlaceEditor& editor)
{
    RECT cell;
    if (!GetCellRect(row, 1, &cell)) return;
    ToEditorParent(cell);
    const int height = cell.bottom - cell.top;
    m_bFilling = true;
    if (editor.kind == ZuInPlaceKind::Combo) {
        m_pCombo = editor.enumerated ? m_pComboClosed : m_pComboOpen;
        m_pCombo->Clear();
        for (const CString& entry : editor.entries)
            m_pCombo->Append(ZuWx(entry));
        if (editor.selection >= 0) m_pCombo->SetSelection(editor.selection);
        if (!editor.enumerated) m_pCombo->SetValue(ZuWx(editor.text));
        m_pCombo->SetForegroundColour(wxNullColour);
        if (editor.toolTip.IsEmpty())
            m_pCombo->UnsetToolTip();
        else
            m_pCombo->SetToolTip(ZuWx(editor.toolTip));
        m_bComboChosen = false;
        m_bListShown = false;
        m_pCombo->SetSize(cell.left + 1, cell.top - 2, cell.right - cell.left - 1, -1);
        m_pCombo->Show();
        m_pCombo->Raise();
        m_pCombo->SetFocus();
        if (editor.enumerated) m_pCombo->Popup();
    } else {
        m_pEdit = editor.multiLine ? m_pEditMulti : m_pEditLine;
        m_pEdit->SetValue(ZuWx(editor.text));
        m_pEdit->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        m_pEdit->SetToolTipText(editor.toolTip, FALSE);
        m_pEdit->SetSize(cell.left + 3, cell.top, cell.right - cell.left - 6, height);
        m_pEdit->Show();
        m_pEdit->Raise();
        m_pEdit->SetFocus();
        if (editor.multiLine)
            PlaceEditor();
        else
            m_pEdit->SelectAll();
    }
    m_bFilling = false;
}

void CZuPacketParasitic::DestroyEditor()
{
    wxWindow* editor = GetEditor();
    m_pEdit = nullptr;
    m_pCombo = nullptr;
    Tree()->m_crEditText = 0;
    if (editor) editor->Hide();
    GetTreeView()->SetFocus();
}

bool CZuPacketParasitic::EndEdit(bool takeOver, bool quiet)
{
    if (!IsEditing()) return true;
    const CString text = m_pEdit ? ZuText(m_pEdit->GetValue()) : ZuText(m_pCombo->GetValue());
    const bool readOnly = m_pCombo && m_core->IsEditEnumerated();
    const auto answer = m_core->EndEdit(takeOver, quiet, text, readOnly);
    if (answer == CZuPacketParasiticCore::ZuEndAnswer::KeepEditing) {
        if (m_pEdit) {
            m_pEdit->SetInsertionPointEnd();
            m_pEdit->SetFocus();
        } else if (m_pCombo) {
            m_pCombo->SetInsertionPointEnd();
            m_pCombo->SetFocus();
        }
        return false;
    }
    DestroyEditor();
    Sync();
    return answer == CZuPacketParasiticCore::ZuEndAnswer::Closed;
}

void CZuPacketParasitic::PlaceEditor()
{
    HTREEITEM row = m_core->GetEditRow();
    wxWindow* editor = GetEditor();
    if (!row || !editor) return;
    RECT cell;
    const wxSize client = GetTreeView()->GetClientSize();
    if (!GetCellRect(row, 1, &cell) || cell.right - cell.left < cell.bottom - cell.top || cell.bottom > client.y) {
        EndEdit(true, true);
        return;
    }
    const int clientBottom = ToEditorParent(cell, client.y);
    if (m_pCombo) {
        m_pCombo->SetSize(cell.left + 1, cell.top - 2, cell.right - cell.left - 1, -1);
        return;
    }
    RECT inner{cell.left + 3, cell.top, cell.right - 3, cell.bottom};
    if (m_pEdit->IsMultiLine()) {
        const CZuFittedEdit fit = ZuFitMultiLineEdit(inner, m_pEdit->GetNumberOfLines(), clientBottom);
        m_pEdit->SetWindowStyleFlag((m_pEdit->GetWindowStyleFlag() & ~(wxBORDER_MASK | wxVSCROLL)) |
                                    (fit.border ? wxBORDER_SIMPLE : wxBORDER_NONE) | (fit.vScroll ? wxVSCROLL : 0));
        inner = fit.rect;
    }
    m_pEdit->SetSize(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
}

wxWindow* CZuPacketParasitic::EditorParent() const
{
    return wxGetTopLevelParent(const_cast<CZuPacketParasitic*>(this));
}

int CZuPacketParasitic::ToEditorParent(RECT& rect, int treeBottom) const
{
    const wxPoint origin = EditorParent()->ScreenToClient(GetTreeView()->ClientToScreen(wxPoint(0, 0)));
    rect.left += origin.x;
    rect.right += origin.x;
    rect.top += origin.y;
    rect.bottom += origin.y;
    return treeBottom + origin.y;
}

void CZuPacketParasitic::OnEditorKey(wxKeyEvent& e)
{
    if (e.ControlDown()) {
        e.Skip();
        return;
    }
    if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
        if (m_pCombo && m_bListShown) {
            e.Skip();
            return;
        }
        CallAfter([this] { EndEdit(true, false); });
        return;
    }
    if (e.GetKeyCode() == WXK_ESCAPE) {
        CallAfter([this] { EndEdit(false, false); });
        return;
    }
    if (e.GetKeyCode() == WXK_F4 && m_pCombo && m_bListShown) {
        m_pCombo->Dismiss();
        if (m_core->IsEditEnumerated()) CallAfter([this] { EndEdit(true, false); });
        return;
    }
    e.Skip();
}

// ---- Observation trace ----

void CZuPacketParasitic::TraceRows()
{
    // Each row shown (the root and the rows below expanded ones): its name and value texts, depth,
    // whether it has rows below and shows them, the screen rectangles of its Name and Value cells
    // and of its presence icon (none: -1).
    std::string rows;
    const auto point = [](const wxPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    const std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM row, int depth) {
        for (; row; row = row->next) {
            RECT name{}, value{};
            if (!GetCellRect(row, 0, &name) || !GetCellRect(row, 1, &value)) continue;
            wxPoint icon(-1, -1);
            const CRowPaint plan = PlanRow(row, false, false);
            if (!plan.cells.empty() && plan.cells[0].rightImage >= 0)
                icon = GetTreeView()->ClientToScreen(
                    wxPoint((plan.cells[0].rightPlace.left + plan.cells[0].rightPlace.right) / 2,
                            (plan.cells[0].rightPlace.top + plan.cells[0].rightPlace.bottom) / 2));
            const bool expanded = (row->state & TVIS_EXPANDED) != 0;
            rows +=
                std::string(rows.empty() ? "" : ",") + "{\"name\":" + ZuJsonText(GetColumnText(row, 0).GetString()) +
                ",\"value\":" + ZuJsonText(GetColumnText(row, 1).GetString()) + ",\"depth\":" + std::to_string(depth) +
                ",\"children\":" + (row->firstChild ? "1" : "0") + ",\"expanded\":" + (expanded ? "1" : "0") +
                ",\"name_at\":\"" + point(GetTreeView()->ClientToScreen(wxPoint(name.left, name.top))) + "," +
                std::to_string(name.right - name.left) + "," + std::to_string(name.bottom - name.top) +
                "\",\"value_at\":\"" + point(GetTreeView()->ClientToScreen(wxPoint(value.left, value.top))) + "," +
                std::to_string(value.right - value.left) + "," + std::to_string(value.bottom - value.top) +
                "\",\"icon_at\":\"" + point(icon) + "\"}";
            if (expanded) walk(row->firstChild, depth + 1);
        }
    };
    walk(m_core->GetRootRow(), 0);
    HTREEITEM edited = m_core->GetEditRow();
    const std::string line = "[" + rows + "]" + (edited ? GetColumnText(edited, 0).GetString() : "");
    if (line == m_lastTrace) return;
    m_lastTrace = line;
    ZuUiTrace("fields", {{"rows", "[" + rows + "]"},
                         {"editing", edited ? std::string(GetColumnText(edited, 0).GetString()) : ""}});
}

// ---- Mouse and keys ----

void CZuPacketParasitic::OnTreeMouse(wxMouseEvent& e)
{
    const wxEventType type = e.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        EndEdit(true, true);
        e.Skip();
        return;
    }
    if (IsEditing() && !EndEdit(true, false)) return; // a refused text swallows the click
    if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP) {
        e.Skip();
        return;
    }
    int column = -1;
    UINT flags = 0;
    HTREEITEM row = CColumnTreeLayout::HitTest(POINT{e.GetX(), e.GetY()}, &column, &flags);
    CZuInPlaceEditor editor;
    const ZuClickResult result = m_core->OnClick(row, column, flags, type == wxEVT_LEFT_DCLICK, &editor);
    if (result == ZuClickResult::Default) {
        e.Skip();
        return;
    }
    GetTreeView()->SetFocus();
    // The editor opens once the click is over.
    if (editor.kind != ZuInPlaceKind::None)
        CallAfter([this, row, editor] {
            if (m_core->IsEditing() && m_core->GetEditRow() == row && !IsEditing()) OpenEditor(row, editor);
        });
    Sync();
}

void CZuPacketParasitic::OnTreeKey(wxKeyEvent& e)
{
    if (!IsEditing() && !e.ControlDown()) {
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            BeginEdit(nullptr);
            return;
        }
        if (e.GetKeyCode() == WXK_SPACE) {
            if (HTREEITEM caret = GetTreeView()->Tree().GetCaret()) m_core->TogglePresence(caret);
            Sync();
            return;
        }
    }
    e.Skip();
}
