#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/values/Equality.h"
#include "datatypes/values/RawDataOverwrite.h"
#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/values/ViewText.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/MessageBoxStyles.h"

#include <algorithm>

namespace {

// A cause ends the sentence the message puts it in: its own final dots go.
CString WithoutFinalDots(CString text)
{
    while (!text.IsEmpty() && text[text.GetLength() - 1] == '.')
        text = text.Left(text.GetLength() - 1);
    return text;
}

} // namespace

CZuFittedEdit ZuFitMultiLineEdit(const RECT& cell, int lineCount, int clientBottom)
{
    CZuFittedEdit fit;
    fit.rect = cell;
    const int cellHeight = cell.bottom - cell.top;
    if (lineCount >= 2) {
        const int lines = std::min(lineCount, 5);
        fit.border = true;
        fit.vScroll = lineCount >= 6;
        fit.rect.left = cell.left - 1;
        fit.rect.right = cell.right + 1;
        fit.rect.top = cell.top - 1;
        fit.rect.bottom = cell.top + lines * cellHeight + 1;
    }
    if (fit.rect.bottom > clientBottom) {
        const int up = fit.rect.bottom - clientBottom;
        fit.rect.top -= up;
        fit.rect.bottom -= up;
    }
    return fit;
}

CZuPacketParasiticCore::CZuPacketParasiticCore(CTreeViewCore& tree, IZuPacketTreeHost& host)
    : m_tree(tree), m_host(host)
{
}

CZuPacketParasiticCore::~CZuPacketParasiticCore() = default;

void CZuPacketParasiticCore::SetPresenceIconIndex(UINT id, int index)
{
    for (auto& entry : m_presenceIcons)
        if (entry.first == id) {
            entry.second = index;
            return;
        }
    m_presenceIcons.emplace_back(id, index);
}

int CZuPacketParasiticCore::PresenceIconIndex(UINT id) const
{
    for (const auto& entry : m_presenceIcons)
        if (entry.first == id) return entry.second;
    return -1;
}

void CZuPacketParasiticCore::SetEditable(bool editable, bool greyed, const CString& reason)
{
    m_bEditable = editable;
    m_bGreyed = greyed;
    m_strReadOnlyReason = reason;
}

// ---- Refresh and decoding ----

void CZuPacketParasiticCore::Refresh(bool first, const CZuBitString* encoding)
{
    (void)first;
    ++m_nRefreshCount;
    // The rows are rebuilt: an open editor's row does not outlive them (the window closes an
    // editor that IsEditing no longer reports).
    DropEditState();
    CZuDV* value = GetValue();
    if (!value) return;
    if (m_bEncodingPanel) {
        if (encoding) {
            m_encoding = *encoding;
        } else {
            CZuValPath selectedPath;
            bool haveSelected = false;
            if (m_ppSelectedField && *m_ppSelectedField) {
                CZuDVRef(*m_ppSelectedField, 1).GetAbsPath(selectedPath);
                haveSelected = true;
            }
            const DWORD opts = m_dwCodecFlags | ZU_WZ_CODEC_OPTS;
            CString error;
            CZuBitString bits;
            auto encode = [&] {
                try {
                    value->Encode(bits, opts);
                } catch (const CException& e) {
                    error = ZuGetExceptionText(e);
                }
            };
            if (m_withContextNode && m_pEncodingContextNode)
                m_withContextNode(m_pEncodingContextNode, encode);
            else
                encode();
            m_encoding = bits;
            if (m_bLocalPrimitive) {
                m_host.ShowEncodingMessage(
                    "This PDU is a local service primitive and thus has no standardized encoding.", false);
            } else if (!error.IsEmpty()) {
                m_host.ShowEncodingMessage("PDU encoding error: " + error, true);
            } else {
                try {
                    std::unique_ptr<CZuDV> decoded = value->GetDTD()->CreateDV(0, nullptr, -1);
                    CZuExceptions errors;
                    decoded->Decode(m_encoding, &errors, opts);
                    if (errors.GetSize() == 0 && ZuIsEqual(decoded.get(), value, ZU_EQ_FIELDS)) {
                        // The decoded copy knows where each field's bits lie.
                        *m_ppValue = decoded.release();
                        delete value;
                        value = *m_ppValue;
                        if (haveSelected) *m_ppSelectedField = CZuDVRef(value, 1).FindByPathReadOnly(selectedPath);
                    }
                } catch (const CException&) {
                    // The value stays as it is; its rows get no encoding positions.
                }
                m_host.ShowEncoding(m_encoding, -1, -1);
            }
        }
    }
    RebuildRows();
    // The caret row's field is highlighted in the encoding.
    if (m_bEncodingPanel && !m_bLocalPrimitive) {
        const CZuDV* caret = GetCaretDV();
        if (caret && caret->HasEncPos()) {
            const CZuDV::EncPos pos = caret->GetEncPos();
            if (pos.valuePos.first >= 0 && pos.valuePos.last >= pos.valuePos.first)
                m_host.ShowEncoding(m_encoding, pos.valuePos.first / 8, pos.valuePos.last / 8);
        }
    }
}

