#include "foundation/time/Synchronizer.h"

#include "foundation/trace/Trace.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace hrt {

namespace {

constexpr int kPriorityLadder[] = {-15, -2, -1, 0, 1, 2, 15};
constexpr int kInitialPasses = 25;
constexpr double kMaxRateCorrection = 1e-5;
constexpr double kRetuneSoon = 0.5;
// A machine that never gives a window as narrow as asked does not hold the thread forever
// (the quit request waits for it): after this many attempts the narrowest one is taken.
constexpr int kMaxAttempts = 1000;

[[noreturn]] void Fail(const char* what)
{
    ZuTrace("WARNING: throw std::runtime_error(%s);", what);
    throw std::runtime_error(what);
}

bool Readable(int fd)
{
    if (fd < 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void Drain(int fd)
{
    uint64_t value;
    if (fd >= 0 && read(fd, &value, sizeof value) < 0) {
        // Nothing pending (EAGAIN) or a cancelled clock-step timer (ECANCELED): both are fine.
    }
}

void ArmClockStepTimer(int fd)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct itimerspec spec = {};
    spec.it_value.tv_sec = now.tv_sec + 100LL * 365 * 24 * 3600;
    timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void CloseFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

synchronizer::synchronizer(time_source& source, int32_t limitMicroseconds, int priority, double driftDeadZone,
                           int32_t longestTuneMs, int32_t shortestTuneMs, uint64_t affinityMask)
    : m_source(source), m_frequency(source.frequency()), m_synchLimit(limitMicroseconds * 1e-6 * 0.75),
      m_priority(priority), m_driftDeadZone(driftDeadZone), m_longestTune(longestTuneMs / 1000.0),
      m_shortestTune(shortestTuneMs / 1000.0), m_affinityMask(affinityMask), m_current(&m_zeroRecord),
      m_filter(new internal::median_filter(3))
{
    m_filter.add_filter(new internal::iir_filter(0.6));
    m_quitFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_noticeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_quitFd < 0 || m_noticeFd < 0) {
        CloseFd(m_quitFd);
        CloseFd(m_noticeFd);
        Fail("Failed to create event");
    }
    m_tickTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    m_tuneTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    m_clockStepFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_tickTimerFd < 0 || m_tuneTimerFd < 0 || m_clockStepFd < 0) {
        CloseFd(m_quitFd);
        CloseFd(m_noticeFd);
        CloseFd(m_tickTimerFd);
        CloseFd(m_tuneTimerFd);
        CloseFd(m_clockStepFd);
        Fail("Failed to create timers");
    }
    uint64_t processMask = m_source.process_affinity_mask();
    if (m_affinityMask == 0)
        m_affinityMask = (processMask & ~uint64_t(1)) != 0 ? (processMask & ~uint64_t(1)) : processMask;
    if ((m_affinityMask & processMask) == 0) {
        CloseFd(m_quitFd);
        CloseFd(m_noticeFd);
        CloseFd(m_tickTimerFd);
        CloseFd(m_tuneTimerFd);
        CloseFd(m_clockStepFd);
        Fail("Invalid affinity mask specified for synchronization thread");
    }
}

synchronizer::~synchronizer()
{
    stop();
    if (m_thread.joinable()) m_thread.detach();
    CloseFd(m_quitFd);
    CloseFd(m_noticeFd);
    CloseFd(m_tickTimerFd);
    CloseFd(m_tuneTimerFd);
    CloseFd(m_clockStepFd);
}

void synchronizer::start()
{
    m_ownerPid = static_cast<int>(getpid());
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        Fail("Failed to start tuner thread");
    }
}

void synchronizer::stop()
{
    // A forked child has no synchronizer thread to wait for.
    if (!m_thread.joinable() || static_cast<int>(getpid()) != m_ownerPid) return;
    uint64_t one = 1;
    if (write(m_quitFd, &one, sizeof one) == sizeof one)
        m_thread.join();
    else
        m_thread.detach();
}

