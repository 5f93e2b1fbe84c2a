// A simulated clock for the synchronizer: a true time that every reading advances a little, a
// counter that may run fast or slow against it, and a system time that steps in coarse ticks.
#pragma once

#include "foundation/time/HresTime.h"
#include "foundation/time/TimeSource.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class FakeTimeSource : public hrt::time_source
{
public:
    static constexpr int64_t kFrequency = 10000000; // 10 MHz
    static constexpr int64_t kBase = kZuFileTimeOf1970 + 1700000000LL * 10000000;

    std::atomic<int64_t> trueNs{0};
    int64_t readCostNs = 50;
    // When set, readings cost this much until the priority reaches slowBelowPriority or a raise
    // failed: a busy machine that a higher priority escapes.
    int64_t slowReadCostNs = 0;
    int slowBelowPriority = 1;
    std::atomic<int64_t> tickUnits{156250}; // 15.625 ms
    double drift = 0.0;                     // relative speed error of the counter
    std::atomic<int64_t> counterOffset{0};
    int priority = 0;
    bool allowRaise = true;
    int failedRaises = 0;
    std::vector<std::string> debugLines;

    void advance(double seconds) { trueNs += static_cast<int64_t>(seconds * 1e9); }

    int64_t counterAt(int64_t ns) const
    {
        return counterOffset + static_cast<int64_t>(static_cast<double>(ns) * 1e-9 * kFrequency * (1.0 + drift));
    }
    // The exact time now, in 100-ns units since 1601 (for comparisons).
    int64_t trueTime() const { return kBase + trueNs / 100; }

    int64_t frequency() override { return kFrequency; }
    mutable std::atomic<uint32_t> jitter{12345};
    // A reading's cost varies by up to +-40% like a real machine's.
    int64_t cost() const
    {
        int64_t base =
            slowReadCostNs != 0 && priority < slowBelowPriority && failedRaises == 0 ? slowReadCostNs : readCostNs;
        uint32_t x = jitter.load() * 214013u + 2531011u;
        jitter.store(x);
        int64_t spread = base * 4 / 10;
        return base - spread + static_cast<int64_t>((x >> 16) % static_cast<uint32_t>(2 * spread + 1));
    }
    int64_t counter() override { return counterAt(trueNs += cost()); }
    int64_t system_time() override
    {
        int64_t units = (trueNs += cost()) / 100;
        int64_t tick = tickUnits;
        return kBase + units / tick * tick;
    }
    bool time_adjustment(int64_t& adjustment, int64_t& increment) override
    {
        adjustment = increment = 0;
        return false;
    }
    int thread_priority() override { return priority; }
    bool set_thread_priority(int p) override
    {
        if (p > priority && !allowRaise) {
            ++failedRaises;
            return false;
        }
        priority = p;
        return true;
    }
    uint64_t process_affinity_mask() override { return 0xF; }
    bool set_thread_affinity(uint64_t, uint64_t& old) override
    {
        old = 0xF;
        return true;
    }
    void debug_output(const char* text) override { debugLines.emplace_back(text); }
};
