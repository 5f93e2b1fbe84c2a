#include "foundation/system/TimeZone.h"

int32_t ZuGetTimeZoneBias(time_t at)
{
    tzset();
    struct tm local;
    if (localtime_r(&at, &local) == nullptr) return 0;
    return static_cast<int32_t>(local.tm_gmtoff / 60);
}

int32_t ZuGetTimeZoneBias()
{
    return ZuGetTimeZoneBias(time(nullptr));
}
