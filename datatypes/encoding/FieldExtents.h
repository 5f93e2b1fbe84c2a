// Encoded sizes of field types and the bit ranges that fields occupy in fielded strings.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/Range.h"

// Minimum and maximum encoded size of a type used as a field, in bits; answers whether the
// maximum is bounded. Strings take their sizes from the last size constraint.
BOOL ZuGetEncSizeRange(const CZuDTD* dtd, uint32_t& minBits, uint32_t& maxBits);
// The bits that a field of this type occupies when it starts at bit a: the minimum range
// {a, a + min - 1}; the maximum range {a, a + max - 1} when bounded, else lower bound only.
// Types with encoding methods other than the built-in ones count as minimum 0, maximum open.
void ZuGetFieldBitRanges(const CZuDTD* fieldType, uint32_t a, CZuRangeSize& minRange, CZuRangeSize& maxRange);
// The same for member idx of a fielded string at its field offset.
void ZuGetMbrBitRanges(const CZuDTDFielded* dtd, int32_t idx, CZuRangeSize& minRange, CZuRangeSize& maxRange);
// The first bit after all fields for the smallest and the largest field sizes; answers whether
// every field is bounded (unbounded fields do not count in the maximum end).
BOOL ZuGetFieldExtents(const CZuDTDFielded* dtd, uint32_t& minEnd, uint32_t& maxEnd);
