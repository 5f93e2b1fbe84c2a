// Items of the generic value encoding.
#include "datatypes/encoding/GenericItems.h"

#include "foundation/bits/BitOctStrException.h"

namespace {

constexpr int kOrderLsbFirst = 1;

} // namespace

void ZuWriteGenericBool(CZuBitString& bits, bool flag)
{
    bits.AppendBits(flag ? 1 : 0, 8, kOrderLsbFirst);
}

bool ZuReadGenericBool(const CZuBitString& bits, int32_t& pos)
{
    return ZuReadGenericNum(bits, pos, 8) != 0;
}

void ZuWriteGenericNum(CZuBitString& bits, uint64_t value, UINT width)
{
    bits.AppendBits(value, width, kOrderLsbFirst);
}

uint64_t ZuReadGenericNum(const CZuBitString& bits, int32_t& pos, UINT width)
{
    const uint64_t v = bits.GetBits(static_cast<UINT>(pos), width, kOrderLsbFirst);
    pos += static_cast<int32_t>(width);
    return v;
}

void ZuWriteGenericLen(CZuBitString& bits, uint64_t len)
{
    if (len < 0xFFFF) {
        ZuWriteGenericNum(bits, len, 16);
        return;
    }
    ZuWriteGenericNum(bits, 0xFFFF, 16);
    ZuWriteGenericNum(bits, len, 64);
}

void ZuWriteGenericLen(CZuBitString& bits, uint32_t len)
{
    ZuWriteGenericLen(bits, static_cast<uint64_t>(len));
}

void ZuWriteGenericSignedLen(CZuBitString& bits, int32_t len)
{
    ZuWriteGenericLen(bits, static_cast<uint64_t>(static_cast<int64_t>(len)));
}

uint64_t ZuReadGenericLen(const CZuBitString& bits, int32_t& pos)
{
    const uint64_t v = ZuReadGenericNum(bits, pos, 16);
    return v == 0xFFFF ? ZuReadGenericNum(bits, pos, 64) : v;
}

uint64_t ZuReadGenericLenOfVersion(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    return version == 1 ? ZuReadGenericNum(bits, pos, 32) : ZuReadGenericLen(bits, pos);
}

void ZuCheckGenericCount(const CZuBitString& bits, int32_t pos, uint64_t count, uint64_t bitsPerItem)
{
    const uint64_t have = pos < 0 || static_cast<UINT>(pos) >= bits.GetLengthInBits()
                              ? 0
                              : bits.GetLengthInBits() - static_cast<UINT>(pos);
    if (count == 0 || bitsPerItem == 0) return;
    if (count > have / bitsPerItem) {
        const uint64_t need = count > (UINT64_MAX - static_cast<uint64_t>(pos)) / bitsPerItem
                                  ? UINT64_MAX
                                  : static_cast<uint64_t>(pos) + count * bitsPerItem;
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                    need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), bits.GetLengthInBits());
    }
}

void ZuEncodeGenericSizeRange(CZuBitString& bits, const CZuEncRange& r)
{
    const bool compact = r.kind == 3 && (r.first == -1 || (r.first >= 0 && r.first < 0xFFFF)) &&
                         (r.last == -1 || (r.last >= 0 && r.last < 0xFFFF));
    if (compact) {
        ZuWriteGenericBool(bits, true);
        ZuWriteGenericNum(bits, static_cast<uint16_t>(r.first), 16);
        ZuWriteGenericNum(bits, static_cast<uint16_t>(r.last), 16);
        return;
    }
    ZuWriteGenericBool(bits, false);
    ZuWriteGenericNum(bits, r.kind & 0xFF, 8);
    ZuWriteGenericNum(bits, static_cast<uint32_t>(r.first), 32);
    ZuWriteGenericNum(bits, static_cast<uint32_t>(r.last), 32);
}