void CZuPacketParasiticCore::RebuildRows()
{
    CZuDV* value = GetValue();
    CString rootText = m_pName ? *m_pName : CString();
    if (!rootText.IsEmpty() && !m_strTypeLabel.IsEmpty()) rootText += " ::= ";
    rootText += m_strTypeLabel;
    const int image = m_icons.GetImageIndex(value->GetDTD());
    const CZuDV* caret = m_ppSelectedField ? *m_ppSelectedField : nullptr;
    CTreeItems& items = m_tree.Tree();
    if (value->IsPrimitive()) {
        // A primitive top value: a plain root row and one child that carries the value.
        m_tree.DeleteAllItemsAndData();
        HTREEITEM root = items.InsertItem(rootText, nullptr, TVI_LAST, image, image);
        ZuInsertDVItems(m_tree, root, -1, CString(), value, caret, true, true, false, image, nullptr, nullptr, TVI_LAST,
                        m_icons, true);
        if (!caret && !items.GetCaret()) m_tree.SetCaretKeepSelection(root);
    } else {
        HTREEITEM existing = items.GetRootItem();
        if (existing && !Payload(existing)) {
            m_tree.DeleteAllItemsAndData();
            existing = nullptr;
        }
        HTREEITEM root = ZuInsertDVItems(m_tree, nullptr, -1, rootText, value, caret, true, true, false, image, nullptr,
                                         existing, TVI_LAST, m_icons, true);
        if (!items.GetCaret()) m_tree.SetCaretKeepSelection(root);
    }
    if (m_ppSelectedField) *m_ppSelectedField = nullptr;
    items.Expand(items.GetRootItem(), TVE_EXPAND);
}

CString CZuPacketParasiticCore::DecodeEncoding(const CZuBitString& bits, bool reencode, bool askIfBroken)
{
    CZuDV* value = GetValue();
    if (!value) return CString();
    const DWORD opts = m_dwCodecFlags | ZU_WZ_CODEC_OPTS;
    std::unique_ptr<CZuDV> decoded = value->GetDTD()->CreateDV(0, nullptr, -1);
    CZuExceptions errors;
    CString message;
    try {
        decoded->Decode(bits, &errors, opts);
    } catch (const CException& e) {
        message = "Illegal binary data, could not decode completely.\r\n" + ZuGetExceptionText(e);
    }
    if (message.IsEmpty() && errors.GetSize() > 0)
        message = "Illegal binary data, could not decode completely.\r\n" + errors[0]->GetErrorText();
    bool cancelled = false;
    if (!message.IsEmpty() && askIfBroken) {
        if (m_host.MessageBox(message + "\nUse the broken PDU anyway?", MB_ICONWARNING | MB_OKCANCEL) == IDOK)
            message.Empty();
        else
            cancelled = true;
    }
    *m_ppValue = decoded.release();
    delete value;
    if (reencode && !cancelled)
        Refresh(false, nullptr);
    else
        Refresh(false, &bits);
    return message;
}

// ---- Rows ----

CItemDataDV* CZuPacketParasiticCore::Payload(HTREEITEM row) const
{
    return row ? dynamic_cast<CItemDataDV*>(m_tree.GetItemData(row)) : nullptr;
}

