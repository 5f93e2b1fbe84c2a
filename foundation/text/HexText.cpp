#include "foundation/text/HexText.h"

#include "foundation/text/StringHelpers.h"

#include <cstring>

// Upper-case digits until the protocol provider copies the text style into the setting.
BOOL ZuLowercaseHexDigits = 0;

namespace {

void WriteHex(const BYTE* bytes, int64_t count, char* out, bool lower)
{
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int64_t i = 0; i < count; ++i) {
        if (i) *out++ = ' ';
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 15];
    }
    *out = '\0';
}

} // namespace

DWORD ZuParseHex(const char* text, int n)
{
    DWORD value = 0;
    if (!text) return value;
    for (int i = 0; (n < 0 || i < n) && text[i]; ++i) {
        const int v = ZuHexDigitValueOrMinus(text[i]);
        if (v < 0) return 0xFFFFFFFFu;
        value = (value << 4) | static_cast<DWORD>(v);
    }
    return value;
}

int ZuHexDigitValueOrMinus(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ZuHexDigitValue(char c)
{
    const int v = ZuHexDigitValueOrMinus(c);
    return v < 0 ? 0 : v;
}

BYTE ZuHexPairValue(char high, char low)
{
    return static_cast<BYTE>(16 * ZuHexDigitValue(high) + ZuHexDigitValue(low));
}

CString ZuBytesToHexTextEx(const BYTE* bytes, int64_t count, BOOL lower)
{
    if (!bytes || count <= 0) return CString();
    std::string s(static_cast<size_t>(3 * count), '\0');
    WriteHex(bytes, count, s.data(), lower != 0);
    s.resize(static_cast<size_t>(3 * count - 1));
    return CString(std::move(s));
}

CString ZuBytesToHexTextEx(const CArrayEx<BYTE, BYTE>& bytes, BOOL lower)
{
    return ZuBytesToHexTextEx(bytes.GetData(), bytes.GetSize(), lower);
}

CString ZuBytesToHexText(const BYTE* bytes, int64_t count)
{
    return ZuBytesToHexTextEx(bytes, count, ZuLowercaseHexDigits);
}

CString ZuBytesToHexText(const CArrayEx<BYTE, BYTE>& bytes)
{
    return ZuBytesToHexTextEx(bytes.GetData(), bytes.GetSize(), ZuLowercaseHexDigits);
}

void ZuBytesToHexBuf(const BYTE* bytes, int64_t count, char* buffer)
{
    if (!buffer) return;
    WriteHex(bytes, bytes ? count : 0, buffer, ZuLowercaseHexDigits != 0);
}

CString ZuHexTextToChars(const char* hexText, BOOL printableOnly)
{
    CString out;
    if (!hexText) return out;
    const size_t n = std::strlen(hexText);
    for (size_t i = 0; i + 1 < n; i += 3) {
        const BYTE v = ZuHexPairValue(hexText[i], hexText[i + 1]);
        out += (printableOnly && (v < 32 || v > 126)) ? '.' : static_cast<char>(v);
    }
    return out;
}

bool ZuIsHexText(const char* text, BOOL lowerAllowed, int minBytes)
{
    if (!text) return false;
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && ZuIsSpace(text[n - 1]))
        --n;
    if (n % 3 != 2 || n < 3 * minBytes - 1) return false;
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ' ') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (lowerAllowed && c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}
