// Bounds implied by constraints and random choices within them.
#include "datatypes/values/ValueBounds.h"
#include "datatypes/model/ValueCasts.h"

#include <limits>
#include <type_traits>

namespace {

using CZuDCIntSet = CZuDCHeterogenous1<CZuDVInteger, CZuDCIntRange>;
using CZuDCCharSet = CZuDCHeterogenous2<CZuDVCharStr, CZuDCSize, CZuDCAlphabet>;

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

int64_t SatAdd(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kInt64Max : kInt64Min;
    return r;
}

// The effective lower and upper bound of a range side (exclusion applied).
int64_t EffMin(const CZuRangeInt& r)
{
    return (r.kind & ZU_RANGE_MIN_EXCL) ? SatAdd(r.min, 1) : r.min;
}
int64_t EffMax(const CZuRangeInt& r)
{
    return (r.kind & ZU_RANGE_MAX_EXCL) ? SatAdd(r.max, -1) : r.max;
}

int64_t IntOf(const CZuDV* v)
{
    return static_cast<const CZuDVInteger*>(v)->GetVal();
}

// Whether a window holds more than one number.
bool HoldsSeveral(const CZuRangeInt& w)
{
    if (!w.HasMin() || !w.HasMax()) return true;
    return EffMax(w) > EffMin(w);
}

template <class T> const T& Pick(const std::vector<T>& items)
{
    return items[static_cast<size_t>(ZuRand()) % items.size()];
}

// The size part of a set of a sized kind.
template <class Set> const CZuDCSize& SizePart(const Set& set)
{
    return static_cast<const CZuDCSize&>(set);
}

template <class List> const CZuDCSize* FindSizeSet(const List& list, bool charStr)
{
    for (int32_t i = list.GetSetCount() - 1; i >= 0; --i) {
        const auto* set = list.GetSetAt(i);
        if (!SizePart(*set).HasSizes() || set->HasSingleVals() || set->HasContained()) continue;
        if constexpr (std::is_same_v<std::decay_t<decltype(*set)>, CZuDCCharStr>) {
            if (charStr && static_cast<const CZuDCAlphabet&>(*set).HasAlphabets()) continue;
        }
        return &SizePart(*set);
    }
    return nullptr;
}

int64_t WidthMin(const CZuDTDInteger* dtd)
{
    const int32_t w = dtd->GetBitWidth();
    if (dtd->IsUnsigned()) return 0;
    return w >= 64 ? kInt64Min : -(int64_t{1} << (w - 1));
}

int64_t WidthMax(const CZuDTDInteger* dtd)
{
    const int32_t w = dtd->GetBitWidth();
    if (dtd->IsUnsigned()) return w >= 63 ? kInt64Max : (int64_t{1} << w) - 1;
    return w >= 64 ? kInt64Max : (int64_t{1} << (w - 1)) - 1;
}

// Whether a named value is permitted: accepted by the constraint list when the type has an
// explicit set, else inside the width.
bool NamedPermitted(const CZuDTDInteger* dtd, const CZuDV* v)
{
    if (dtd->GetSetCount() > 0) return dtd->Check(v, 0, nullptr) != FALSE;
    return ZuIsInWidth(dtd, IntOf(v));
}

} // namespace

BOOL ZuGetSetBound(const CZuDCInteger& set, int32_t which, int64_t& out)
{
    // The contained sets are of the set's base class; one body serves both.
    struct Walker
    {
        static BOOL Bound(const CZuDCIntSet& s, int32_t which, int64_t& out)
        {
            bool any = false;
            int64_t best = 0;
            auto take = [&](int64_t v) {
                if (!any || (which == ZU_BOUND_MIN ? v < best : v > best)) best = v;
                any = true;
            };
            const CZuDCIntRange& ranges = s;
            if (ranges.HasRanges()) {
                bool all = true;
                for (int32_t i = 0; i < ranges.GetRangeCount() && all; ++i)
                    all = which == ZU_BOUND_MIN ? ranges.GetRangeAt(i).HasMin() : ranges.GetRangeAt(i).HasMax();
                if (all)
                    for (int32_t i = 0; i < ranges.GetRangeCount(); ++i)
                        take(which == ZU_BOUND_MIN ? EffMin(ranges.GetRangeAt(i)) : EffMax(ranges.GetRangeAt(i)));
            }
            for (int32_t i = 0; i < s.GetValCount(); ++i)
                take(IntOf(s.GetValAt(i)));
            for (const CZuDCIntSet* c : s.m_contained) {
                int64_t v = 0;
                if (c && Bound(*c, which, v)) take(v);
            }
            if (any) out = best;
            return any ? TRUE : FALSE;
        }
    };
    return Walker::Bound(set, which, out);
}