void synchronizer::post_time_changed()
{
    uint64_t one = 1;
    if (write(m_noticeFd, &one, sizeof one) < 0) {
        // The counter is saturated: a notice is pending already.
    }
}

calibration synchronizer::read(const record& r)
{
    calibration c;
    for (;;) {
        uint32_t before = r.sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;
        c.at.counter = r.counter.load(std::memory_order_relaxed);
        c.at.time = r.time.load(std::memory_order_relaxed);
        c.at.half_window = r.half_window.load(std::memory_order_relaxed);
        c.at.increment = r.increment.load(std::memory_order_relaxed);
        c.rate = r.rate.load(std::memory_order_relaxed);
        c.ticks_per_unit = r.ticks_per_unit.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (r.sequence.load(std::memory_order_relaxed) == before) return c;
    }
}

calibration synchronizer::current() const
{
    return read(*m_current.load(std::memory_order_seq_cst));
}

hres_time synchronizer::now() const
{
    if (!calibrated()) return hres_time::from_filetime(m_source.system_time());
    int64_t counter = m_source.counter();
    calibration c = read(*m_current.load(std::memory_order_seq_cst));
    int64_t time = c.at.time + static_cast<int64_t>(static_cast<double>(counter - c.at.counter) / c.ticks_per_unit);
    return hres_time::from_filetime(time);
}

bool synchronizer::attempt(int64_t& window, sample& out, int64_t& oldTime, int64_t& lastCounter)
{
    int64_t c0 = m_source.counter();
    int64_t t1 = m_source.system_time();
    int64_t t2 = m_source.system_time();
    int64_t c1 = m_source.counter();
    int64_t newTime;
    if (t1 == t2) {
        int64_t before = c0; // the counter reading before the latest unchanged time reading
        int64_t last = c1;
        for (;;) {
            int64_t t = m_source.system_time();
            int64_t c = m_source.counter();
            if (t != t1) {
                window = c - before;
                newTime = t;
                lastCounter = c;
                break;
            }
            before = last;
            last = c;
        }
    } else {
        window = c1 - c0;
        newTime = t2;
        lastCounter = c1;
    }
    oldTime = t1;
    out.half_window = (window + 1) / 2;
    out.counter = lastCounter - out.half_window;
    out.time = newTime;
    out.increment = newTime - oldTime;
    return true;
}

void synchronizer::raise_priority()
{
    int current = m_source.thread_priority();
    for (int p : kPriorityLadder) {
        if (p > current) {
            if (!m_source.set_thread_priority(p)) m_source.debug_output("Warning: failed to set thread priority");
            return;
        }
    }
}

sample synchronizer::take_sample(double accuracy, int raisingStep)
{
    int previous = m_source.thread_priority();
    sample best;
    int64_t bestWindow = -1;
    for (int n = 1; n <= kMaxAttempts; ++n) {
        if (raisingStep > 0 && n % raisingStep == 0) raise_priority();
        int64_t window = 0, oldTime = 0, lastCounter = 0;
        sample s;
        attempt(window, s, oldTime, lastCounter);
        if (static_cast<double>(window) < 2.0 * accuracy) {
            best = s;
            break;
        }
        if (bestWindow < 0 || window < bestWindow) {
            bestWindow = window;
            best = s;
        }
    }
    m_source.set_thread_priority(previous);
    return best;
}

sample synchronizer::take_sample_at_priority()
{
    int previous = m_source.thread_priority();
    m_source.set_thread_priority(m_priority);
    sample s = take_sample(m_synchAccuracy);
    m_source.set_thread_priority(previous);
    return s;
}

bool synchronizer::determine_synch_accuracy()
{
    const double limit = static_cast<double>(m_frequency) / 1000.0 * 2.0;
    int64_t sum = 0;
    for (int pass = 0; pass < kInitialPasses; ++pass) {
        int previous = m_source.thread_priority();
        int64_t narrowest = -1;
        for (int n = 1; n <= kMaxAttempts; ++n) {
            if (n % 2 == 0) raise_priority();
            int64_t window = 0, oldTime = 0, lastCounter = 0;
            sample s;
            attempt(window, s, oldTime, lastCounter);
            if (narrowest < 0 || s.half_window < narrowest) narrowest = s.half_window;
            if (static_cast<double>(window) < limit) break;
        }
        sum += narrowest;
        m_source.set_thread_priority(previous);
        if (quit_pending()) return false;
    }
    double mean = static_cast<double>(sum) / kInitialPasses;
    m_synchAccuracy = mean < 1.0 ? 1.0 : mean;
    return true;
}

