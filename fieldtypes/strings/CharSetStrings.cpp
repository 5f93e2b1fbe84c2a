#include "fieldtypes/strings/CharSetStrings.h"

#include "datatypes/model/DVCharStr.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "foundation/bits/TextStyle.h"

#include <cctype>
#include <cstdio>

namespace {

CZuDVCharStr* AsCharStrVal(CZuDV* val)
{
    auto* sv = dynamic_cast<CZuDVCharStr*>(val);
    if (!sv) AfxThrowInvalidArgException();
    return sv;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CString HexEscape(DWORD n, int digits)
{
    CString text;
    text.Format(ZuIsLowercaseTextStyle() ? "\\%0*x" : "\\%0*X", digits, static_cast<unsigned>(n));
    return text;
}

} // namespace

// Character-set strings.

CStringWithCharSet::CStringWithCharSet(int32_t charSet, int32_t bitsPerUnit, int32_t toEnd, int32_t order)
    : CZuDTDCharStr(bitsPerUnit, FALSE, order, FALSE), m_nCharSet(charSet), m_nToEnd(toEnd)
{
}

uint64_t CStringWithCharSet::IndexCount() const
{
    if (m_nCharSet == 1) return 64;
    if (m_nCharSet == 2) return 128;
    const int32_t u = GetBitsPerChar();
    return u >= 32 ? 0x100000000ull : (uint64_t{1} << u);
}

int32_t CStringWithCharSet::CharOf(DWORD i) const
{
    switch (m_nCharSet) {
    case 1: return i < 64 && i != 60 && i != 62 ? static_cast<int32_t>(i + 32) : -1;
    case 2:
        if (i == 0) return '@';
        if (i == 2) return '$';
        if (i == 17) return '_';
        if ((i >= 32 && i <= 63) || (i >= 65 && i <= 90) || (i >= 97 && i <= 122)) return static_cast<int32_t>(i);
        return -1;
    case 3: return i >= 32 && i <= 126 ? static_cast<int32_t>(i) : -1;
    case 4:
        if (i >= 32 && i <= 126) return static_cast<int32_t>(i);
        if (i >= 176 && i <= 239) return static_cast<int32_t>(i + 16);
        if (i == 161) return 168;
        if (i == 241) return 184;
        return -1;
    default: return -1;
    }
}

void CStringWithCharSet::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    if (m_nToEnd)
        AsCharStrVal(val)->SetSize(
            static_cast<int32_t>(fieldtypes::RemainingBits(bits, pos) / static_cast<UINT>(GetBitsPerChar())));
    CZuDTDCharStr::DecodeValSpecific(val, bits, pos, opts);
}

CString CStringWithCharSet::CharToText(DWORD code, DWORD) const
{
    const int32_t c = CharOf(code);
    if (c < 0) return HexEscape(code, 2);
    CString text;
    text += static_cast<char>(c);
    return text;
}

int32_t CStringWithCharSet::NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const
{
    if (pos >= text.GetLength()) return 0;
    const char c = text[pos++];
    if (c == '\\' && pos + 2 <= text.GetLength() && HexValue(text[pos]) >= 0 && HexValue(text[pos + 1]) >= 0) {
        code = static_cast<DWORD>(HexValue(text[pos]) * 16 + HexValue(text[pos + 1]));
        pos += 2;
        return code < IndexCount() ? 1 : 0;
    }
    const uint64_t n = std::min<uint64_t>(IndexCount(), 256);
    for (DWORD i = 0; i < n; ++i) {
        if (CharOf(i) == static_cast<unsigned char>(c)) {
            code = i;
            return 1;
        }
    }
    return 0;
}

// Variable-width strings.

CStringWithVariableCharWidth::CStringWithVariableCharWidth(int32_t mode, int32_t toEnd)
    : CZuDTDCharStr(16, FALSE, 0, FALSE), m_nMode(mode), m_nToEnd(toEnd)
{
}

bool CStringWithVariableCharWidth::IsLeadByte(DWORD b) const
{
    if (m_nMode == 0)
        return (b >= 0x81 && b <= 0x84) || (b >= 0x87 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA) ||
               (b >= 0xED && b <= 0xEE) || (b >= 0xFA && b <= 0xFC);
    if (m_nMode == 1) return (b >= 0x81 && b <= 0xC8) || (b >= 0xCA && b <= 0xFD);
    return true;
}

void CStringWithVariableCharWidth::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    CZuDVCharStr* sv = AsCharStrVal(val);
    const int64_t len = bits.GetLengthInBits();
    const int32_t count = m_nToEnd ? -1 : sv->GetSize();
    CZuCharString chars;
    for (int32_t i = 0; count < 0 ? pos < len : i < count; ++i) {
        const DWORD octet = static_cast<DWORD>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
        pos += 8;
        DWORD code = octet << 8;
        if (IsLeadByte(octet)) {
            code |= static_cast<DWORD>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
            pos += 8;
        }
        chars.AppendChar(static_cast<int32_t>(code));
    }
    sv->SetChars(chars);
}

void CStringWithVariableCharWidth::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const
{
    const CZuCharString& chars = AsCharStrVal(const_cast<CZuDV*>(val))->GetChars();
    for (int32_t i = 0; i < chars.GetLength(); ++i) {
        const DWORD code = static_cast<DWORD>(chars.GetAt(i)) & 0xFFFF;
        const DWORD h = code >> 8;
        if (IsLeadByte(h))
            bits.AppendBits(code, 16, 0);
        else
            bits.AppendBits(h, 8, 0);
    }
}

std::unique_ptr<CZuDV> CStringWithVariableCharWidth::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    auto val = CZuDTDCharStr::CreateDV(creationFlags, parent, idx);
    auto* sv = AsCharStrVal(val.get());
    const CZuCharString& chars = sv->GetChars();
    bool changed = false;
    CZuCharString fixed;
    for (int32_t i = 0; i < chars.GetLength(); ++i) {
        DWORD code = static_cast<DWORD>(chars.GetAt(i));
        if (!IsLeadByte((code >> 8) & 0xFF) && (code & 0xFF) != 0) {
            code &= ~DWORD{0xFF};
            changed = true;
        }
        fixed.AppendChar(static_cast<int32_t>(code));
    }
    if (changed) sv->SetChars(fixed);
    return val;
}

CString CStringWithVariableCharWidth::CharToText(DWORD code, DWORD) const
{
    const DWORD h = (code >> 8) & 0xFF;
    return IsLeadByte(h) ? HexEscape(code, 4) : HexEscape(h, 2);
}

int32_t CStringWithVariableCharWidth::NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const
{
    if (pos >= text.GetLength()) return 0;
    unsigned n = 0;
    int matched = 0;
    if (std::sscanf(text.GetString() + pos, "\\%x%n", &n, &matched) != 1 || matched <= 0) return 0;
    pos += matched;
    if (n < 256) {
        code = n << 8;
        return IsLeadByte(n) ? 0 : 1;
    }
    code = n;
    return IsLeadByte((n / 256) % 256) ? 1 : 0;
}
