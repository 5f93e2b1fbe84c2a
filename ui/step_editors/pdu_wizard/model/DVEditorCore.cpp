#include "ui/step_editors/pdu_wizard/model/DVEditorCore.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/paths/ValRef.h"
#include "platform/MessageBoxStyles.h"
#include "text/TextType.h"

#include <algorithm>

namespace {

constexpr const char* kEncodedReason = "To edit PDU tree select \"Edit Decoded\" radio-button above";

} // namespace

CZuPDUWizardOptions& ZuPDUWizardOptions()
{
    static CZuPDUWizardOptions options;
    return options;
}

const CZuDTD* ZuGetTextEncodingDTD(const CZuDTD* type)
{
    if (!type) return nullptr;
    const CZuTextType* text = const_cast<CZuDTD*>(type)->AsTextType();
    return text ? text->GetTextMethodTarget() : nullptr;
}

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
    const CZuDV* value = m_tree.GetValue();
    m_pTextType = value ? ZuGetTextEncodingDTD(value->GetDTD()) : nullptr;
    m_bAsText = m_pTextType != nullptr;
    m_tree.Refresh(true);
    OnTreeSelChanged();
}

bool CZuDVEditorCore::IsText8Bit() const
{
    const CZuDTDCharStr* chars = m_pTextType ? const_cast<CZuDTD*>(m_pTextType)->AsCharStr() : nullptr;
    return chars && chars->GetBitsPerChar() == 8;
}

CString CZuDVEditorCore::BitsToText(const CZuBitString& bits) const
{
    if (!m_pTextType) return CString();
    CString text;
    try {
        std::unique_ptr<CZuDV> value = m_pTextType->CreateDV(0, nullptr, -1);
        CZuExceptions errors;
        value->Decode(bits, &errors, 0);
        value->ToStr(text, 1600);
    } catch (const CException&) {
        // Errors are ignored: what decoded is shown.
    }
    return text;
}

CZuBitString CZuDVEditorCore::TextToBits(const CString& text) const
{
    CZuBitString bits;
    if (!m_pTextType) return bits;
    try {
        std::unique_ptr<CZuDV> value = m_pTextType->CreateDV(0, nullptr, -1);
        CString error;
        value->SetValueFromText(text, &error, TRUE);
        value->EncodeInto(bits, 0x200000);
    } catch (const CException&) {
        bits = CZuBitString();
    }
    return bits;
}

void CZuDVEditorCore::SelectTextBytes(int32_t first, int32_t last)
{
    const CZuBitString bits = TextToBits(m_strText);
    const int32_t length = static_cast<int32_t>(bits.GetLengthInBytes());
    if (first < 0 || last < first || last >= length) {
        m_nTextSelStart = m_nTextSelEnd = 0;
        return;
    }
    auto textOf = [&](int32_t bytes) { return BitsToText(CZuBitString(bits.GetData(), bytes)).GetLength(); };
    m_nTextSelStart = textOf(first);
    m_nTextSelEnd = textOf(last + 1);
}

void CZuDVEditorCore::GetTextSelectionBytes(int32_t& first, int32_t& last) const
{
    first = last = -1;
    const int32_t length = m_strText.GetLength();
    if (m_nTextSelStart >= m_nTextSelEnd || m_nTextSelStart < 0 || m_nTextSelEnd > length) return;
    const int32_t before = static_cast<int32_t>(TextToBits(m_strText.Left(m_nTextSelStart)).GetLengthInBits());
    const int32_t upTo = static_cast<int32_t>(TextToBits(m_strText.Left(m_nTextSelEnd)).GetLengthInBits());
    first = before / 8;
    last = upTo / 8 - 1;
    if (last < first) first = last = -1;
}

void CZuDVEditorCore::GetShownEncoding(CZuBitString& bits, int32_t& first, int32_t& last) const
{
    first = last = -1;
    if (m_bAsText) {
        bits = TextToBits(m_strText);
        if (IsText8Bit()) GetTextSelectionBytes(first, last);
        return;
    }
    bits = GetShownEncoding();
    if (!IsText8Bit()) return;
    int32_t start = 0, end = 0;
    m_hex.GetSel(start, end);
    first = std::max(std::min(start, end), 0);
    last = std::min(std::max(start, end), m_hex.GetLength() - 1);
    if (last < first) first = last = -1;
}

void CZuDVEditorCore::OnAsText(bool asText)
{
    if (!m_pTextType || asText == m_bAsText) return;
    CZuBitString bits;
    int32_t first = -1, last = -1;
    GetShownEncoding(bits, first, last);
    m_bAsText = asText;
    ShowEncoding(bits, first, last);
}

void CZuDVEditorCore::ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte)
{
    m_bMessageShown = false;
    m_bMessageError = false;
    m_strMessage.Empty();
    const bool highlight = firstByte >= 0 && lastByte >= firstByte;
    if (m_bAsText) {
        m_strText = BitsToText(bits);
        m_nTextSelStart = m_nTextSelEnd = 0;
        if (highlight && IsText8Bit()) SelectTextBytes(firstByte, lastByte);
    }
    // The hex view keeps the bytes also while the text is shown.
    m_hex.SetData(bits.GetData(), bits.GetLengthInBytes());
    if (highlight) m_hex.SetSel(firstByte, lastByte);
    m_bModeButtons = (m_dwFlags & ZU_WZ_READ_ONLY) == 0;
    m_bOffsetButtons = !m_bAsText;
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
    if (m_bAsText) {
        if (IsText8Bit()) SelectTextBytes(first, last);
        return;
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
    if (m_bAsText) return TextToBits(m_strText);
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
