// Character-string values.
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/ValueCasts.h"

#include <functional>

namespace {
constexpr int64_t kCharStrLimit = 0x100000; // characters before the large-value check asks
} // namespace

CZuDVCharStr::CZuDVCharStr(const CZuCharString& text, CZuDTDCharStr* dtd)
    : CZuDV(0, nullptr, -1), m_pDTD(dtd ? dtd : CZuDTDCharStr::Default())
{
    SetKind(ZuDVKind::charStr);
    SetTypeDTD(m_pDTD);
    SetChars(text);
}

// The text is read with the descriptor's text rules (escaped characters); a character wider
// than the descriptor's unit is not a valid value.
CZuDVCharStr::CZuDVCharStr(const char* text, CZuDTDCharStr* dtd)
    : CZuDV(0, nullptr, -1), m_pDTD(dtd ? dtd : CZuDTDCharStr::Default())
{
    SetKind(ZuDVKind::charStr);
    SetTypeDTD(m_pDTD);
    CZuCharString chars;
    const CString src = text ? text : "";
    const int32_t bits = m_pDTD->GetBitsPerChar();
    const uint64_t limit = bits >= 32 ? 0x100000000ull : (1ull << bits);
    int32_t pos = 0;
    DWORD code = 0;
    while (m_pDTD->NextCharFromText(src, pos, code)) {
        if (code >= limit) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        chars += static_cast<int32_t>(code);
    }
    SetChars(chars);
}

CZuDVCharStr::CZuDVCharStr(CZuDTDCharStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDCharStr::Default())
{
    SetKind(ZuDVKind::charStr);
    SetTypeDTD(m_pDTD);
    ZuFillSampleByLayer(this, creationFlags);
}

const CZuDCSize* CZuDVCharStr::LastSizeDC() const
{
    const int32_t n = m_pDTD->GetSetCount();
    return n > 0 ? &m_pDTD->GetSetAt(n - 1)->GetPart1() : nullptr;
}

void CZuDVCharStr::SetChars(const CZuCharString& text)
{
    if (!m_text.Compare(text, true)) {
        ZuCheckHugeDV(this, text.GetLength(), kCharStrLimit, LastSizeDC());
        m_text = text;
    }
    MarkChanged(1);
}

void CZuDVCharStr::SetCharsMid(const CZuCharString& text, int32_t start, int32_t count)
{
    if (start < 0 || start > text.GetLength()) AfxThrowInvalidArgException();
    if (count == -1) count = text.GetLength() - start;
    if (count < 0 || count > text.GetLength() - start) AfxThrowInvalidArgException();
    if (m_text.GetLength() != count || !text.CompareMid(m_text, true, start, count)) {
        ZuCheckHugeDV(this, count, kCharStrLimit, LastSizeDC());
        if (m_text.IsWide()) {
            // A copy replaces the code form as SetChars does.
            CZuCharString part;
            part.AssignMid(text, start, count);
            m_text = part;
        } else {
            m_text.AssignMid(text, start, count);
        }
    }
    MarkChanged(1);
}

void CZuDVCharStr::SetSize(int32_t size)
{
    if (size < 0) AfxThrowInvalidArgException();
    if (size > GetSize()) ZuCheckHugeDV(this, size, kCharStrLimit, LastSizeDC());
    m_text.SetSize(size);
    MarkChanged(1);
}

void CZuDVCharStr::CopyValFrom(const CZuDV* src, DWORD)
{
    const auto* s = ZuAsCharStrDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    m_text = s->m_text;
}

BOOL CZuDVCharStr::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* o = ZuAsCharStrDV(other);
    return o && m_text.Compare(o->m_text, !m_pDTD->IsCaseInsensitive());
}

std::unique_ptr<CZuDV> CZuDTDCharStr::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVCharStr>(const_cast<CZuDTDCharStr*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDCharStr::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                 CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVCharStrField>(const_cast<CZuDTDCharStr*>(this), creationFlags, parent, idx, storage,
                                               bitOffset);
}
