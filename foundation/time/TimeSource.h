// Where the clock gets its readings: the performance counter, the system time and the thread
// controls the synchronizer uses. Production reads CLOCK_MONOTONIC and CLOCK_REALTIME; tests
// substitute a simulated source.
#pragma once

#include <cstdint>

namespace hrt {

class time_source
{
public:
    virtual ~time_source() = default;
    // Counter ticks per second.
    virtual int64_t frequency() = 0;
    virtual int64_t counter() = 0;
    // System time in 100-ns units since 1601-01-01 UTC.
    virtual int64_t system_time() = 0;
    // True when a system-time adjustment is active; then the adjustment and the increment per
    // clock tick (100-ns units).
    virtual bool time_adjustment(int64_t& adjustment, int64_t& increment) = 0;
    // Thread priority of the calling thread on the scale -15 (lowest) .. 15 (highest).
    virtual int thread_priority() = 0;
    virtual bool set_thread_priority(int priority) = 0;
    // Processors (bit n = processor n) the process may run on.
    virtual uint64_t process_affinity_mask() = 0;
    // Binds the calling thread to the mask; the previous mask through old.
    virtual bool set_thread_affinity(uint64_t mask, uint64_t& old) = 0;
    // Text for an attached debugger.
    virtual void debug_output(const char* text) = 0;
};

// The platform's clocks: the counter is CLOCK_MONOTONIC in nanoseconds, the system time
// CLOCK_REALTIME. Both are slewed alike by time synchronisation, so no adjustment is reported.
class system_time_source : public time_source
{
public:
    int64_t frequency() override;
    int64_t counter() override;
    int64_t system_time() override;
    bool time_adjustment(int64_t& adjustment, int64_t& increment) override;
    int thread_priority() override;
    bool set_thread_priority(int priority) override;
    uint64_t process_affinity_mask() override;
    bool set_thread_affinity(uint64_t mask, uint64_t& old) override;
    void debug_output(const char* text) override;
};

} // namespace hrt