const CZuDCInteger* ZuGetBoundedSet(const CZuDTDInteger* dtd)
{
    for (int32_t i = dtd->GetSetCount() - 1; i >= 0; --i) {
        const CZuDCInteger* set = dtd->GetSetAt(i);
        int64_t v = 0;
        if (ZuGetSetBound(*set, ZU_BOUND_MIN, v) || ZuGetSetBound(*set, ZU_BOUND_MAX, v)) return set;
    }
    return nullptr;
}

BOOL ZuIsInWidth(const CZuDTDInteger* dtd, int64_t n)
{
    return n >= WidthMin(dtd) && n <= WidthMax(dtd);
}

static BOOL ZuGetValBound(const CZuDTDInteger* dtd, int32_t which, int64_t& out)
{
    if (!dtd->IsConfinedToNamed()) {
        if (const CZuDCInteger* set = ZuGetBoundedSet(dtd)) return ZuGetSetBound(*set, which, out);
        out = which == ZU_BOUND_MIN ? WidthMin(dtd) : WidthMax(dtd);
        return TRUE;
    }
    bool any = false;
    for (int32_t i = 0; i < dtd->GetNamedValCount(); ++i) {
        const CZuDV* v = dtd->GetNamedVal(i).GetVal();
        if (!v || !NamedPermitted(dtd, v)) continue;
        const int64_t n = IntOf(v);
        if (!any || (which == ZU_BOUND_MIN ? n < out : n > out)) out = n;
        any = true;
    }
    return any ? TRUE : FALSE;
}

BOOL ZuGetMinVal(const CZuDTDInteger* dtd, int64_t& out)
{
    return ZuGetValBound(dtd, ZU_BOUND_MIN, out);
}
BOOL ZuGetMaxVal(const CZuDTDInteger* dtd, int64_t& out)
{
    return ZuGetValBound(dtd, ZU_BOUND_MAX, out);
}

int64_t ZuGetMinSize(const CZuDCSize& size)
{
    int64_t v = 0;
    return ZuGetSetBound(size.GetSizeDC(), ZU_BOUND_MIN, v) ? v : 0;
}

BOOL ZuGetMaxSize(const CZuDCSize& size, int64_t& out)
{
    return ZuGetSetBound(size.GetSizeDC(), ZU_BOUND_MAX, out);
}

const CZuDCSize* ZuGetSizeSet(const CZuDTD* dtd)
{
    if (const CZuDTDArray* a = dtd->AsArray()) return FindSizeSet(static_cast<const CZuDCArraySubtypeable&>(*a), false);
    if (const CZuDTDOctetStr* o = dtd->AsOctetStr())
        return FindSizeSet(static_cast<const CZuDCOctetStrSubtypeable&>(*o), false);
    if (const CZuDTDCharStr* c = dtd->AsCharStr())
        return FindSizeSet(static_cast<const CZuDCCharStrSubtypeable&>(*c), true);
    return nullptr;
}

int64_t ZuGetMinSize(const CZuDTD* dtd)
{
    const CZuDCSize* size = ZuGetSizeSet(dtd);
    return size ? ZuGetMinSize(*size) : 0;
}

BOOL ZuGetMaxSize(const CZuDTD* dtd, int64_t& out)
{
    const CZuDCSize* size = ZuGetSizeSet(dtd);
    return size ? ZuGetMaxSize(*size, out) : FALSE;
}

