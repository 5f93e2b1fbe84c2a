#include "foundation/sync/OnceGuard.h"

#include "foundation/system/StartupExit.h"

CZuOnceGuard::CZuOnceGuard(CZuOnceFlag& flag, bool queryOnly, CZuCriticalSection* lock)
    : m_pFlag(&flag), m_bQueryOnly(queryOnly)
{
    if (lock && lock->IsEnabled()) {
        m_pLock = lock->GetSystemLock();
    } else {
        CZuCriticalSection& fallback = ZuGetDefaultOnceLock();
        if (fallback.IsEnabled()) m_pLock = fallback.GetSystemLock();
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
