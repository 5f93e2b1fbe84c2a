// The text helpers that read outside text: numbers, hexadecimal octets, searching, replacing,
// splitting and line cutting, CSV fields, hex dumps and point codes. Octet 0 picks the helper,
// octet 1 its options; the rest is the text.
#include "foundation/text/HexDump.h"
#include "foundation/text/HexText.h"
#include "foundation/text/NumberHelpers.h"
#include "foundation/text/PointCode.h"
#include "foundation/text/SmallText.h"
#include "foundation/text/StringHelpers.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t opt = data[1];
    const std::string all(reinterpret_cast<const char*>(data + 2), size - 2);
    // Some helpers take two texts: split at the first NUL.
    const size_t cut = all.find('\0');
    const std::string text = all.substr(0, cut);
    const std::string other = cut == std::string::npos ? std::string() : all.substr(cut + 1).c_str();
    switch (data[0] % 14) {
    case 0: {
        int64_t i = 0;
        uint64_t u = 0;
        int32_t r = 0;
        (void)ZuParseInt(text.c_str(), i);
        (void)ZuParseUInt(text.c_str(), u);
        (void)ZuParseHexInt(text.c_str(), i);
        (void)ZuParseIntInRange(text.c_str(), r, -100, 100);
        (void)ZuIsDigits(text.c_str());
        break;
    }
    case 1: {
        // A buffer of one octet per two characters, as callers size it.
        std::vector<BYTE> buffer(text.size() / 2 + 1);
        (void)ZuParseHexBytes(text.c_str(), buffer.data(), opt & 1);
        break;
    }
    case 2:
        (void)ZuParseHex(text.c_str(), static_cast<int>(opt % 12) - 1);
        (void)ZuHexTextToChars(text.c_str(), opt & 1);
        (void)ZuIsHexText(text.c_str(), opt & 1, opt >> 4);
        break;
    case 3: (void)ZuFindStr(text.c_str(), other.c_str(), opt & 1, opt & 2); break;
    case 4: {
        CString s(text.c_str());
        (void)ZuReplace(s, other.c_str(), "<>", opt & 1, opt & 2);
        break;
    }
    case 5: {
        CArrayEx<CString> parts;
        ZuSplitStr(text.c_str(), parts, other.empty() ? "," : other.c_str(), opt & 1, opt & 2);
        break;
    }
    case 6: {
        int position = 0;
        CString line;
        const int width = opt % 40;
        for (int guard = 0; guard < 10000 && ZuGetLine(text.c_str(), position, width, width / 2, line, " ,"); ++guard) {
        }
        break;
    }
    case 7: {
        CString s(text.c_str());
        CString line;
        const int width = opt % 40;
        for (int guard = 0; guard < 10000 && !s.IsEmpty() && ZuCutLine(s, width, width / 2, line, " ,"); ++guard) {
        }
        break;
    }
    case 8:
        (void)ZuLooksLikeRegExp(text.c_str());
        (void)ZuTrim(text.c_str());
        (void)ZuChangeCase(text.c_str(), opt & 1);
        (void)ZuChangeFirstCase(text.c_str(), opt & 1);
        (void)ZuMakeSentence(text.c_str());
        (void)ZuContainsNoCase(CString(text.c_str()), other.c_str());
        break;
    case 9:
        (void)ZuCsvField(text.c_str());
        (void)ZuPadColumn(text.c_str(), opt % 64, '.', opt & 1, opt & 2);
        for (int p = 0; p >= 0 && p < static_cast<int>(text.size());) {
            const int n = ZuNextLineStart(text.c_str(), p);
            if (n <= p) break;
            p = n;
        }
        break;
    case 10: {
        CString hex;
        CString chars;
        CString bin;
        ZuHexDump(nullptr, &hex, &chars, &bin, reinterpret_cast<const BYTE*>(all.data()),
                  static_cast<int64_t>(all.size()), opt & 1, 0);
        (void)ZuBytesToHexTextEx(reinterpret_cast<const BYTE*>(all.data()), static_cast<int64_t>(all.size()), opt & 1);
        break;
    }
    case 11: {
        CZuPointCodeSettings settings;
        for (int i = 0; i < 4 && 2 + i < static_cast<int>(size); ++i)
            settings.widths[i] = data[2 + i] % 33;
        settings.hex = opt & 1;
        DWORD code = 0;
        for (size_t i = 6; i < 10 && i < size; ++i)
            code = code << 8 | data[i];
        (void)ZuPointCodeText(code, opt & 2, settings);
        break;
    }
    case 12:
        (void)ZuInetChecksum(reinterpret_cast<const BYTE*>(all.data()), static_cast<int64_t>(all.size()), opt);
        break;
    default: {
        CString s(text.c_str());
        (void)ZuRemovePrefix(s, other.c_str(), opt & 1);
        (void)ZuRemoveSuffix(s, other.c_str(), opt & 1);
        (void)ZuPadLeft(text.c_str(), opt % 64, '0');
        break;
    }
    }
    return 0;
}
