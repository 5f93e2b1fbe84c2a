#include "ui/panes/model/LogTimeText.h"

#include <cstdio>
#include <ctime>

CString ZuLogTimeText(uint32_t seconds, uint32_t nanoseconds)
{
    if (seconds == 0xFFFFFFFF && nanoseconds == 0xFFFFFFFF) return CString();
    // Whole milliseconds, the carry going into the seconds.
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000 + (static_cast<uint64_t>(nanoseconds) + 500000) / 1000000;
    const time_t whole = static_cast<time_t>(ms / 1000);
    struct tm local = {};
    localtime_r(&whole, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03u", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<unsigned>(ms % 1000));
    return CString(text);
}
