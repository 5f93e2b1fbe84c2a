#include "foundation/text/SmallText.h"

#include "foundation/text/HexText.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>

CString ZuCsvField(const char* field)
{
    CString f(field ? field : "");
    if (!f.IsEmpty() && f.Find('"') >= 0) {
        f.Replace("\"", "\"\"");
        f = "\"" + f + "\"";
    } else if (f.FindOneOf(",\r\n") >= 0) {
        f = "\"" + f + "\"";
    } else if (!f.IsEmpty() && (std::isspace(static_cast<unsigned char>(f[0])) ||
                                std::isspace(static_cast<unsigned char>(f[f.GetLength() - 1])))) {
        f = "\"" + f + "\"";
    }
    f += ',';
    return f;
}

CString ZuPadColumn(const char* text, int width, char fill, bool rightAligned, bool allowOverflow)
{
    if (width <= 0) width = 50;
    CString t(text ? text : "");
    if (rightAligned) t = " " + t;
    int n = t.GetLength();
    int column = width;
    if (n > width - 2) {
        if (allowOverflow) {
            n = std::min(n, width + 37);
            column = n + 2;
        } else {
            n = std::max(width - 2, 0);
        }
        t.Truncate(n);
    }
    const CString padding(fill, column - n);
    return (rightAligned ? padding + t : t + padding) + " ";
}

int ZuNextLineStart(const char* text, int position)
{
    if (position == -1) return -1;
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    int i = std::clamp(position, 0, length);
    while (i < length && text[i] != '\r' && text[i] != '\n')
        ++i;
    while (i < length && text[i] == '\r')
        ++i;
    if (i < length && text[i] == '\n') ++i;
    return i;
}

const char* ZuCharLiteralFormat(uint32_t code)
{
    if (code < 256 && (std::isgraph(static_cast<int>(code)) || code == ' ')) return "'%c'";
    return ZuLowercaseHexDigits ? "'\\%.2x'" : "'\\%.2X'";
}

const char* ZuGetFormatStr4Int()
{
    return "%" PRId64;
}

const char* ZuGetFormatStr4Size()
{
    return "%u";
}

const char* ZuGetFormatStr4Hex()
{
    return "0x%08" PRIx64;
}

bool ZuIntListContains(const CArrayEx<DWORD>& list, DWORD value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool ZuIntsMatch(const DWORD* elements, int64_t count, DWORD low, DWORD high)
{
    if (!elements) return false;
    for (int64_t i = 0; i < count; ++i) {
        if (high == 0xFFFFFFFFu ? elements[i] == low : (elements[i] >= low && elements[i] <= high)) return true;
    }
    return false;
}

bool ZuIntListFindInRange(const CArrayEx<DWORD>& list, DWORD low, DWORD high, DWORD* found)
{
    for (DWORD v : list) {
        if (v >= low && v <= high) {
            if (found) *found = v;
            return true;
        }
    }
    return false;
}