const CZuDCAlphabet* ZuGetAlphabetSet(const CZuDTDCharStr* dtd)
{
    const CZuDCCharStrSubtypeable& list = *dtd;
    for (int32_t i = list.GetSetCount() - 1; i >= 0; --i) {
        const CZuDCCharStr* set = list.GetSetAt(i);
        const CZuDCAlphabet& alphabet = *set;
        if (!alphabet.HasAlphabets() || SizePart(*set).HasSizes() || set->HasSingleVals() || set->HasContained())
            continue;
        return &alphabet;
    }
    return nullptr;
}

const CZuDCSize* ZuGetLastSizePart(const CZuDTD* dtd)
{
    if (const CZuDTDArray* a = dtd->AsArray()) return &SizePart(*a->GetLastSetOrEmpty());
    if (const CZuDTDOctetStr* o = dtd->AsOctetStr())
        return &SizePart(*o->CZuDCOctetStrSubtypeable::GetLastSetOrEmpty());
    if (const CZuDTDBitStr* b = dtd->AsBitStr()) return &SizePart(*b->CZuDCBitStrSubtypeable::GetLastSetOrEmpty());
    if (const CZuDTDCharStr* c = dtd->AsCharStr()) return &SizePart(*c->GetLastSetOrEmpty());
    return nullptr;
}

// Random choices.

