#include "foundation/sync/OnceGuard.h"

#include "foundation/system/StartupExit.h"

namespace {

// Once-initialisations are always serialised, even where the program's locks are switched off:
// several threads may decode with the same definitions and reach the same lazily built statics.
std::recursive_mutex& AlwaysOnOnceLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex; // lives to process exit
    return *lock;
}

} // namespace

CZuOnceGuard::CZuOnceGuard(CZuOnceFlag& flag, bool queryOnly, CZuCriticalSection* lock)
    : m_pFlag(&flag), m_bQueryOnly(queryOnly)
{
    if (lock && lock->IsEnabled()) {
        m_pLock = lock->GetSystemLock();
    } else {
        CZuCriticalSection& fallback = ZuGetDefaultOnceLock();
        m_pLock = fallback.IsEnabled() ? fallback.GetSystemLock() : &AlwaysOnOnceLock();
    }
    if (m_pLock) {
        if (flag.Get() != 0) return; // done: nothing is locked
        if (!m_bQueryOnly) {
            m_pLock->lock();
            m_bEntered = true;
        }
    }
    m_bDoneBefore = flag.Get() != 0;
}

CZuOnceGuard::~CZuOnceGuard()
{
    if (m_bQueryOnly) return;
    if (!m_bDoneBefore) {
        if (m_pLock)
            ZuAtomicAdd(m_pFlag->m_nCounter, 1);
        else
            __atomic_store_n(&m_pFlag->m_nCounter, 1, __ATOMIC_RELEASE);
    }
    if (m_bEntered) m_pLock->unlock();
}