CZuEncRange ZuDecodeGenericSizeRange(const CZuBitString& bits, int32_t& pos)
{
    CZuEncRange r;
    const uint64_t simplistic = ZuReadGenericNum(bits, pos, 8);
    if (simplistic == 0) {
        r.kind = static_cast<DWORD>(ZuReadGenericNum(bits, pos, 8));
        r.first = static_cast<int32_t>(static_cast<uint32_t>(ZuReadGenericNum(bits, pos, 32)));
        r.last = static_cast<int32_t>(static_cast<uint32_t>(ZuReadGenericNum(bits, pos, 32)));
        return r;
    }
    if (simplistic != 1) ZuTrace("WARNING: DecodeGenericSizeRange(), simplistic=%d", static_cast<int32_t>(simplistic));
    const uint64_t a = ZuReadGenericNum(bits, pos, 16);
    const uint64_t b = ZuReadGenericNum(bits, pos, 16);
    r.kind = 3;
    r.first = a == 0xFFFF ? -1 : static_cast<int32_t>(a);
    r.last = b == 0xFFFF ? -1 : static_cast<int32_t>(b);
    return r;
}

void ZuEncodeGenericEncPos(CZuBitString& bits, const CZuDV::EncPos& p)
{
    ZuEncodeGenericSizeRange(bits, p.valuePos);
    ZuWriteGenericBool(bits, p.extraOffset != -1);
    if (p.extraOffset != -1) ZuWriteGenericNum(bits, static_cast<uint32_t>(p.extraOffset), 32);
    const size_t n = p.tagPos.size();
    if (n >= 256)
        ZuTrace("WARNING: EncPos::EncodeGeneric(), TagPos.GetSize()(=%d) >= %d", static_cast<int32_t>(n), 255);
    const size_t written = n % 256;
    ZuWriteGenericNum(bits, written, 8);
    static const CZuEncRange kNone;
    for (size_t i = 0; i < written; ++i) {
        ZuEncodeGenericSizeRange(bits, p.tagPos[i]);
        ZuEncodeGenericSizeRange(bits, i < p.lenPos.size() ? p.lenPos[i] : kNone);
    }
}

void ZuDecodeGenericEncPos(const CZuBitString& bits, int32_t& pos, CZuDV::EncPos& p)
{
    p.valuePos = ZuDecodeGenericSizeRange(bits, pos);
    p.extraOffset = ZuReadGenericBool(bits, pos) ? static_cast<int32_t>(ZuReadGenericNum(bits, pos, 32)) : -1;
    const uint64_t n = ZuReadGenericNum(bits, pos, 8);
    p.tagPos.clear();
    p.lenPos.clear();
    for (uint64_t i = 0; i < n; ++i) {
        p.tagPos.push_back(ZuDecodeGenericSizeRange(bits, pos));
        p.lenPos.push_back(ZuDecodeGenericSizeRange(bits, pos));
    }
}

bool ZuFitsCompactEncPos(const CZuDV::EncPos& p)
{
    if (p.extraOffset != -1 || !p.tagPos.empty() || p.valuePos.kind != 3) return false;
    const int32_t a = p.valuePos.first;
    const int32_t b = p.valuePos.last;
    if (a == -1 && b == -1) return true;
    return a >= 0 && b >= a && b < 0xFFFF && b - a <= 255;
}

void ZuEncodeGenericCompactPos(CZuBitString& bits, const CZuDV::EncPos& p)
{
    if (p.valuePos.first == -1 && p.valuePos.last == -1) {
        ZuWriteGenericNum(bits, 0xFFFF, 16);
        return;
    }
    ZuWriteGenericNum(bits, static_cast<uint32_t>(p.valuePos.first), 16);
    ZuWriteGenericNum(bits, static_cast<uint32_t>(p.valuePos.last - p.valuePos.first), 8);
}

void ZuDecodeGenericCompactPos(const CZuBitString& bits, int32_t& pos, CZuDV::EncPos& p)
{
    p = CZuDV::EncPos();
    const uint64_t first = ZuReadGenericNum(bits, pos, 16);
    if (first == 0xFFFF) return;
    const uint64_t span = ZuReadGenericNum(bits, pos, 8);
    p.valuePos.first = static_cast<int32_t>(first);
    p.valuePos.last = static_cast<int32_t>(first + span);
}
