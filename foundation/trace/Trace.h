// The program-wide diagnostics channel: one time-stamped line per call, appended to a per-user
// trace file in the maker's state folder. Writing never disturbs the caller: any failure simply
// drops the line.
#pragma once

#include "platform/Types.h"

// Formats printf-style and appends one line; a format without "%" is written literally.
// Returns true when the whole line reached the file.
bool ZuTrace(const char* format, ...) ZU_PRINTF_FORMAT(1, 2);

// Appends one finished message as a line; same result as ZuTrace.
bool ZuTraceWrite(const char* message);
