// The clock's synchronizer: a background thread that ties the performance counter to the system
// time. It takes precise (counter, system time) pairs, derives the counter rate and keeps
// correcting it so that time extrapolated from the counter stays within the limit of the system
// time. Readers take no lock: the thread fills the record that is not published, then publishes
// it with an atomic pointer exchange; each record carries a sequence number so that a reader
// that stalls across two calibrations retries instead of reading a half-written record.
#pragma once

#include "foundation/time/ClockFilters.h"
#include "foundation/time/HresTime.h"
#include "foundation/time/TimeSource.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace hrt {

// A precise (counter, system time) pair.
struct sample
{
    int64_t counter = 0;     // counter value at the moment the system time stepped
    int64_t time = 0;        // system time after that step, 100-ns units since 1601
    int64_t half_window = 0; // half the width of the interval the step was seen in (ticks)
    int64_t increment = 0;   // size of the observed step, 100-ns units
};

// A published calibration, as a reader sees it.
struct calibration
{
    sample at;
    double rate = 0.0;           // counter ticks per second of system time
    double ticks_per_unit = 0.0; // rate / 10^7
};

class synchronizer
{
public:
    // limit: tolerated offset in microseconds (the limit used is 0.75 of it); priority: the
    // thread priority at which each sampling starts; affinity 0: the process's processors
    // without processor 0 unless that is the only one. Fails with std::runtime_error.
    explicit synchronizer(time_source& source, int32_t limitMicroseconds = 1000, int priority = -1,
                          double driftDeadZone = 1e-7, int32_t longestTuneMs = 10000, int32_t shortestTuneMs = 10,
                          uint64_t affinityMask = 0);
    ~synchronizer();
    synchronizer(const synchronizer&) = delete;
    synchronizer& operator=(const synchronizer&) = delete;

    // Starts the thread (std::runtime_error "Failed to start tuner thread" when it cannot).
    void start();
    // Asks the thread to end and waits for it. The last calibration stays valid.
    void stop();

    // Extrapolated time once calibrated, else the system time. Lock-free, no allocation.
    hres_time now() const;
    bool calibrated() const { return m_calibrated.load(std::memory_order_acquire); }
    calibration current() const;

    // Delivers a time-change notice to the thread (what the platform does on a clock step).
    void post_time_changed();

    // The steps of the thread, callable directly by tests over a simulated source.
    sample take_sample(double accuracy, int raisingStep = 2);
    sample take_sample_at_priority();
    bool determine_synch_accuracy(); // false when a quit request abandoned it
    void apply_calibration(double rate, const sample& s);
    double on_tune();
    double on_time_changed();
    double on_tickincrement_changed();

    double synch_limit() const { return m_synchLimit; }
    double synch_accuracy() const { return m_synchAccuracy; }
    void set_synch_accuracy(double a) { m_synchAccuracy = a; }
    uint64_t affinity_mask() const { return m_affinityMask; }
    const sample& last_sample() const { return m_lastSample; }
    double filter_value() const { return m_filter.value(); }

private:
    struct record
    {
        std::atomic<uint32_t> sequence{0};
        std::atomic<int64_t> counter{0};
        std::atomic<int64_t> time{0};
        std::atomic<int64_t> half_window{0};
        std::atomic<int64_t> increment{0};
        std::atomic<double> rate{0.0};
        std::atomic<double> ticks_per_unit{0.0};
    };

    void run();
    bool attempt(int64_t& window, sample& out, int64_t& oldTime, int64_t& lastCounter);
    void raise_priority();
    double apply_timesetting_changed(const sample& s);
    bool quit_pending() const;
    bool time_change_pending() const;
    void consume_time_change();
    void arm_tune_timer(double seconds);
    static calibration read(const record& r);

    time_source& m_source;
    int64_t m_frequency;
    double m_synchLimit;
    int m_priority;
    double m_driftDeadZone;
    double m_longestTune;
    double m_shortestTune;
    uint64_t m_affinityMask;

    record m_records[2];
    record m_zeroRecord;
    int m_nextRecord = 1;
    std::atomic<record*> m_current;
    std::atomic<bool> m_calibrated{false};

    internal::multi_filter m_filter;
    double m_synchAccuracy = 1.0;
    sample m_lastSample;
    int64_t m_lastAdjustment = 0;

    int m_quitFd = -1;      // eventfd: the quit request
    int m_noticeFd = -1;    // eventfd: posted time-change notices
    int m_clockStepFd = -1; // timerfd cancelled when the system time is set
    int m_tickTimerFd = -1; // every 100 ms
    int m_tuneTimerFd = -1; // one-shot, re-armed after each tuning
    std::thread m_thread;
    int m_ownerPid = 0;
};

} // namespace hrt
