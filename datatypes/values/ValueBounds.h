// Bounds that a type's constraints imply (the smallest and largest number of an integer type or
// constraint set, the smallest and largest size of a sized type) and random choices within
// constraints (numbers, sizes, characters), with sample values of new values built on them.
//
// Random numbers come from the program's generator ZuRand (0 to 32767), which the script engine
// seeds at the start of every run.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

// Which bound.
constexpr int32_t ZU_BOUND_MIN = 0;
constexpr int32_t ZU_BOUND_MAX = 1;

// The smallest (which 0) or largest (1) number that an integer constraint set permits: over its
// ranges (when every range has that bound), its single values and its contained sets. False
// when the set implies no such bound.
BOOL ZuGetSetBound(const CZuDCInteger& set, int32_t which, int64_t& out);

// Integer descriptors: the last explicit set that implies a bound, or null.
const CZuDCInteger* ZuGetBoundedSet(const CZuDTDInteger* dtd);
// The smallest and largest value of an integer type; false when there is none.
BOOL ZuGetMinVal(const CZuDTDInteger* dtd, int64_t& out);
BOOL ZuGetMaxVal(const CZuDTDInteger* dtd, int64_t& out);
// Whether a number lies inside the integer type's width.
BOOL ZuIsInWidth(const CZuDTDInteger* dtd, int64_t n);

// Size parts: smallest size (0 when none) and largest size (false when none).
int64_t ZuGetMinSize(const CZuDCSize& size);
BOOL ZuGetMaxSize(const CZuDCSize& size, int64_t& out);
// The size part of the last set that constrains the size alone (arrays, octet strings,
// character strings; character strings also without alphabet), or null.
const CZuDCSize* ZuGetSizeSet(const CZuDTD* dtd);
int64_t ZuGetMinSize(const CZuDTD* dtd);
BOOL ZuGetMaxSize(const CZuDTD* dtd, int64_t& out);
// The alphabet part of the last character-string set that is a permitted alphabet alone, or null.
const CZuDCAlphabet* ZuGetAlphabetSet(const CZuDTDCharStr* dtd);
// The size part of a sized descriptor's last constraint set (an empty part when it has none).
const CZuDCSize* ZuGetLastSizePart(const CZuDTD* dtd);

// A random number of a range with 32-bit bounds.
int64_t ZuRangeRandomIn(const CZuRangeSize& range);
// A random number of a range with 64-bit bounds; always inside a range that holds a number.
int64_t ZuRangeRandomIn(const CZuRangeInt& range);
// The range that both permit; {0x3, 0, 0} when they do not meet.
CZuRangeInt ZuRangeIntersect(const CZuRangeInt& a, const CZuRangeInt& b);
// Whether two ranges share a number.
BOOL ZuRangesMeet(const CZuRangeInt& a, const CZuRangeInt& b);

// A random number that the set permits within the window; false (n = rand()) when the set
// makes no constrained choice.
BOOL ZuSetRandomIn(const CZuDCInteger& set, int64_t& n, const CZuRangeInt& window);
// A random size of a size part up to about the limit.
int64_t ZuRandomSize(const CZuDCSize& size, int64_t limit);
// A random value of an integer type within the window; false when none is permitted.
BOOL ZuRandomVal(const CZuDTDInteger* dtd, int64_t& n, const CZuRangeInt& window);
// A random permitted character of an alphabet alternative, and of a character-string set.
DWORD ZuAlphabetRandomChar(const CZuDCSingleValTyped<CZuDVCharStr>& alphabet);
DWORD ZuCharSetRandomChar(const CZuDCHeterogenous2<CZuDVCharStr, CZuDCSize, CZuDCAlphabet>& set);
// The first character an alphabet alternative permits.
DWORD ZuAlphabetFirstChar(const CZuDCSingleValTyped<CZuDVCharStr>& alphabet);

// Fills a new value with a sample under the creation flags (0x10 sample, 0x04 none, 0x40 random).
void ZuFillSample(CZuDV* val, DWORD creationFlags);
// Whether creation flags ask for a sample: 0x10 set and 0x04 clear.
inline bool ZuIsSampleFlags(DWORD creationFlags)
{
    return (creationFlags & 0x10) != 0 && (creationFlags & 0x04) == 0;
}
