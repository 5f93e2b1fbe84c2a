#include "foundation/system/ProgressEstimate.h"

#include "foundation/system/TickCount.h"
#include "foundation/time/HighResClock.h"

namespace {
constexpr int32_t kMaxSamples = 15;

int64_t MicrosecondsBetween(const hres_time& from, const hres_time& to)
{
    return (static_cast<int64_t>(to.seconds) - static_cast<int64_t>(from.seconds)) * 1000000 +
           (static_cast<int64_t>(to.nanoseconds) - static_cast<int64_t>(from.nanoseconds)) / 1000;
}
} // namespace

void ZuProgressEstimate::Reset()
{
    startTime = hres_time::invalid();
    lastSampleTime = hres_time::invalid();
    lastDone = 0;
    startTick = 0;
    lastAnswerTick = 0;
    averageRate = 0.0;
    samples = 0;
}

bool ZuEstimateProgress(ZuProgressEstimate& estimate, uint64_t done, uint64_t total, int64_t& elapsed,
                        int64_t& remaining, double* rate)
{
    return ZuEstimateProgressAt(estimate, done, total, ZuGetTickCount(), hrt::now(), elapsed, remaining, rate);
}

bool ZuEstimateProgressAt(ZuProgressEstimate& e, uint64_t done, uint64_t total, DWORD tick, const hres_time& now,
                          int64_t& elapsed, int64_t& remaining, double* rate)
{
    if (e.startTick == 0) {
        e.startTick = tick != 0 ? tick : 1; // 0 means not started
        e.lastAnswerTick = e.startTick;
        e.startTime = now;
        e.lastSampleTime = now;
        return false;
    }
    const DWORD sinceStart = tick - e.startTick;
    const int64_t seconds = sinceStart / 1000;
    if (static_cast<int64_t>((e.lastAnswerTick - e.startTick) / 1000) == seconds) return false;
    elapsed = seconds;
    e.lastAnswerTick = tick;

    if (done == 0) {
        remaining = -1;
        return true;
    }
    if (done > e.lastDone) {
        elapsed = MicrosecondsBetween(e.startTime, now) / 1000000;
        int64_t micros = MicrosecondsBetween(e.lastSampleTime, now);
        if (micros < 1) micros = 1;
        double sample = static_cast<double>(done - e.lastDone) / static_cast<double>(micros);
        if (e.samples < kMaxSamples) ++e.samples;
        e.averageRate += (sample - e.averageRate) / e.samples;
        e.lastDone = done;
        e.lastSampleTime = now;
    }
    if (e.averageRate <= 0.0) {
        remaining = -1;
    } else if (done >= total) {
        remaining = 0; // nothing left, also when more was done than announced
    } else {
        remaining = static_cast<int64_t>(static_cast<double>(total - done) / e.averageRate / 1e6);
        if (remaining < 0) remaining = 0;
    }
    if (rate != nullptr) *rate = e.averageRate * 1000000.0;
    return true;
}
