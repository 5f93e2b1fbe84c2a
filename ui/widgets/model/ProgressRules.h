// The arithmetic of the progress window that needs no window: the bar position of a phase, the
// percentage text, the estimator of elapsed and remaining time, the time-span text and the
// time line.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>

// The bar position of (done, total) in a bar of range whose phase fills scale percent (scale &
// 0xFF): the integer part of done / total * range * scale / 100. A total below 1 is replaced by
// the range, and a total of 0 then by 1.
int ZuProgressPosition(uint64_t done, int64_t total, int range, int scale);
// "%d%%" of position * 100 / range, at most 100 (0 for an empty range).
CString ZuProgressPercentText(int position, int range);

// A duration: "%D" whole days, "%H" hours of the day, "%M" minutes of the hour, "%S" seconds of
// the minute (two digits each for H, M and S), "%%" a percent sign; other characters are copied.
// A negative duration counts as 0.
CString ZuFormatTimeSpan(int64_t seconds, const char* format);

// Elapsed and remaining time from (done, total) samples. Times come from two clocks that tests can
// replace: the tick count in milliseconds and a microsecond clock.
class CProgressEstimator
{
public:
    CProgressEstimator();
    void Reset();
    // The first call after Reset only notes the start (false). Later calls answer true when the
    // whole seconds since the start changed since the last true answer; the outputs are then
    // written: elapsed seconds, remaining seconds (-1 while done is 0), and the rate per second.
    bool Estimate(uint64_t done, int64_t total, uint64_t& elapsedSeconds, int64_t& remainingSeconds,
                  double* ratePerSecond);

    std::function<uint32_t()> m_tickMs;
    std::function<int64_t()> m_clockUs;

private:
    bool m_started = false;
    uint32_t m_startTick = 0;
    uint64_t m_lastReportSecond = 0;
    int64_t m_lastSampleUs = 0;
    uint64_t m_lastDone = 0;
    int m_samples = 0;
    double m_rate = 0; // units per microsecond
};

// The time line: the program's format filled with (done, total, rate, elapsed, remaining) when it
// holds "%d", else with (elapsed, remaining). Each conversion takes the next argument as the
// type that argument has (so "%d", "%u" and "%lld" print the counts, "%.1f" the rate, "%s" the
// texts); conversions past the arguments print nothing.
CString ZuProgressTimeLine(const char* format, uint64_t done, int64_t total, double rate, const char* elapsed,
                           const char* remaining);
