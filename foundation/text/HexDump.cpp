#include "foundation/text/HexDump.h"

#include "foundation/text/HexText.h"
#include "foundation/text/NumberHelpers.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr int kRowBytes = 16;

char Printable(BYTE b)
{
    return std::isprint(b) ? static_cast<char>(b) : '.';
}

} // namespace

char ZuHexDigit(int value)
{
    const char* digits = ZuLowercaseHexDigits ? "0123456789abcdef" : "0123456789ABCDEF";
    return digits[value & 15];
}

void ZuHexDump(CZuViewRowList* rows, CString* hexText, CString* charText, CString* binText, const BYTE* bytes,
               int64_t length, bool withOffsets, DWORD rowAttribute)
{
    if (length <= 0 || !bytes) return;
    if (hexText) hexText->Preallocate(static_cast<int>(std::min<int64_t>(hexText->size() + 3 * length, INT32_MAX)));
    if (charText) charText->Preallocate(static_cast<int>(std::min<int64_t>(charText->size() + length, INT32_MAX)));
    if (binText) binText->Preallocate(static_cast<int>(std::min<int64_t>(binText->size() + 9 * length, INT32_MAX)));

    for (int64_t rowStart = 0; rowStart < length; rowStart += kRowBytes) {
        const int n = static_cast<int>(std::min<int64_t>(kRowBytes, length - rowStart));
        const BYTE* row = bytes + rowStart;
        std::string text;
        if (!withOffsets) {
            for (int i = 0; i < n; ++i) {
                if (i > 0) text += ' ';
                text += ZuHexDigit(row[i] >> 4);
                text += ZuHexDigit(row[i]);
            }
        } else {
            text.assign(static_cast<size_t>(n + 59), ' ');
            // The offset in four digits; offsets beyond 0xFFFFFF keep their low six digits so
            // that they never reach the hex columns.
            std::string offset(
                CString(ZuFormat(ZuLowercaseHexDigits ? "%04llx" : "%04llX", static_cast<unsigned long long>(rowStart)))
                    .str());
            if (offset.size() > 6) offset = offset.substr(offset.size() - 6);
            text.replace(0, offset.size(), offset);
            for (int i = 0; i < n; ++i) {
                const size_t hex = static_cast<size_t>(7 + 3 * i + (i >= 8 ? 1 : 0));
                text[hex] = ZuHexDigit(row[i] >> 4);
                text[hex + 1] = ZuHexDigit(row[i]);
                text[static_cast<size_t>(58 + i + (i >= 8 ? 1 : 0))] = Printable(row[i]);
            }
            text.resize(static_cast<size_t>(n > 8 ? 59 + n : 58 + n));
        }
        if (rows) rows->AppendRow(ZU_VIEW_ROW_HEX_DUMP, rowAttribute, CString(std::move(text)));

        for (int i = 0; i < n; ++i) {
            if (hexText) {
                hexText->AppendChar(ZuHexDigit(row[i] >> 4));
                hexText->AppendChar(ZuHexDigit(row[i]));
                hexText->AppendChar(' ');
            }
            if (charText && withOffsets) charText->AppendChar(Printable(row[i]));
            if (binText) {
                char digits[9];
                ZuToBinDigits(digits, row[i], 8);
                digits[8] = ' ';
                binText->Append(digits, 9);
            }
        }
    }
}

CString ZuBitPicture(BYTE octet, int lowBit, int highBit)
{
    char picture[8];
    ZuToBinDigits(picture, octet, 8);
    for (int k = 0; k < 8; ++k) {
        const bool shown = lowBit != -1 && highBit != -1 && k >= lowBit && k <= highBit;
        if (!shown) picture[7 - k] = '.';
    }
    return CString(picture, 8);
}
