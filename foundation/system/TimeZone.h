// The local time zone's offset.
#pragma once

#include "platform/Types.h"

#include <ctime>

// Minutes to add to UTC to get the local time at the given instant (daylight saving counted
// only when it is in force at that instant). The time-zone data are refreshed from the system
// first.
int32_t ZuGetTimeZoneBias(time_t at);

// The same for the present instant.
int32_t ZuGetTimeZoneBias();
