#include "foundation/text/HexText.h"
#include "foundation/text/StringHelpers.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool ZuParseInt(const char* text, int64_t& value)
{
    const CString t = ZuTrim(text);
    if (t.IsEmpty()) return false;
    // Texts of up to 9 characters cannot leave the 32-bit range; longer ones are converted as
    // 64-bit numbers. Both take an optional sign and decimal digits only.
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.GetString(), &end, 10);
    const bool ok = end != t.GetString() && *end == '\0' && errno != ERANGE && IsDigit(end[-1]);
    value = ok ? static_cast<int64_t>(v) : 0;
    return ok;
}

bool ZuParseIntInRange(const char* text, int32_t& value, int32_t min, int32_t max)
{
    value = 0;
    int64_t v = 0;
    if (!ZuParseInt(text, v) || v < min || v > max) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ZuParseUInt(const char* text, uint64_t& value)
{
    if (text && IsDigit(text[0]) && text[1] == '\0') {
        value = static_cast<uint64_t>(text[0] - '0');
        return true;
    }
    const CString t = ZuTrim(text);
    if (t.IsEmpty() || t[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(t.GetString(), &end, 10);
    if (end == t.GetString() || *end != '\0' || errno == ERANGE || !IsDigit(end[-1])) return false;
    value = static_cast<uint64_t>(v);
    return true;
}

bool ZuParseHexInt(const char* text, int64_t& value)
{
    const CString t = ZuTrim(text);
    const int n = t.GetLength();
    if (n < 3 || n > 18 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
    const char* digits = t.GetString() + 2;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(digits, &end, 16);
    if (end == digits || *end != '\0' || errno == ERANGE) return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool ZuIsDigits(const char* text)
{
    if (!text || !*text) return false;
    for (; *text; ++text)
        if (!IsDigit(*text)) return false;
    return true;
}

int ZuParseHexBytes(const char* text, BYTE* buffer, BOOL separated)
{
    if (!text) return 0;
    int count = 0;
    const char* p = text;
    for (;;) {
        while (ZuIsSpace(*p))
            ++p;
        if (!*p) return count;
        const int high = ZuHexDigitValueOrMinus(p[0]);
        if (high < 0) return -1;
        const int low = ZuHexDigitValueOrMinus(p[1]);
        if (low < 0) return -1;
        if (separated && p[2] && !ZuIsSpace(p[2])) return -1;
        if (buffer) buffer[count] = static_cast<BYTE>(high * 16 + low);
        ++count;
        p += 2;
    }
}
