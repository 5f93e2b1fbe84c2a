#include "foundation/time/HighResClock.h"

#include "foundation/time/Synchronizer.h"

#include <atomic>
#include <cstdlib>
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
    if (synchronizer* s = g_synchronizer.load())
        s->stop();
}

hres_time SystemNow()
{
    static system_time_source source;
    return hres_time::from_filetime(source.system_time());
}

void Create()
{
    t_creating = true;
    try {
        // Both live until the process ends; the last calibration stays usable after the stop.
        static system_time_source source;
        auto* s = new synchronizer(source);
        s->start();
        g_synchronizer.store(s);
        std::atexit(&StopSynchronizer);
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
        if (t_creating)
            return SystemNow();
        std::call_once(g_created, &Create);
        s = g_synchronizer.load(std::memory_order_acquire);
    }
    return s->now();
}

} // namespace hrt