CZuDV* CZuPacketParasiticCore::RowValue(HTREEITEM row) const
{
    const CItemDataDV* data = Payload(row);
    return data ? data->m_pValue : nullptr;
}

CZuDV* CZuPacketParasiticCore::ParentValue(HTREEITEM row, int32_t* index) const
{
    const CItemDataDV* data = Payload(row);
    if (!data || !row->parent || data->m_nMemberIndex < 0) return nullptr;
    CZuDV* parent = RowValue(row->parent);
    if (parent && index) *index = data->m_nMemberIndex;
    return parent;
}

const CZuDTD* CZuPacketParasiticCore::RowType(HTREEITEM row) const
{
    if (const CZuDV* value = RowValue(row)) return value->GetDTD();
    int32_t index = -1;
    if (const CZuDV* parent = ParentValue(row, &index)) return parent->GetSubValDTD(index);
    if (IsRootRow(row) && GetValue()) return GetValue()->GetDTD();
    return nullptr;
}

bool CZuPacketParasiticCore::IsAbsentMemberRow(HTREEITEM row) const
{
    const CItemDataDV* data = Payload(row);
    return data && !data->m_pValue;
}

CZuDV* CZuPacketParasiticCore::GetCaretDV() const
{
    return RowValue(m_tree.Tree().GetCaret());
}

HTREEITEM CZuPacketParasiticCore::FindRowOf(const CZuDV* value) const
{
    std::vector<HTREEITEM> stack;
    for (HTREEITEM r = m_tree.Tree().GetRootItem(); r; r = r->next)
        stack.push_back(r);
    while (!stack.empty()) {
        HTREEITEM row = stack.back();
        stack.pop_back();
        if (RowValue(row) == value) return row;
        for (HTREEITEM c = row->firstChild; c; c = c->next)
            stack.push_back(c);
    }
    return nullptr;
}

// ---- Cells ----

CString CZuPacketParasiticCore::GetColumnText(HTREEITEM row, int column) const
{
    if (column == 0) return row->text;
    if (IsRootRow(row)) {
        const bool type = (m_dwFlags & ZU_WZ_CHANGE_TYPE) != 0, name = (m_dwFlags & ZU_WZ_CHANGE_NAME) != 0;
        if (type && name) return "Change name and type...";
        if (type) return "Change type...";
        if (name) return "Change name...";
        return CString();
    }
    const CZuDV* value = RowValue(row);
    if (!value) {
        int32_t index = -1;
        const CZuDV* parent = ParentValue(row, &index);
        if (!parent) return CString();
        if (parent->GetDTD()->AreSubValsMutuallyExclusive()) return "select to use this alternative";
        if (parent->IsSubValOptional(index)) return "absent, check to include";
        if (parent->IsSubValConditional(index))
            return "absent, presence condition: " + parent->GetSubValPresenceCond(index);
        return CString();
    }
    CString text = ZuGetViewText(value, FALSE);
    if (text == "{...}" && (row->state & TVIS_EXPANDED)) text = "}...{";
    switch (GetOverwriteKind(value)) {
    case 1: text += " (auto-calculated)"; break;
    case 2: text += " (size auto-calculated)"; break;
    case 3: text += " (overwritten to carry upper layer payload)"; break;
    case 4: text += " (overwritten by external assignment)"; break;
    default: break;
    }
    return text;
}

int CZuPacketParasiticCore::GetOverwriteKind(const CZuDV* value) const
{
    if (!value) return 0;
    if (value->IsAutoCalc()) return 1;
    if (value->IsMbrAttr10Set()) return 2;
    if (m_pPDUNode && m_payloadFields && GetValue()) {
        std::vector<const CZuDV*> fields;
        m_payloadFields(GetValue(), m_pPDUNode, fields);
        if (std::find(fields.begin(), fields.end(), value) != fields.end()) return 3;
    }
    if (m_pAssignedPaths && !m_pAssignedPaths->empty() && CZuDVRef(value, 1).IsReachedByPaths(*m_pAssignedPaths))
        return 4;
    return 0;
}

