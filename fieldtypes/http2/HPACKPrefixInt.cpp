#include "fieldtypes/http2/HPACKPrefixInt.h"

#include "foundation/bits/BitOctStrException.h"

#include <cstring>

namespace fieldtypes {

namespace {

// 0: complete, 1: the data ends inside the integer, 2: more than 64 bits.
int32_t Read(int32_t prefix, const CZuBitString& bits, int32_t pos, uint64_t& value, int32_t& end)
{
    const uint64_t total = bits.GetLengthInBits() / 8;
    uint64_t octet = static_cast<uint64_t>(pos) / 8;
    if (octet >= total) return 1;
    const uint8_t* data = bits.GetData();
    // Octets of a string whose bit 0 lies inside an octet of its data are read through GetBits.
    const bool inPlace = bits.GetFirstBit() == 0;
    const auto octetAt = [&](uint64_t o) -> uint64_t {
        return inPlace ? data[o] : bits.GetBits(static_cast<UINT>(o * 8), 8, 0);
    };
    const uint64_t max = (uint64_t{1} << prefix) - 1;
    value = octetAt(octet) & max;
    end = static_cast<int32_t>(octet * 8 + 8);
    if (value < max) return 0;
    for (int32_t shift = 0;; shift += 7) {
        if (++octet >= total) return 1;
        const uint64_t c = octetAt(octet);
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
    uint8_t octets[11];
    uint64_t count = 0;
    octets[count++] = static_cast<uint8_t>(max);
    value -= max;
    while (value >= 0x80) {
        octets[count++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    octets[count++] = static_cast<uint8_t>(value);
    AppendHPACKOctets(bits, octets, count, static_cast<uint32_t>(prefix));
}

void AppendHPACKOctets(CZuBitString& bits, const uint8_t* octets, uint64_t count, uint32_t firstBits)
{
    if (count == 0) return;
    const uint64_t start = bits.GetLengthInBits();
    const uint64_t firstMask = firstBits >= 8 ? 0xFFu : (1u << firstBits) - 1;
    // The run is written in place into a root string when its first octet ends on an octet
    // boundary. Where the string's latest write was in the other bit order, the last octet goes
    // through AppendBits, which leaves the string's state as appends one by one do. A view, a
    // misplaced prefix or a short run in that case appends octet by octet.
    const bool whole = bits.GetLastOrder() == 0;
    if (bits.GetParent() != nullptr || bits.GetBitOffset() != 0 || (start + firstBits) % 8 != 0 ||
        start + firstBits + 8 * (count - 1) > 0xFFFFFFFFu || (!whole && count < 3)) {
        bits.AppendBits(octets[0] & firstMask, firstBits, 0);
        for (uint64_t i = 1; i < count; ++i)
            bits.AppendBits(octets[i], 8, 0);
        return;
    }
    const uint64_t inPlace = whole ? count : count - 1;
    const uint64_t end = start + firstBits + 8 * (inPlace - 1);
    bits.SetBitLength(static_cast<UINT>(end), -1);
    BYTE* data = bits.GetData();
    BYTE& first = data[start / 8];
    first = static_cast<BYTE>((first & ~firstMask) | (octets[0] & firstMask));
    if (inPlace > 1) std::memcpy(data + (start + firstBits) / 8, octets + 1, inPlace - 1);
    bits.OnModified(static_cast<UINT>(start), static_cast<UINT>(end));
    if (!whole) bits.AppendBits(octets[count - 1], 8, 0);
}

} // namespace fieldtypes
