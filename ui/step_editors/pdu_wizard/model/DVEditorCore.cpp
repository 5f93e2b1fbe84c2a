#include "ui/step_editors/pdu_wizard/model/DVEditorCore.h"

#include "datatypes/paths/ValRef.h"
#include "platform/MessageBoxStyles.h"

namespace {

constexpr const char* kEncodedReason = "To edit PDU tree select \"Edit Decoded\" radio-button above";

} // namespace

CZuDVEditorCore::CZuDVEditorCore(CZuPacketParasiticCore& tree, CHexEditCore& hex,
                                 std::function<int(const CString&, UINT)> messageBox)
    : m_tree(tree), m_hex(hex), m_messageBox(std::move(messageBox))
{
    m_hex.m_bEditable = false;
}

CString CZuDVEditorCore::MakeTitle(const CString& suffix)
{
    CString title = "PDU Wizard";
    if (!suffix.IsEmpty()) title += ": " + suffix;
    return title;
}

void CZuDVEditorCore::Open()
{
    m_tree.m_dwFlags = m_dwFlags;
    m_tree.m_bEncodingPanel = (m_dwFlags & ZU_WZ_ENCODING_PANEL) != 0;
    if (m_dwFlags & ZU_WZ_READ_ONLY)
        m_tree.SetEditable(false, true, m_strReadOnlyReason);
    else if (m_dwFlags & ZU_WZ_SELECT_FIELD)
        m_tree.SetEditable(false, false, m_strReadOnlyReason);
    m_tree.Refresh(true);
    OnTreeSelChanged();
}

void CZuDVEditorCore::ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte)
{
    m_bMessageShown = false;
    m_bMessageError = false;
    m_strMessage.Empty();
    m_hex.SetData(bits.GetData(), bits.GetLengthInBytes());
    if (firstByte >= 0 && lastByte >= firstByte) m_hex.SetSel(firstByte, lastByte);
    m_bModeButtons = (m_dwFlags & ZU_WZ_READ_ONLY) == 0;
    m_bOffsetButtons = true;
}

void CZuDVEditorCore::ShowEncodingMessage(const CString& text, bool error)
{
    m_bMessageShown = true;
    m_bMessageError = error;
    m_strMessage = text;
    m_nMode = ZU_WZ_EDIT_DECODED;
    m_bModeButtons = false;
    m_bOffsetButtons = false;
}

void CZuDVEditorCore::OnTreeSelChanged()
{
    if (!m_tree.m_bEncodingPanel || m_bMessageShown) return;
    const CZuDV* caret = m_tree.GetCaretDV();
    int32_t first = -1, last = -1;
    if (caret && caret->HasEncPos()) {
        const CZuDV::EncPos pos = caret->GetEncPos();
        if (pos.valuePos.first >= 0 && pos.valuePos.last >= pos.valuePos.first) {
            first = pos.valuePos.first / 8;
            last = pos.valuePos.last / 8;
        }
    }
    if (first < 0) {
        m_hex.SetSel(0, 0);
        return;
    }
    m_hex.SetSel(first, last);
    m_hex.EnsureVisible(last);
    m_hex.EnsureVisible(first);
}

CZuBitString CZuDVEditorCore::GetShownEncoding() const
{
    const std::vector<BYTE>& bytes = m_hex.GetData();
    return CZuBitString(bytes.data(), static_cast<int>(bytes.size()));
}

void CZuDVEditorCore::OnEditEncoded()
{
    if (m_nMode == ZU_WZ_EDIT_ENCODED || !m_bModeButtons) return;
    m_saved = m_tree.m_encoding;
    m_bEncodedButtons = true;
    m_tree.SetEditable(false, true, kEncodedReason);
    m_hex.m_bEditable = true;
    m_nMode = ZU_WZ_EDIT_ENCODED;
}

bool CZuDVEditorCore::OnEditDecoded()
{
    if (m_nMode == ZU_WZ_EDIT_DECODED) return true;
    const CString message = m_tree.DecodeEncoding(GetShownEncoding(), true, true);
    if (!message.IsEmpty()) {
        // The user kept the broken bytes: they stay on screen to be edited further.
        m_nMode = ZU_WZ_EDIT_ENCODED;
        return false;
    }
    m_bEncodedButtons = false;
    m_hex.m_bEditable = false;
    m_tree.SetEditable(true, false, CString());
    m_nMode = ZU_WZ_EDIT_DECODED;
    return true;
}

void CZuDVEditorCore::OnDecode()
{
    const CString message = m_tree.DecodeEncoding(GetShownEncoding(), false, false);
    if (!message.IsEmpty()) m_messageBox(message, MB_ICONWARNING | MB_OK);
}

void CZuDVEditorCore::OnRestore()
{
    const CString message = m_tree.DecodeEncoding(m_saved, true, false);
    if (!message.IsEmpty()) m_messageBox(message, MB_ICONWARNING | MB_OK);
}

bool CZuDVEditorCore::OnOK()
{
    if (m_tree.m_bEncodingPanel && m_nMode == ZU_WZ_EDIT_ENCODED) {
        const CString message = m_tree.DecodeEncoding(GetShownEncoding(), false, false);
        if (!message.IsEmpty()) {
            m_messageBox(message, MB_ICONERROR | MB_OK);
            return false;
        }
    }
    if ((m_dwFlags & ZU_WZ_VALIDATE_ON_OK) && m_tree.GetValue()) {
        std::unique_ptr<CZuExceptionDV> error = CZuDVRef(m_tree.GetValue(), 1).Validate(0);
        if (error) {
            // Without a selected-field pointer of the caller's, the faulty field becomes the caret.
            CZuDV* faulty = const_cast<CZuDV*>(error->GetVal());
            CZuDV* selected = faulty;
            CZuDV** previous = m_tree.m_ppSelectedField;
            if (!previous) m_tree.m_ppSelectedField = &selected;
            m_tree.Refresh(false);
            m_tree.m_ppSelectedField = previous;
            m_messageBox("Invalid PDU data.\nCause: " + error->GetErrorText() + ".", MB_ICONERROR | MB_OK);
            return false;
        }
    }
    if (m_tree.IsEditing()) return false;
    if (m_tree.m_ppSelectedField) {
        CZuDV* caret = m_tree.GetCaretDV();
        if (!caret) {
            m_messageBox("Please, select valid PDU element", MB_ICONERROR | MB_OK);
            return false;
        }
        *m_tree.m_ppSelectedField = caret;
    }
    return true;
}

COLORREF CZuDVEditorCore::TextViewColor() const
{
    if (m_bMessageShown) return m_bMessageError ? ZuRGB(255, 0, 0) : ZuRGB(64, 64, 64);
    return m_nMode == ZU_WZ_EDIT_DECODED ? ZuRGB(64, 64, 64) : ZuRGB(240, 96, 0);
}

COLORREF CZuDVEditorCore::TextViewBackground() const
{
    if (!m_bMessageShown && m_nMode == ZU_WZ_EDIT_DECODED) return ZuRGB(228, 228, 228);
    return kZuWzBaseColor;
}
