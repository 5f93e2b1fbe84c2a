// Encoded size ranges of field types, field bit ranges and field extents.
#include "datatypes/encoding/FieldExtents.h"

#include "datatypes/model/DV.h"

namespace {

// The smallest and largest size of the last constraint set's size part of a string kind.
template <class D> BOOL ZuStringSizeBounds(const D* dtd, int64_t& lo, int64_t& hi)
{
    lo = 0;
    hi = 0;
    const int32_t n = dtd->GetSetCount();
    if (n == 0) return FALSE;
    return ZuGetSizeBounds(dtd->GetSetAt(n - 1)->GetPart1(), lo, hi);
}

BOOL ZuScaledRange(BOOL any, int64_t lo, int64_t hi, uint64_t unit, uint32_t& minBits, uint32_t& maxBits)
{
    minBits = any ? static_cast<uint32_t>(static_cast<uint64_t>(lo) * unit) : 0;
    maxBits = any ? static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(hi) * unit, UINT32_MAX)) : 0;
    return any && hi < INT32_MAX;
}

} // namespace

BOOL ZuGetEncSizeRange(const CZuDTD* dtd, uint32_t& minBits, uint32_t& maxBits)
{
    int64_t lo = 0;
    int64_t hi = 0;
    if (const CZuDTDBitStr* b = dtd->AsBitStr()) {
        const BOOL any = ZuStringSizeBounds(b, lo, hi);
        return ZuScaledRange(any, lo, hi, 1, minBits, maxBits);
    }
    if (const CZuDTDOctetStr* o = dtd->AsOctetStr()) {
        const BOOL any = ZuStringSizeBounds(o, lo, hi);
        return ZuScaledRange(any, lo, hi, 8, minBits, maxBits);
    }
    if (const CZuDTDCharStr* c = dtd->AsCharStr()) {
        const BOOL any = ZuStringSizeBounds(c, lo, hi);
        return ZuScaledRange(any, lo, hi, static_cast<uint64_t>(c->GetBitsPerChar()), minBits, maxBits);
    }
    if (dtd->AsArray()) {
        minBits = 0;
        maxBits = 0;
        return FALSE;
    }
    if (const CZuDTDField* f = dtd->AsField()) return f->GetEncSizeRange(minBits, maxBits);
    minBits = 0;
    maxBits = 0;
    return FALSE;
}

void ZuGetFieldBitRanges(const CZuDTD* fieldType, uint32_t a, CZuRangeSize& minRange, CZuRangeSize& maxRange)
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    BOOL bounded = FALSE;
    std::vector<CZuDTD::CEncMethodDescr> methods;
    fieldType->GetEncMethods(methods);
    bool builtIn = true;
    bool specific = false;
    for (const auto& m : methods) {
        if (m.nCode != 1 && m.nCode != 8) builtIn = false;
        if (m.nCode == 1) specific = true;
    }
    if (builtIn && specific) bounded = ZuGetEncSizeRange(fieldType, lo, hi);
    minRange = CZuRangeSize(ZU_RANGE_CLOSED, a, a + lo - 1);
    maxRange = bounded ? CZuRangeSize(ZU_RANGE_CLOSED, a, a + hi - 1) : CZuRangeSize(ZU_RANGE_MIN, a, 0);
}

void ZuGetMbrBitRanges(const CZuDTDFielded* dtd, int32_t idx, CZuRangeSize& minRange, CZuRangeSize& maxRange)
{
    ZuGetFieldBitRanges(dtd->GetMbr(idx).pDTD, static_cast<uint32_t>(dtd->GetFieldOffset(idx)), minRange, maxRange);
}

BOOL ZuGetFieldExtents(const CZuDTDFielded* dtd, uint32_t& minEnd, uint32_t& maxEnd)
{
    minEnd = 0;
    maxEnd = 0;
    BOOL all = TRUE;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        CZuRangeSize lo;
        CZuRangeSize hi;
        ZuGetMbrBitRanges(dtd, i, lo, hi);
        minEnd = std::max(minEnd, lo.max + 1);
        if (hi.HasMax())
            maxEnd = std::max(maxEnd, hi.max + 1);
        else
            all = FALSE;
    }
    return all;
}
