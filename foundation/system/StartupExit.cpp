#include "foundation/system/StartupExit.h"

#include "foundation/trace/Trace.h"

#include <cstdlib>
#include <mutex>
#include <vector>

int64_t ZuAtomicAdd(int64_t& counter, int64_t n)
{
    return __atomic_fetch_add(&counter, n, __ATOMIC_SEQ_CST);
}

int64_t ZuAtomicAdd(int64_t* counter, int64_t n)
{
    return ZuAtomicAdd(*counter, n);
}

int64_t ZuAtomicIncrement(int64_t& counter)
{
    return __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
}

int64_t ZuAtomicIncrement(int64_t* counter)
{
    return ZuAtomicIncrement(*counter);
}

namespace {

struct ExitSteps
{
    std::mutex lock;
    std::vector<ZuExitStep> steps;
};

// Never destroyed: steps may be registered and run while static objects are destroyed.
ExitSteps& Steps()
{
    static ExitSteps* steps = [] {
        auto* s = new ExitSteps;
        std::atexit(ZuRunExitSteps);
        return s;
    }();
    return *steps;
}

// The platform timer resolution: 1 ms requests are not needed on this system, so the request
// and its withdrawal do nothing beyond the trace line of the withdrawal.
void TimeBeginPeriod1() {}

void RestoreTimerResolution()
{
    ZuTraceWrite("timeEndPeriod(1)");
}

const bool s_timerResolutionSet = [] {
    TimeBeginPeriod1();
    ZuRegisterExitStep(RestoreTimerResolution);
    return true;
}();

} // namespace

void ZuRegisterExitStep(ZuExitStep step)
{
    if (!step) return;
    ExitSteps& s = Steps();
    std::lock_guard<std::mutex> guard(s.lock);
    s.steps.push_back(step);
}

void ZuRunExitSteps()
{
    ExitSteps& s = Steps();
    for (;;) {
        ZuExitStep step;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.steps.empty()) return;
            step = s.steps.back();
            s.steps.pop_back();
        }
        step();
    }
}
