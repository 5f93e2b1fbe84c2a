// The text of column "Time": local time of day with milliseconds.
#pragma once

#include "platform/String.h"

#include <cstdint>

// "%H:%M:%S.mmm" of a time stamp in local time. The stamp is rounded to whole milliseconds
// before it is split, so that 23:59:56.9996 shows 23:59:57.000. Both words all ones (no time)
// give an empty text.
CString ZuLogTimeText(uint32_t seconds, uint32_t nanoseconds);
