// Texts of value ranges and of the bit positions of fields, as the object browser shows them:
// "7", "5<..<10", "MIN..10"; "bit 4", "3 bits 5..7", "bits 16..MAX".
#pragma once

#include "datatypes/model/Range.h"
#include "platform/String.h"

// The text of a range: the lower bound (or "MIN"), "<" when it is excluded, "..", "<" when the
// upper bound is excluded and the upper bound (or "MAX"). A range whose two given bounds are
// equal and included is that one number.
CString ZuFormatRange(const CZuRangeInt& range);
CString ZuFormatRange(const CZuRangeSize& range);

// The position text of a field from its smallest and largest bit ranges: "bit" and the offset for
// a one-bit field, the bit count, "bits" and the range for a fixed width, "bits" and the largest
// range otherwise.
CString ZuFieldPositionText(const CZuRangeSize& minRange, const CZuRangeSize& maxRange);