UINT CZuPacketParasiticCore::PresenceIconId(HTREEITEM row) const
{
    int32_t index = -1;
    const CZuDV* parent = ParentValue(row, &index);
    if (!parent) return 0;
    const bool present = RowValue(row) != nullptr;
    if (parent->GetDTD()->AreSubValsMutuallyExclusive())
        return present ? ZU_ICON_ALTERNATIVE_ON : ZU_ICON_ALTERNATIVE_OFF;
    if (parent->IsSubValConditional(index)) return present ? ZU_ICON_CONDITIONAL_PRESENT : ZU_ICON_CONDITIONAL_ABSENT;
    if (parent->IsSubValOptional(index)) return present ? ZU_ICON_OPTIONAL_PRESENT : ZU_ICON_OPTIONAL_ABSENT;
    return 0;
}

int CZuPacketParasiticCore::GetColumnImage(HTREEITEM row, int column, BOOL right) const
{
    if (column != 0 || !right) return -1;
    const UINT id = PresenceIconId(row);
    return id ? PresenceIconIndex(id) : -1;
}

COLORREF CZuPacketParasiticCore::GetTextColor(HTREEITEM row, int column, BOOL selected) const
{
    if (!selected) {
        if (m_bGreyed) return kZuWzGrey;
        if (column == 1 && IsRootRow(row)) return kZuWzBlue;
        const bool absent = IsAbsentMemberRow(row);
        if (absent && column == 0) return kZuWzGrey;
        if (absent && column == 1) {
            int32_t index = -1;
            const CZuDV* parent = ParentValue(row, &index);
            return parent && parent->IsSubValConditional(index) ? kZuWzCondRed : kZuWzGrey;
        }
        const CZuDV* value = RowValue(row);
        if (column == 1 && value && !value->IsPrimitive() && value->GetSubValCount() > 0 && row->firstChild)
            return kZuWzBlue;
        if (column == 1 && value && GetOverwriteKind(value) != 0) return kZuWzOverwriteRed;
        return kZuWzBaseColor;
    }
    if (IsEditing()) return 0;
    return kZuWzBaseColor;
}

COLORREF CZuPacketParasiticCore::GetBkColor(HTREEITEM row, int column, BOOL selected, BOOL inCaretSubtree) const
{
    const bool absent = IsAbsentMemberRow(row);
    if (selected) {
        if (absent) return kZuWzAbsentSelBk;
        if (IsEditing()) return kZuWzEditBk;
        return kZuWzBaseColor;
    }
    if (column == 0 && inCaretSubtree) return kZuWzEditBk;
    if (absent) return kZuWzAbsentBk;
    return kZuWzBaseColor;
}

BOOL CZuPacketParasiticCore::IsCellClickable(HTREEITEM row, int column) const
{
    if (column != 1) return FALSE;
    if (IsRootRow(row)) return (m_dwFlags & (ZU_WZ_CHANGE_NAME | ZU_WZ_CHANGE_TYPE)) != 0;
    const CZuDV* value = RowValue(row);
    return value && value != GetValue() && !value->IsPrimitive() && value->GetSubValCount() > 0 &&
           row->firstChild != nullptr;
}

// ---- Presence, raw data, type ----

void CZuPacketParasiticCore::ShowReadOnlyReason()
{
    if (!m_strReadOnlyReason.IsEmpty()) m_host.MessageBox(m_strReadOnlyReason, MB_ICONWARNING | MB_OK);
}

void CZuPacketParasiticCore::TogglePresence(HTREEITEM row)
{
    int32_t index = -1;
    CZuDV* container = ParentValue(row, &index);
    if (!container) return;
    if (container->IsSubValOptional(index)) {
        if (!m_bEditable) {
            ShowReadOnlyReason();
            return;
        }
        const bool present = RowValue(row) == nullptr;
        if (!present) m_tree.Tree().Expand(row, TVE_COLLAPSE);
        CString error;
        if (!container->_21_SetSubValPresence(index, present ? TRUE : FALSE, &error)) {
            m_host.MessageBox("Can't make field \"" + row->text + "\" " + (present ? "present" : "absent") +
                                  ".\nCause: " + WithoutFinalDots(error) + ".",
                              MB_ICONERROR | MB_OK);
            return;
        }
        Refresh(false);
    } else if (container->IsSubValConditional(index)) {
        m_host.MessageBox("This PDU element is conditional. The condition is:\n" +
                              container->GetSubValPresenceCond(index),
                          MB_ICONINFORMATION | MB_OK);
    }
}