int64_t ZuRangeRandomIn(const CZuRangeSize& range)
{
    const int64_t low =
        range.HasMin() ? static_cast<int64_t>(range.min) + ((range.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : kInt32Min;
    const int64_t high =
        range.HasMax() ? static_cast<int64_t>(range.max) - ((range.kind & ZU_RANGE_MAX_EXCL) ? 1 : 0) : kInt32Max;
    const uint32_t span = static_cast<uint32_t>(high - low);
    if (span > 32766) return low + ZuRand();
    return low + ZuRand() % static_cast<int64_t>(span + 1);
}

// The bounds are taken at their full 64 bits; an open side lies at most 2^31 from zero and at
// most the generator's range from the other side, so the number stays inside the range.
int64_t ZuRangeRandomIn(const CZuRangeInt& range)
{
    int64_t low = range.HasMin() ? EffMin(range) : kInt32Min;
    int64_t high = range.HasMax() ? EffMax(range) : kInt32Max;
    if (!range.HasMin() && range.HasMax() && low > high) low = SatAdd(high, -ZU_RAND_MAX);
    if (!range.HasMax() && range.HasMin() && high < low) high = SatAdd(low, ZU_RAND_MAX);
    if (high < low) return low; // an empty range holds no number
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    if (span > 32766) return low + ZuRand();
    return low + static_cast<int64_t>(static_cast<uint64_t>(ZuRand()) % (span + 1));
}

BOOL ZuRangesMeet(const CZuRangeInt& a, const CZuRangeInt& b)
{
    auto apart = [](const CZuRangeInt& upper, const CZuRangeInt& lower) {
        if (!upper.HasMax() || !lower.HasMin()) return false;
        if (lower.min > upper.max) return true;
        return lower.min == upper.max && ((upper.kind & ZU_RANGE_MAX_EXCL) || (lower.kind & ZU_RANGE_MIN_EXCL));
    };
    return apart(a, b) || apart(b, a) ? FALSE : TRUE;
}

CZuRangeInt ZuRangeIntersect(const CZuRangeInt& a, const CZuRangeInt& b)
{
    if (!ZuRangesMeet(a, b)) return CZuRangeInt(ZU_RANGE_CLOSED, 0, 0);
    CZuRangeInt r(ZU_RANGE_CLOSED, 0, 0);
    // Lower side.
    if (!a.HasMin() && !b.HasMin()) {
        r.kind &= ~ZU_RANGE_MIN;
    } else if (a.HasMin() != b.HasMin()) {
        const CZuRangeInt& s = a.HasMin() ? a : b;
        r.min = s.min;
        r.kind |= s.kind & ZU_RANGE_MIN_EXCL;
    } else if (a.min != b.min) {
        const CZuRangeInt& s = a.min > b.min ? a : b;
        r.min = s.min;
        r.kind |= s.kind & ZU_RANGE_MIN_EXCL;
    } else {
        r.min = a.min;
        r.kind |= (a.kind | b.kind) & ZU_RANGE_MIN_EXCL;
    }
    // Upper side.
    if (!a.HasMax() && !b.HasMax()) {
        r.kind &= ~ZU_RANGE_MAX;
    } else if (a.HasMax() != b.HasMax()) {
        const CZuRangeInt& s = a.HasMax() ? a : b;
        r.max = s.max;
        r.kind |= s.kind & ZU_RANGE_MAX_EXCL;
    } else if (a.max != b.max) {
        const CZuRangeInt& s = a.max < b.max ? a : b;
        r.max = s.max;
        r.kind |= s.kind & ZU_RANGE_MAX_EXCL;
    } else {
        r.max = a.max;
        r.kind |= (a.kind | b.kind) & ZU_RANGE_MAX_EXCL;
    }
    return r;
}

BOOL ZuSetRandomIn(const CZuDCInteger& set, int64_t& n, const CZuRangeInt& window)
{
    struct Walker
    {
        static BOOL RandomIn(const CZuDCIntSet& s, int64_t& n, const CZuRangeInt& w)
        {
            std::vector<CZuRangeInt> ranges;
            std::vector<int64_t> singles;
            const CZuDCIntRange& rs = s;
            const bool narrow = HoldsSeveral(w);
            for (int32_t i = 0; i < rs.GetRangeCount(); ++i) {
                const CZuRangeInt& r = rs.GetRangeAt(i);
                if (!narrow)
                    ranges.push_back(r);
                else if (ZuRangesMeet(r, w))
                    ranges.push_back(ZuRangeIntersect(w, r));
            }
            for (int32_t i = 0; i < s.GetValCount(); ++i) {
                const int64_t v = IntOf(s.GetValAt(i));
                if (!narrow || w.Contains(v)) singles.push_back(v);
            }
            std::vector<const CZuDCIntSet*> contained;
            for (const CZuDCIntSet* c : s.m_contained)
                if (c) contained.push_back(c);
            const int32_t groups = (ranges.empty() ? 0 : 1) + (singles.empty() ? 0 : 1) + (contained.empty() ? 0 : 1);
            if (groups == 0) {
                n = ZuRand();
                return FALSE;
            }
            int32_t g = ZuRand() % groups;
            if (!ranges.empty() && g-- == 0) {
                n = ZuRangeRandomIn(Pick(ranges));
                return TRUE;
            }
            if (!singles.empty() && g-- == 0) {
                n = Pick(singles);
                return TRUE;
            }
            RandomIn(*Pick(contained), n, w);
            return TRUE;
        }
    };
    return Walker::RandomIn(set, n, window);
}

int64_t ZuRandomSize(const CZuDCSize& size, int64_t limit)
{
    if (limit < 0) limit = 0;
    int64_t n = 0;
    if (ZuSetRandomIn(size.GetSizeDC(), n, CZuRangeInt(0, limit))) return n < 0 ? 0 : n;
    if (!size.HasSizes()) return ZuRand() % (limit + 1);
    const int64_t m = ZuGetMinSize(size);
    ZuSetRandomIn(size.GetSizeDC(), n, CZuRangeInt(m, SatAdd(m, limit)));
    return n < 0 ? 0 : n;
}

BOOL ZuRandomVal(const CZuDTDInteger* dtd, int64_t& n, const CZuRangeInt& window)
{
    if (!dtd->IsConfinedToNamed()) {
        const int32_t sets = dtd->GetSetCount();
        bool chosen = sets >= 1 && ZuSetRandomIn(*dtd->GetSetAt(sets - 1), n, window);
        if (!chosen && sets >= 2) chosen = ZuSetRandomIn(*dtd->GetSetAt(sets - 2), n, window);
        if (!chosen) n = ZuRand();
        const int32_t w = dtd->GetBitWidth();
        if (w < 64) {
            const int64_t m =
                dtd->IsUnsigned() ? (w >= 63 ? kInt64Max : (int64_t{1} << w) - 1) : (int64_t{1} << (w - 1)) - 1;
            if (n > m)
                n &= m;
            else if (n < -m)
                n = -(m & -n);
        }
        return TRUE;
    }
    if (dtd->GetSetCount() == 0 && dtd->GetNamedValCount() > 0) {
        n = IntOf(dtd->GetNamedVal(ZuRand() % dtd->GetNamedValCount()).GetVal());
        return TRUE;
    }
    std::vector<int64_t> permitted;
    const bool narrow = HoldsSeveral(window);
    for (int32_t i = 0; i < dtd->GetNamedValCount(); ++i) {
        const CZuDV* v = dtd->GetNamedVal(i).GetVal();
        if (!v || !NamedPermitted(dtd, v)) continue;
        if (narrow && !window.Contains(IntOf(v))) continue;
        permitted.push_back(IntOf(v));
    }
    if (permitted.empty()) return FALSE;
    n = Pick(permitted);
    return TRUE;
}

DWORD ZuAlphabetRandomChar(const CZuDCSingleValTyped<CZuDVCharStr>& alphabet)
{
    const bool ranges = !alphabet.m_codeRanges.empty();
    const bool strings = alphabet.HasSingleVals();
    const bool nested = !alphabet.m_nestedSets.empty();
    const int32_t groups = (ranges ? 1 : 0) + (strings ? 1 : 0) + (nested ? 1 : 0);
    if (groups == 0) return static_cast<DWORD>(ZuRand() % 255);
    int32_t g = ZuRand() % groups;
    if (ranges && g-- == 0) {
        const auto& r = Pick(alphabet.m_codeRanges);
        return static_cast<DWORD>(ZuRangeRandomIn(CZuRangeSize(r.kind, r.first, r.last)));
    }
    if (strings && g-- == 0) {
        const auto* s = ZuAsCharStrDV(alphabet.GetValAt(ZuRand() % alphabet.GetValCount()));
        const int32_t length = s ? s->GetChars().GetLength() : 0;
        return length ? static_cast<DWORD>(s->GetChars().GetAt(ZuRand() % length)) : 0;
    }
    const CZuDCCharSet* set = Pick(alphabet.m_nestedSets);
    return set ? ZuCharSetRandomChar(*set) : 0;
}

DWORD ZuCharSetRandomChar(const CZuDCCharSet& s)
{
    const CZuDCAlphabet& alphabets = s;
    const bool alts = alphabets.HasAlphabets();
    const bool strings = s.HasSingleVals();
    const bool contained = s.HasContained();
    const int32_t groups = (alts ? 1 : 0) + (strings ? 1 : 0) + (contained ? 1 : 0);
    if (groups == 0) return static_cast<DWORD>(ZuRand() % 255);
    int32_t g = ZuRand() % groups;
    if (alts && g-- == 0) return ZuAlphabetRandomChar(Pick(alphabets.m_alphabets));
    if (strings && g-- == 0) {
        const auto* str = ZuAsCharStrDV(s.GetValAt(ZuRand() % s.GetValCount()));
        return str && str->GetChars().GetLength() ? static_cast<DWORD>(str->GetChars().GetAt(0)) : 0;
    }
    const CZuDCCharSet* c = Pick(s.m_contained);
    return c ? ZuCharSetRandomChar(*c) : 0;
}

DWORD ZuAlphabetFirstChar(const CZuDCSingleValTyped<CZuDVCharStr>& alphabet)
{
    if (!alphabet.m_codeRanges.empty()) {
        const auto& r = alphabet.m_codeRanges.front();
        return (r.kind & ZU_RANGE_MIN) ? r.first + ((r.kind & ZU_RANGE_MIN_EXCL) ? 1 : 0) : 0;
    }
    for (int32_t i = 0; i < alphabet.GetValCount(); ++i) {
        const auto* s = ZuAsCharStrDV(alphabet.GetValAt(i));
        if (s && s->GetChars().GetLength()) return static_cast<DWORD>(s->GetChars().GetAt(0));
    }
    for (const CZuDCCharSet* set : alphabet.m_nestedSets) {
        const CZuDCAlphabet& nested = *set;
        if (nested.HasAlphabets()) return ZuAlphabetFirstChar(nested.m_alphabets.front());
    }
    return 'a';
}
