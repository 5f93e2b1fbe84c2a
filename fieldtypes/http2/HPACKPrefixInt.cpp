#include "fieldtypes/http2/HPACKPrefixInt.h"

#include "foundation/bits/BitOctStrException.h"

namespace fieldtypes {

namespace {

// 0: complete, 1: the data ends inside the integer, 2: more than 64 bits.
int32_t Read(int32_t prefix, const CZuBitString& bits, int32_t pos, uint64_t& value, int32_t& end)
{
    const uint64_t total = bits.GetLengthInBits() / 8;
    uint64_t octet = static_cast<uint64_t>(pos) / 8;
    if (octet >= total) return 1;
    const uint8_t* data = bits.GetData();
    const uint64_t max = (uint64_t{1} << prefix) - 1;
    value = data[octet] & max;
    end = static_cast<int32_t>(octet * 8 + 8);
    if (value < max) return 0;
    for (int32_t shift = 0;; shift += 7) {
        if (++octet >= total) return 1;
        const uint64_t c = data[octet];
        const uint64_t part = c & 0x7F;
        if (shift > 63 || (shift > 56 && (part >> (64 - shift)) != 0)) return 2;
        const uint64_t add = part << shift;
        if (value + add < value) return 2;
        value += add;
        end = static_cast<int32_t>(octet * 8 + 8);
        if (!(c & 0x80)) return 0;
    }
}

} // namespace

uint64_t ReadHPACKPrefixInt(const CZuDV* val, int32_t prefix, const CZuBitString& bits, int32_t& pos)
{
    const uint64_t need = (static_cast<uint64_t>(pos) / 8 + 1) * 8;
    if (pos < 0 || bits.GetLengthInBits() < need)
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>(need),
                                    static_cast<int64_t>(bits.GetLengthInBits()));
    uint64_t value = 0;
    int32_t end = pos;
    if (Read(prefix, bits, pos, value, end) != 0)
        throw CZuExceptionDV(val, ZuErr::genericEncoding, "failed to decode huffman-encoded integer");
    pos = end;
    return value;
}

bool PeekHPACKPrefixInt(int32_t prefix, const CZuBitString& bits, int32_t pos, uint64_t& value, int32_t* end)
{
    int32_t after = pos;
    if (pos < 0 || Read(prefix, bits, pos, value, after) != 0) return false;
    if (end) *end = after;
    return true;
}

void WriteHPACKPrefixInt(uint64_t value, int32_t prefix, CZuBitString& bits)
{
    const uint64_t max = (uint64_t{1} << prefix) - 1;
    if (value < max) {
        bits.AppendBits(static_cast<DWORD>(value), static_cast<UINT>(prefix), 0);
        return;
    }
    bits.AppendBits(static_cast<DWORD>(max), static_cast<UINT>(prefix), 0);
    value -= max;
    while (value >= 0x80) {
        bits.AppendBits(static_cast<DWORD>((value & 0x7F) | 0x80), 8, 0);
        value >>= 7;
    }
    bits.AppendBits(static_cast<DWORD>(value), 8, 0);
}

} // namespace fieldtypes