bool CZuPacketParasiticCore::CanToggleRawData() const
{
    const CZuDV* value = GetCaretDV();
    if (!value || !m_bEditable) return false;
    if (value->HoldsRawData()) return true;
    return value != GetValue() && ZuCanHoldRawData(value);
}

bool CZuPacketParasiticCore::IsRawDataTicked() const
{
    const CZuDV* value = GetCaretDV();
    return value && value->HoldsRawData();
}

void CZuPacketParasiticCore::ToggleRawData()
{
    if (!CanToggleRawData()) return;
    CZuDV* value = GetCaretDV();
    try {
        if (value->HoldsRawData())
            ZuRemoveRawData(value);
        else
            ZuOverwriteWithRawData(value);
    } catch (const CException& e) {
        m_host.MessageBox(ZuGetExceptionText(e), MB_ICONERROR | MB_OK);
        return;
    }
    value->DropEncCachesToRoot();
    Refresh(false);
}

void CZuPacketParasiticCore::ChangeType()
{
    if (!(m_dwFlags & (ZU_WZ_CHANGE_NAME | ZU_WZ_CHANGE_TYPE))) {
        m_host.Beep();
        return;
    }
    if (!m_bEditable) {
        ShowReadOnlyReason();
        return;
    }
    CZuDV* value = GetValue();
    if (!value) return;
    CString label = m_strTypeLabel;
    std::unique_ptr<CZuDV> made = m_host.ChooseType(*value, (m_dwFlags & ZU_WZ_CHANGE_NAME) ? m_pName : nullptr, label);
    m_strTypeLabel = label;
    if (made) {
        m_tree.DeleteAllItemsAndData();
        *m_ppValue = made.release();
        delete value;
    }
    Refresh(false);
}

void CZuPacketParasiticCore::ExpandItem(HTREEITEM row, UINT code)
{
    if (row) m_tree.Tree().Expand(row, code);
}

// ---- Clicks ----

ZuClickResult CZuPacketParasiticCore::OnClick(HTREEITEM row, int column, UINT hitFlags, bool doubleClick,
                                              CZuInPlaceEditor* editor)
{
    if (!row) return ZuClickResult::Default;
    if (column == 0 && (hitFlags & HT_RIGHTIMAGE) && PresenceIconId(row)) {
        TogglePresence(row);
        return ZuClickResult::Handled;
    }
    if (column == 0 && doubleClick) {
        if (!row->parent) return ZuClickResult::Swallowed;
        m_tree.Tree().Expand(row, TVE_TOGGLE);
        return ZuClickResult::Handled;
    }
    if (column == 1) {
        m_tree.SetCaretKeepSelection(row);
        CZuInPlaceEditor opened = BeginEdit(row);
        if (editor) *editor = std::move(opened);
        return ZuClickResult::Handled;
    }
    return ZuClickResult::Default;
}

// ---- In-place editing ----

void CZuPacketParasiticCore::DropEditState()
{
    m_hEditRow = nullptr;
    m_bEditEnumerated = false;
    m_crEditText = 0;
}