void synchronizer::apply_calibration(double rate, const sample& s)
{
    record& r = m_records[m_nextRecord];
    uint32_t sequence = r.sequence.load(std::memory_order_relaxed);
    r.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    r.counter.store(s.counter, std::memory_order_relaxed);
    r.time.store(s.time, std::memory_order_relaxed);
    r.half_window.store(s.half_window, std::memory_order_relaxed);
    r.increment.store(s.increment, std::memory_order_relaxed);
    r.rate.store(rate, std::memory_order_relaxed);
    r.ticks_per_unit.store(rate / 1e7, std::memory_order_relaxed);
    r.sequence.store(sequence + 2, std::memory_order_release);
    m_filter.reset();
    m_filter.set_value(0.0);
    m_lastSample = s;
    m_current.exchange(&r, std::memory_order_seq_cst);
    m_calibrated.store(true, std::memory_order_release);
    m_nextRecord ^= 1;
}

double synchronizer::apply_timesetting_changed(const sample& s)
{
    double rate = current().rate;
    if (s.increment != m_lastSample.increment) {
        ZuTrace("hrt::apply_timesetting_changed(), new tickincrement()");
        // The counter's rate against the system time scales by last step / new step whenever
        // the step changes, whatever the size of the steps.
        if (s.increment > 0 && m_lastSample.increment > 0)
            rate *= static_cast<double>(m_lastSample.increment) / static_cast<double>(s.increment);
    }
    apply_calibration(rate, s);
    return kRetuneSoon;
}

double synchronizer::on_tune()
{
    sample s = take_sample_at_priority();
    double rate = current().rate;
    const double limit = m_synchLimit;

    if (time_change_pending()) {
        consume_time_change();
        ZuTrace("hrt::on_tune(), apply_timesetting_changed()");
        return apply_timesetting_changed(s);
    }

    double dc = static_cast<double>(s.counter - m_lastSample.counter) / rate;
    double ds = static_cast<double>(s.time - m_lastSample.time) / 1e7;
    if (dc < 0) {
        ZuTrace("hrt::on_tune(), counter wrap");
        apply_calibration(rate, s);
        return kRetuneSoon;
    }
    if (ds <= 0) {
        // The system time went back or stood still: start over from this sample.
        apply_calibration(rate, s);
        return kRetuneSoon;
    }
    double e = dc - ds;
    double f = m_filter.process(e);
    m_filter.set_value(f);
    double d = f / ds;

    if (f <= -limit || f >= limit) {
        ZuTrace("hrt::on_tune(), drift_exceeds_limit(), synch_limit()=%f, m_filter.value()=%f", limit, f);
        double c = 0.0;
        if (std::fabs(d) >= m_driftDeadZone)
            c = d < -kMaxRateCorrection ? -kMaxRateCorrection : (d > kMaxRateCorrection ? kMaxRateCorrection : d);
        apply_calibration(rate * (1.0 + c), s);
        return kRetuneSoon;
    }

    double t1 = (limit - std::fabs(e)) / std::fabs(e / ds);
    if (!(t1 >= m_shortestTune)) t1 = e == 0.0 ? m_longestTune : m_shortestTune;
    double t2 = std::fabs(d) >= 1e-9 ? (limit - std::fabs(f)) / std::fabs(d) : m_longestTune;
    if (t2 < m_shortestTune) t2 = m_shortestTune;
    double t = t1 < t2 ? t1 : t2;
    return t > m_longestTune ? m_longestTune : t;
}

double synchronizer::on_time_changed()
{
    ZuTrace("hrt::on_time_changed()");
    return apply_timesetting_changed(take_sample_at_priority());
}

