#include "foundation/time/TimeSource.h"

#include "foundation/time/HresTime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace hrt {

namespace {
uint64_t MaskOf(const cpu_set_t& set)
{
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= uint64_t(1) << cpu;
    return mask;
}
} // namespace

int64_t system_time_source::frequency()
{
    return 1000000000;
}

int64_t system_time_source::counter()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t system_time_source::system_time()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return kZuFileTimeOf1970 + static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

bool system_time_source::time_adjustment(int64_t& adjustment, int64_t& increment)
{
    adjustment = 0;
    increment = 0;
    return false;
}

int system_time_source::thread_priority()
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return -nice;
}

bool system_time_source::set_thread_priority(int priority)
{
    int nice = -priority;
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

uint64_t system_time_source::process_affinity_mask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return 0;
    return MaskOf(set);
}

bool system_time_source::set_thread_affinity(uint64_t mask, uint64_t& old)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return false;
    old = MaskOf(set);
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t(1) << cpu)) CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

void system_time_source::debug_output(const char*)
{
    // No debugger channel on this platform: the text is dropped, as it is without a debugger.
}

} // namespace hrt
