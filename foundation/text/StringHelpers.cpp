#include "foundation/text/StringHelpers.h"

#include "foundation/errors/ErrorMessages.h"
#include "platform/StringResources.h"

#include <cinttypes>
#include <cstring>

bool ZuIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ZuIsWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

CString ZuFormatResV(UINT id, va_list args)
{
    ZuEnsureErrorMessages();
    const char* format = ZuFindStringResource(id);
    return format ? ZuFormatV(format, args) : CString();
}

CString ZuFormatRes(UINT id, ...)
{
    va_list args;
    va_start(args, id);
    CString text = ZuFormatResV(id, args);
    va_end(args);
    return text;
}

CString ZuLoadString(UINT id)
{
    ZuEnsureErrorMessages();
    const char* text = ZuFindStringResource(id);
    return CString(text);
}

CString ZuIntToStr(int32_t value)
{
    return ZuFormat("%" PRId32, value);
}

CString ZuI64ToStr(int64_t value)
{
    return ZuFormat("%" PRId64, value);
}

CString ZuUI64ToStr(uint64_t value)
{
    return ZuFormat("%" PRIu64, value);
}

CString ZuTrim(const char* text)
{
    if (!text) return CString();
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && ZuIsSpace(*begin))
        ++begin;
    while (end > begin && ZuIsSpace(end[-1]))
        --end;
    return CString(begin, static_cast<int>(end - begin));
}

CString ZuPadLeft(const char* text, int length, char fill)
{
    CString s(text);
    if (s.GetLength() < length) s = CString(fill, length - s.GetLength()) + s;
    return s;
}

CString ZuPadRight(const char* text, int length, char fill)
{
    CString s(text);
    if (s.GetLength() < length) s += CString(fill, length - s.GetLength());
    return s;
}

void ZuStrReserve(CString& text, int n, int m)
{
    std::string& s = text.str();
    if (n > 0 && s.capacity() - s.size() < static_cast<size_t>(n))
        s.reserve(s.size() + static_cast<size_t>(m < 0 ? 0 : m));
}

CString ZuChangeCase(const char* text, BOOL upper)
{
    CString s(text);
    return upper ? s.MakeUpper() : s.MakeLower();
}

CString ZuChangeFirstCase(const char* text, BOOL upper)
{
    CString s(text);
    if (!s.IsEmpty()) s.SetAt(0, upper ? ZuToAsciiUpper(s[0]) : ZuToAsciiLower(s[0]));
    return s;
}

CString ZuMakeSentence(const char* text)
{
    CString s(text);
    int n = s.GetLength();
    while (n > 0 && (s[n - 1] == '.' || s[n - 1] == '!'))
        --n;
    s.Truncate(n);
    if (!s.IsEmpty()) s.SetAt(0, ZuToAsciiUpper(s[0]));
    s += '.';
    return s;
}

bool ZuRemovePrefix(CString& text, const char* prefix, BOOL trim)
{
    if (trim) text.TrimLeft(" \t\n\v\f\r");
    const size_t n = prefix ? std::strlen(prefix) : 0;
    if (n == 0 || text.size() < n || std::memcmp(text.GetString(), prefix, n) != 0) return false;
    text = text.Mid(static_cast<int>(n));
    if (trim) text.TrimLeft(" \t\n\v\f\r");
    return true;
}

CString ZuWithoutPrefix(const char* text, const char* prefix, BOOL trim)
{
    CString s(text);
    ZuRemovePrefix(s, prefix, trim);
    return s;
}

bool ZuRemoveSuffix(CString& text, const char* suffix, BOOL trim)
{
    if (trim) text.TrimRight(" \t\n\v\f\r");
    const size_t n = suffix ? std::strlen(suffix) : 0;
    if (n == 0 || text.size() < n || std::memcmp(text.GetString() + text.size() - n, suffix, n) != 0) return false;
    text.Truncate(static_cast<int>(text.size() - n));
    if (trim) text.TrimRight(" \t\n\v\f\r");
    return true;
}

bool ZuContainsNoCase(const CString& text, const char* word)
{
    CString t = text;
    CString w = word;
    t.MakeLower();
    w.MakeLower();
    return t.Find(w) >= 0;
}
