// Elapsed and remaining time of a long operation, for progress windows.
#pragma once

#include "foundation/time/HresTime.h"
#include "platform/Types.h"

struct ZuProgressEstimate
{
    hres_time startTime;      // invalid while not set
    hres_time lastSampleTime; // invalid while not set
    uint64_t lastDone = 0;
    DWORD startTick = 0; // 0: not started
    DWORD lastAnswerTick = 0;
    double averageRate = 0.0; // amount per microsecond
    int32_t samples = 0;      // at most 15

    ZuProgressEstimate() { Reset(); }
    void Reset();
};

// Updates the estimate with the amount done so far. True when the outputs were updated: at most
// once per whole second since the start, never at the first call. elapsed: whole seconds;
// remaining: whole seconds, -1 while unknown; rate (when asked): amount per second.
bool ZuEstimateProgress(ZuProgressEstimate& estimate, uint64_t done, uint64_t total, int64_t& elapsed,
                        int64_t& remaining, double* rate = nullptr);

// The same at a given tick count and time (the clock readings of the call above).
bool ZuEstimateProgressAt(ZuProgressEstimate& estimate, uint64_t done, uint64_t total, DWORD tick, const hres_time& now,
                          int64_t& elapsed, int64_t& remaining, double* rate = nullptr);
