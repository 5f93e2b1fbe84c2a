// Escaping and unescaping the text of character strings.
#include "datatypes/text/CharStrEscape.h"

#include "datatypes/model/DVCharStr.h"
#include "foundation/text/HexText.h"

#include <cctype>

int32_t ZuCharEscapeDigits(const CZuDTDCharStr* dtd)
{
    const int32_t bits = dtd->GetBitsPerChar();
    if (bits <= 4) return 1;
    if (bits <= 8) return 2;
    if (bits <= 16) return 4;
    return 8;
}

namespace {

bool KeptUnchanged(DWORD c, DWORD opts)
{
    if (c == '\\') return (opts & ZU_ESC_SINGLE_BACKSLASH) != 0;
    if (c >= 1 && c <= 255 && isprint(static_cast<int>(c))) return true;
    if (c == ' ') return true;
    if (c != 0 && (opts & ZU_ESC_KEEP_NONZERO)) return true;
    if ((c == '\r' || c == '\n') && (opts & ZU_ESC_KEEP_CRLF)) return true;
    return false;
}

} // namespace

CString ZuCharToText(const CZuDTDCharStr* dtd, DWORD c, DWORD opts)
{
    if (c == '\\' && !(opts & ZU_ESC_SINGLE_BACKSLASH)) return "\\\\";
    if (KeptUnchanged(c, opts)) {
        CString s;
        s += static_cast<char>(c);
        return s;
    }
    return ZuFormat(ZuLowercaseHexDigits ? "\\%0*x" : "\\%0*X", ZuCharEscapeDigits(dtd), c);
}

CString ZuCharStrToText(const CZuDTDCharStr* dtd, const CZuCharString& str, DWORD opts)
{
    const int32_t n = str.GetLength();
    if (n == 0) return CString();
    if (!str.IsWide() && !dtd->GetKindExtra()) {
        const CString narrow = str.GetStr();
        if ((opts & ZU_ESC_KEEP_NONZERO) && (opts & ZU_ESC_SINGLE_BACKSLASH)) return narrow;
        bool needs = false;
        for (int32_t i = 0; i < n && !needs; ++i) {
            const DWORD c = static_cast<unsigned char>(narrow[i]);
            if (c == '\\')
                needs = !(opts & ZU_ESC_SINGLE_BACKSLASH);
            else if (!(opts & ZU_ESC_KEEP_NONZERO))
                needs = !(c == ' ' || (c >= 1 && isprint(static_cast<int>(c))));
        }
        if (!needs) return narrow;
    }
    CString out;
    out.Preallocate(n);
    for (int32_t i = 0; i < n; ++i)
        out += dtd->CharToText(static_cast<DWORD>(str.GetAt(i)), opts);
    return out;
}

bool ZuReadTextChar(const CZuDTDCharStr* dtd, const char* text, int32_t length, int32_t& pos, DWORD& code)
{
    if (pos >= length) return false;
    code = static_cast<unsigned char>(text[pos++]);
    if (code != '\\') return true;
    if (pos < length && text[pos] == '\\') {
        ++pos;
        return true;
    }
    const int32_t digits = ZuCharEscapeDigits(dtd);
    if (length - pos < digits) return true;
    DWORD v = 0;
    for (int32_t i = 0; i < digits; ++i) {
        const int h = ZuHexDigitValueOrMinus(text[pos + i]);
        if (h < 0) return true;
        v = (v << 4) | static_cast<DWORD>(h);
    }
    pos += digits;
    code = v;
    return true;
}

int32_t ZuCharStrFromText(const CZuDTDCharStr* dtd, const CString& text, CZuCharString& out)
{
    if (!dtd->GetKindExtra() && text.Find('\\') < 0) {
        out = text;
        return 1;
    }
    out.Empty();
    int32_t pos = 0;
    DWORD code = 0;
    while (dtd->NextCharFromText(text, pos, code))
        out.AppendChar(static_cast<int32_t>(code));
    return 1;
}

CString CZuDTDCharStr::ToText(const CZuCharString& str, DWORD opts) const
{
    return ZuCharStrToText(this, str, opts);
}

int32_t CZuDTDCharStr::FromText(const CString& text, CZuCharString& out) const
{
    return ZuCharStrFromText(this, text, out);
}

bool CZuDTDCharStr::ReadTextChar(const CString& text, int32_t& pos, DWORD& code) const
{
    return ZuReadTextChar(this, text, text.GetLength(), pos, code);
}

CString CZuDVCharStr::GetText() const
{
    return ZuCharStrToText(GetDTD()->AsCharStr(), GetChars(), 0);
}