CZuInPlaceEditor CZuPacketParasiticCore::BeginEdit(HTREEITEM row)
{
    CZuInPlaceEditor editor;
    if (!row) row = m_tree.Tree().GetCaret();
    if (!row) return editor;
    if (IsRootRow(row) && (!Payload(row) || (m_dwFlags & (ZU_WZ_CHANGE_NAME | ZU_WZ_CHANGE_TYPE)))) {
        ChangeType();
        return editor;
    }
    CZuDV* value = RowValue(row);
    if (!value) return editor;
    if (!value->IsPrimitive()) {
        if (value->GetSubValCount() > 0) m_tree.Tree().Expand(row, TVE_TOGGLE);
        return editor;
    }
    if (!m_bEditable) {
        ShowReadOnlyReason();
        return editor;
    }
    const CZuDTD* type = value->GetDTD();
    m_hEditRow = row;
    m_crEditText = 0;
    const int32_t count = type->GetEnumValCount();
    if (count > 0) {
        editor.kind = ZuInPlaceKind::Combo;
        editor.enumerated = type->IsEnumerated() != 0;
        for (int32_t i = 0; i < count; ++i) {
            editor.entries.push_back(type->GetEnumValText(i));
            const CZuDV* entry = type->GetEnumVal(i);
            if (editor.selection < 0 && entry && ZuEqualsNoThrow(entry, value)) editor.selection = i;
        }
        editor.text = editor.enumerated ? ZuGetViewText(value, FALSE) : value->GetTextEx(FALSE);
    } else {
        editor.kind = ZuInPlaceKind::Edit;
        editor.text = value->GetTextEx(TRUE);
    }
    m_bEditEnumerated = editor.enumerated;
    if (m_bToolTips) editor.toolTip = GetEditorToolTip(type);
    return editor;
}

void CZuPacketParasiticCore::OnEditTextChanged(const CString& text)
{
    const CZuDV* value = RowValue(m_hEditRow);
    if (!value || m_bEditEnumerated) return;
    CString error;
    bool ok = false;
    try {
        // An exact copy: a field just made present is undefined, and a plain copy refuses to
        // read an undefined number.
        std::unique_ptr<CZuDV> copy = value->Clone(0, ZU_COPY_EXACT);
        ok = copy->TryFromStr(text, &error, TRUE) != 0;
    } catch (const CException&) {
        ok = false;
    }
    m_crEditText = ok ? 0 : kZuWzInvalidText;
}

CString CZuPacketParasiticCore::OnComboSelChange(int index)
{
    CZuDV* value = RowValue(m_hEditRow);
    if (!value) return CString();
    const CZuDTD* type = value->GetDTD();
    if (index >= 0 && index < type->GetEnumValCount()) {
        if (const CZuDV* entry = type->GetEnumVal(index)) {
            value->Assign(entry);
            value->DropEncCachesToRoot();
        }
        if (GetOverwriteKind(value) == 1)
            m_host.DontShowAgain(ZU_DSA_AUTOCALC, "This value is auto-calculated, entered value will be ignored");
    }
    return m_bEditEnumerated ? ZuGetViewText(value, FALSE) : value->GetTextEx(FALSE);
}

bool CZuPacketParasiticCore::OnComboCloseUp(bool ok)
{
    if (ok) {
        DropEditState();
        Refresh(false);
        return true;
    }
    if (m_bEditEnumerated) {
        DropEditState();
        return true;
    }
    return false;
}

CZuPacketParasiticCore::ZuEndAnswer CZuPacketParasiticCore::EndEdit(bool takeOver, bool quiet, const CString& text,
                                                                    bool readOnlyField)
{
    if (!m_hEditRow) return ZuEndAnswer::Closed;
    ZuEndAnswer answer = ZuEndAnswer::Closed;
    CZuDV* value = RowValue(m_hEditRow);
    if (takeOver && !readOnlyField && value) {
        if (GetOverwriteKind(value) == 1)
            m_host.DontShowAgain(ZU_DSA_AUTOCALC, "This value is auto-calculated, entered value will be ignored");
        CString error;
        bool ok = false;
        try {
            ok = value->TryFromStr(text, &error, TRUE) != 0;
        } catch (const CException& e) {
            error = ZuGetExceptionText(e);
        }
        if (ok) {
            value->DropEncCachesToRoot();
            DropEditState();
            Refresh(false);
            return ZuEndAnswer::Closed;
        }
        if (quiet) {
            m_host.Beep();
        } else {
            const int choice = m_host.MessageBox("Can't set value to \"" + m_hEditRow->text + "\".\nCause: " +
                                                     WithoutFinalDots(error) + ".\nRestore previous value?",
                                                 MB_ICONERROR | MB_YESNO);
            if (choice != IDYES) return ZuEndAnswer::KeepEditing;
            answer = ZuEndAnswer::Refused;
        }
    }
    DropEditState();
    return answer;
}
