// Ranges of bounds and ordered sets of ranges: value ranges (64-bit signed bounds) and size
// ranges (32-bit unsigned bounds).
#pragma once

#include "foundation/containers/ArrayCompact.h"
#include "foundation/text/SmallText.h"
#include "platform/Types.h"

#include <cstdint>

// Range kind bits.
constexpr DWORD ZU_RANGE_MIN = 0x1;      // the minimum is given
constexpr DWORD ZU_RANGE_MAX = 0x2;      // the maximum is given
constexpr DWORD ZU_RANGE_MIN_EXCL = 0x4; // the minimum is excluded
constexpr DWORD ZU_RANGE_MAX_EXCL = 0x8; // the maximum is excluded
constexpr DWORD ZU_RANGE_CLOSED = 0x3;

template <typename B, const char* (*FormatFn)()> struct CZuRange
{
    using Bound = B;
    CZuRange() = default;
    CZuRange(B minimum, B maximum) : kind(ZU_RANGE_CLOSED), min(minimum), max(maximum) {}
    CZuRange(DWORD k, B minimum, B maximum) : kind(k), min(minimum), max(maximum) {}
    static const char* GetFormatStr() { return FormatFn(); }
    bool HasMin() const { return (kind & ZU_RANGE_MIN) != 0; }
    bool HasMax() const { return (kind & ZU_RANGE_MAX) != 0; }
    // Whether a bound value lies inside the range.
    bool Contains(B v) const
    {
        if (HasMin() && ((kind & ZU_RANGE_MIN_EXCL) ? !(v > min) : v < min)) return false;
        if (HasMax() && ((kind & ZU_RANGE_MAX_EXCL) ? !(v < max) : v > max)) return false;
        return true;
    }
    bool operator==(const CZuRange& o) const { return kind == o.kind && min == o.min && max == o.max; }

    DWORD kind = ZU_RANGE_CLOSED;
    B min = 0;
    B max = 0;
};

using CZuRangeInt = CZuRange<int64_t, ZuGetFormatStr4Int>;
using CZuRangeSize = CZuRange<uint32_t, ZuGetFormatStr4Size>;

// An ordered compact array of ranges between the lowest and the highest bound.
template <class R, typename B, B Lowest, B Highest> class CZuRangeSet
{
public:
    using Range = R;
    static constexpr B kLowest = Lowest;
    static constexpr B kHighest = Highest;

    int32_t GetRangeCount() const { return m_ranges.GetSize(); }
    const R& GetRangeAt(int32_t i) const { return m_ranges[i]; }
    BOOL HasRanges() const { return m_ranges.GetSize() > 0; }
    // Appends the range unchanged (no merging, no sorting).
    void Add(const R& r)
    {
        const int32_t n = m_ranges.GetSize();
        m_ranges.SetSize(n + 1);
        m_ranges[n] = r;
    }
    // Inserts a range in the order of its minimum (ranges without a minimum first).
    void AddRange(const R& r)
    {
        const B key = r.HasMin() ? r.min : Lowest;
        int32_t pos = m_ranges.GetSize();
        for (int32_t i = 0; i < m_ranges.GetSize(); ++i) {
            const R& e = m_ranges[i];
            const B k = e.HasMin() ? e.min : Lowest;
            if (key < k) {
                pos = i;
                break;
            }
        }
        const int32_t n = m_ranges.GetSize();
        m_ranges.SetSize(n + 1);
        for (int32_t i = n; i > pos; --i)
            m_ranges[i] = m_ranges[i - 1];
        m_ranges[pos] = r;
    }
    // Appends a range at the end, keeping the order in which the definition gives them.
    void AppendRange(const R& r)
    {
        const int32_t n = m_ranges.GetSize();
        m_ranges.SetSize(n + 1);
        m_ranges[n] = r;
    }
    BOOL ContainsBound(B v) const
    {
        for (const R& r : m_ranges)
            if (r.Contains(v)) return TRUE;
        return FALSE;
    }

protected:
    CArrayCompact<R, 5, 1> m_ranges;
};

using CZuRangeSetInt = CZuRangeSet<CZuRangeInt, int64_t, INT64_MIN, INT64_MAX>;
using CZuRangeSetSize = CZuRangeSet<CZuRangeSize, uint32_t, 0u, UINT32_MAX>;
