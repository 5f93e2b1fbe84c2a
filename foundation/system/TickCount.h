// Millisecond tick counts.
#pragma once

#include "foundation/sync/Interrupter.h"
#include "platform/Types.h"

// Milliseconds of the monotonic clock, wrapping at 2^32.
DWORD ZuGetTickCount();

// The milliseconds since the script run started when an interrupter is given, else the system
// tick count; only two answers of the same source are meant to be compared.
DWORD ZuGetTickCountOf(CZuInterrupter* interrupter);
