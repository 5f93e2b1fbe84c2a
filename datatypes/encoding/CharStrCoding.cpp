// Wire form of character strings: one unit of the descriptor's bits per character, in its bit
// order, in character order.
#include "datatypes/encoding/WireCoding.h"

#include "foundation/bits/BitOctStrException.h"

void ZuEncodeCharStrSpecific(const CZuDTDCharStr* dtd, const CZuDV* val, CZuBitString& bits)
{
    const auto* cv = static_cast<const CZuDVCharStr*>(val);
    const CZuCharString& text = cv->GetChars();
    const UINT c = static_cast<UINT>(dtd->GetBitsPerChar());
    const int order = dtd->GetOrderCode() == 1 ? 1 : 0;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        bits.AppendBits(static_cast<uint32_t>(text.GetAt(i)), c, order);
    if (order == 1) val->DropEncCachesToRoot();
}

void ZuDecodeCharStrSpecific(const CZuDTDCharStr* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos)
{
    auto* cv = static_cast<CZuDVCharStr*>(val);
    const int32_t n = cv->GetSize();
    const UINT c = static_cast<UINT>(dtd->GetBitsPerChar());
    const int order = dtd->GetOrderCode() == 1 ? 1 : 0;
    const uint64_t need = static_cast<uint64_t>(pos) + static_cast<uint64_t>(n) * c;
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* bytes = bits.GetDataAndLength(length, firstBit);
    if (pos < 0 || need > length)
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                    need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), length);
    const uint32_t first = static_cast<uint32_t>(pos) + firstBit;
    if (c == 8 && n > 0 && first % 8 == 0) {
        // Whole octets on octet bounds (either bit order reads each octet as it stands): the
        // text is the octets themselves.
        const BYTE* data = bytes + first / 8;
        pos += 8 * n;
        cv->SetChars(CZuCharString(CString(reinterpret_cast<const char*>(data), n)));
        return;
    }
    CZuCharString text;
    CString narrow;
    bool wide = false;
    for (int32_t i = 0; i < n; ++i) {
        const auto code = static_cast<int32_t>(bits.GetBits(static_cast<UINT>(pos), c, order));
        pos += static_cast<int32_t>(c);
        if (!wide && code > 255) {
            text = narrow;
            text.Widen();
            wide = true;
        }
        if (wide)
            text.AppendChar(code);
        else
            narrow += static_cast<char>(code);
    }
    if (!wide) text = narrow;
    cv->SetChars(text);
}
