#include "ui/panes/model/RangeText.h"

#include <cinttypes>

namespace {

CString Number(int64_t v)
{
    CString s;
    s.Format("%" PRId64, v);
    return s;
}

CString Number(uint32_t v)
{
    CString s;
    s.Format("%u", v);
    return s;
}

template <class R> CString FormatRangeOf(const R& r)
{
    CString text;
    if (r.HasMin()) {
        text = Number(r.min);
        if (r.kind & ZU_RANGE_MIN_EXCL)
            text += "<";
        else if (r.HasMax() && !(r.kind & ZU_RANGE_MAX_EXCL) && r.max == r.min)
            return text;
    } else {
        text = "MIN";
    }
    text += "..";
    if (r.HasMax()) {
        if (r.kind & ZU_RANGE_MAX_EXCL) text += "<";
        text += Number(r.max);
    } else {
        text += "MAX";
    }
    return text;
}

} // namespace

CString ZuFormatRange(const CZuRangeInt& range)
{
    return FormatRangeOf(range);
}

CString ZuFormatRange(const CZuRangeSize& range)
{
    return FormatRangeOf(range);
}

CString ZuFieldPositionText(const CZuRangeSize& minRange, const CZuRangeSize& maxRange)
{
    const bool fixed = maxRange.HasMax() && minRange.HasMax() && maxRange.max == minRange.max;
    if (!fixed) return "bits " + ZuFormatRange(maxRange);
    int64_t count = static_cast<int64_t>(minRange.max) - static_cast<int64_t>(minRange.min) + 1;
    if (minRange.kind & ZU_RANGE_MIN_EXCL) --count;
    if (minRange.kind & ZU_RANGE_MAX_EXCL) --count;
    if (count == 1 && !(minRange.kind & (ZU_RANGE_MIN_EXCL | ZU_RANGE_MAX_EXCL))) return "bit " + Number(minRange.min);
    CString text;
    text.Format("%d %s %s", static_cast<int>(count), "bits", static_cast<const char*>(ZuFormatRange(minRange)));
    return text;
}
