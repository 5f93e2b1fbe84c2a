#include "foundation/time/HighResClock.h"

#include "foundation/system/StartupExit.h"
#include "foundation/time/Synchronizer.h"

#include <atomic>
#include <mutex>

namespace hrt {

namespace {

std::atomic<synchronizer*> g_synchronizer{nullptr};
std::once_flag g_created;
// Set while this thread builds the synchronizer: a trace line written meanwhile reads the
// system time instead of waiting for itself.
thread_local bool t_creating = false;

void StopSynchronizer()
{
    if (synchronizer* s = g_synchronizer.load()) s->stop();
}

// Never destroyed: exit steps and trace lines written at the very end still read it.
system_time_source& Source()
{
    static system_time_source* source = new system_time_source;
    return *source;
}

hres_time SystemNow()
{
    return hres_time::from_filetime(Source().system_time());
}

void Create()
{
    t_creating = true;
    try {
        // It lives until the process ends; the last calibration stays usable after the stop.
        auto* s = new synchronizer(Source());
        s->start();
        g_synchronizer.store(s);
        ZuRegisterExitStep(&StopSynchronizer);
    } catch (...) {
        t_creating = false;
        throw;
    }
    t_creating = false;
}

} // namespace

hres_time now()
{
    synchronizer* s = g_synchronizer.load(std::memory_order_acquire);
    if (s == nullptr) {
        if (t_creating) return SystemNow();
        std::call_once(g_created, &Create);
        s = g_synchronizer.load(std::memory_order_acquire);
    }
    return s->now();
}

} // namespace hrt
