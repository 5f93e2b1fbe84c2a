#include "foundation/system/TickCount.h"

#include <ctime>

DWORD ZuGetTickCount()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

DWORD ZuGetTickCountOf(CZuInterrupter* interrupter)
{
    return interrupter != nullptr ? interrupter->GetElapsed() : ZuGetTickCount();
}
