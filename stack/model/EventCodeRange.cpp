#include "stack/model/EventCodeRange.h"

#include <cinttypes>

const char* ZuGetFormatStr4EventCode()
{
    return "0x%08" PRIx64;
}

CString ZuFormatRangeBound(const char* format, int64_t bound)
{
    CString text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    text.Format(format, bound);
#pragma GCC diagnostic pop
    return text;
}

CZuEventCodeRange ZuIntersectRanges(const CZuEventCodeRange& a, const CZuEventCodeRange& b)
{
    CZuEventCodeRange r(0, 0, 0);
    // Lower bound: the larger one; at equal bounds an exclusion wins.
    if (a.HasMin() || b.HasMin()) {
        const CZuEventCodeRange* w = nullptr;
        if (!b.HasMin())
            w = &a;
        else if (!a.HasMin())
            w = &b;
        else if (a.min != b.min)
            w = a.min > b.min ? &a : &b;
        else
            w = (a.kind & ZU_RANGE_MIN_EXCL) ? &a : &b;
        r.kind |= ZU_RANGE_MIN | (w->kind & ZU_RANGE_MIN_EXCL);
        r.min = w->min;
    }
    if (a.HasMax() || b.HasMax()) {
        const CZuEventCodeRange* w = nullptr;
        if (!b.HasMax())
            w = &a;
        else if (!a.HasMax())
            w = &b;
        else if (a.max != b.max)
            w = a.max < b.max ? &a : &b;
        else
            w = (a.kind & ZU_RANGE_MAX_EXCL) ? &a : &b;
        r.kind |= ZU_RANGE_MAX | (w->kind & ZU_RANGE_MAX_EXCL);
        r.max = w->max;
    }
    if (r.HasMin() && r.HasMax()) {
        const bool excl = (r.kind & (ZU_RANGE_MIN_EXCL | ZU_RANGE_MAX_EXCL)) != 0;
        if (r.min > r.max || (excl && r.min == r.max)) return CZuEventCodeRange(ZU_RANGE_CLOSED, 0, 0);
    }
    return r;
}

int64_t ZuRangeLength(const CZuEventCodeRange& r)
{
    int64_t n = r.max - r.min + 1;
    if (r.kind & ZU_RANGE_MIN_EXCL) --n;
    if (r.kind & ZU_RANGE_MAX_EXCL) --n;
    return n;
}

bool ZuRangesDisjoint(const CZuEventCodeRange& a, const CZuEventCodeRange& b)
{
    // Whether x ends before y begins.
    auto endsBefore = [](const CZuEventCodeRange& x, const CZuEventCodeRange& y) {
        if (!x.HasMax() || !y.HasMin()) return false;
        if (x.max < y.min) return true;
        if (x.max == y.min) return (x.kind & ZU_RANGE_MAX_EXCL) || (y.kind & ZU_RANGE_MIN_EXCL);
        return false;
    };
    return endsBefore(a, b) || endsBefore(b, a);
}
