// The range of event codes dedicated to a PCO or an event set, and the range text that traces
// and constraint texts show ("0x00002041..0x0000204d", a single code alone, "MIN"/"MAX" for
// missing bounds, "<" at an excluded bound).
#pragma once

#include "datatypes/model/Range.h"
#include "platform/String.h"

// The bound format of event codes.
const char* ZuGetFormatStr4EventCode();

using CZuEventCodeRange = CZuRange<int64_t, ZuGetFormatStr4EventCode>;

// Bounds as the range instance prints them (its format string, 64-bit argument).
template <typename B, const char* (*F)()> CString ZuFormatRange(const CZuRange<B, F>& range);

// The text of one bound, printed with the instance's format.
CString ZuFormatRangeBound(const char* format, int64_t bound);

template <typename B, const char* (*F)()> CString ZuFormatRange(const CZuRange<B, F>& range)
{
    const char* format = CZuRange<B, F>::GetFormatStr();
    CString text;
    if (range.kind & ZU_RANGE_MIN) {
        text = ZuFormatRangeBound(format, static_cast<int64_t>(range.min));
        if (range.kind & ZU_RANGE_MIN_EXCL) text += "<";
    } else {
        text = "MIN";
    }
    if ((range.kind & ZU_RANGE_MIN) && (range.kind & ZU_RANGE_MAX) && !(range.kind & ZU_RANGE_MAX_EXCL) &&
        range.min == range.max)
        return text;
    text += "..";
    if (range.kind & ZU_RANGE_MAX) {
        if (range.kind & ZU_RANGE_MAX_EXCL) text += "<";
        text += ZuFormatRangeBound(format, static_cast<int64_t>(range.max));
    } else {
        text += "MAX";
    }
    return text;
}

// The intersection of two ranges: each bound is the tighter one (with its exclusion flag);
// ranges that do not meet give {3, 0, 0}.
CZuEventCodeRange ZuIntersectRanges(const CZuEventCodeRange& a, const CZuEventCodeRange& b);
// The number of codes of a closed or half-open range: last - first + 1, less one per excluded
// bound.
int64_t ZuRangeLength(const CZuEventCodeRange& r);
// Whether two ranges share no code: one ends before the other begins (a range without an upper
// bound never ends, one without a lower bound never begins).
bool ZuRangesDisjoint(const CZuEventCodeRange& a, const CZuEventCodeRange& b);