double synchronizer::on_tickincrement_changed()
{
    ZuTrace("hrt::on_tickincrement_changed()");
    return apply_timesetting_changed(take_sample_at_priority());
}

bool synchronizer::quit_pending() const
{
    return Readable(m_quitFd);
}

bool synchronizer::time_change_pending() const
{
    return Readable(m_noticeFd) || Readable(m_clockStepFd);
}

void synchronizer::consume_time_change()
{
    Drain(m_noticeFd);
    if (Readable(m_clockStepFd)) {
        Drain(m_clockStepFd);
        ArmClockStepTimer(m_clockStepFd);
    }
}

void synchronizer::arm_tune_timer(double seconds)
{
    struct itimerspec spec = {};
    int64_t ns = static_cast<int64_t>(seconds * 1e9);
    if (ns <= 0) ns = 1;
    spec.it_value.tv_sec = ns / 1000000000;
    spec.it_value.tv_nsec = ns % 1000000000;
    timerfd_settime(m_tuneTimerFd, 0, &spec, nullptr);
}

void synchronizer::run()
{
    auto started = std::chrono::steady_clock::now();
    uint64_t previousMask = 0;
    if (!m_source.set_thread_affinity(m_affinityMask, previousMask)) {
        ZuTrace("WARNING: throw std::runtime_error(Failed to set thread affinity mask);");
        return;
    }
    if (!determine_synch_accuracy()) {
        ZuTrace("hrt::synchronizer: initial accuracy determination interrupted, possibly .exe exited too quickly");
        uint64_t ignored;
        m_source.set_thread_affinity(previousMask, ignored);
        return;
    }
    double rate = static_cast<double>(m_frequency);
    int64_t adjustment = 0, increment = 0;
    if (m_source.time_adjustment(adjustment, increment) && adjustment != 0)
        rate = static_cast<double>(m_frequency) * static_cast<double>(increment) / static_cast<double>(adjustment);
    apply_calibration(rate, take_sample_at_priority());
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ZuTrace("hrt::synchronizer: from now on, high-resoltion time is available; initial synchronization took %d "
            "msecs, m_affinity_mask=0x%llx, m_synch_accuracy=%f",
            static_cast<int>(took.count()), static_cast<unsigned long long>(m_affinityMask), m_synchAccuracy);

    struct itimerspec tick = {};
    tick.it_value.tv_nsec = 100000000;
    tick.it_interval.tv_nsec = 100000000;
    timerfd_settime(m_tickTimerFd, 0, &tick, nullptr);
    arm_tune_timer(kRetuneSoon);
    ArmClockStepTimer(m_clockStepFd);

    for (;;) {
        struct pollfd fds[5] = {{m_tuneTimerFd, POLLIN, 0},
                                {m_quitFd, POLLIN, 0},
                                {m_noticeFd, POLLIN, 0},
                                {m_clockStepFd, POLLIN, 0},
                                {m_tickTimerFd, POLLIN, 0}};
        int result = poll(fds, 5, 100);
        if (result < 0) {
            if (errno == EINTR) continue;
            ZuTrace("WARNING: Unexpected wait result %d", errno);
            break;
        }
        if (result == 0) continue;
        if (fds[0].revents & POLLIN) {
            Drain(m_tuneTimerFd);
            arm_tune_timer(on_tune());
        }
        bool quit = (fds[1].revents & POLLIN) != 0;
        if ((fds[2].revents & POLLIN) || (fds[3].revents & POLLIN)) {
            consume_time_change();
            arm_tune_timer(on_time_changed());
        }
        if (quit) break;
        if (fds[4].revents & POLLIN) {
            Drain(m_tickTimerFd);
            if (m_source.time_adjustment(adjustment, increment) && adjustment != m_lastAdjustment) {
                arm_tune_timer(on_tickincrement_changed());
                m_lastAdjustment = adjustment;
            }
        }
    }
    uint64_t ignored;
    m_source.set_thread_affinity(previousMask, ignored);
}

} // namespace hrt
