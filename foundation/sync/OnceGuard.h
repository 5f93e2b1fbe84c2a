// Once-initialisation of lazily computed statics:
//
//     static CString value;
//     static CZuOnceFlag once;
//     CZuOnceGuard guard(once);
//     if (!guard.IsDone()) value = Compute();
//
// The guard tests the flag before and after taking the lock; once the flag is set every use
// costs one atomic read and takes no lock. A query-only guard answers whether the value is
// ready without waiting and without marking it.
#pragma once

#include "foundation/sync/CriticalSection.h"
#include "platform/Types.h"

class CZuOnceFlag
{
public:
    CZuOnceFlag() = default;
    // Copying an owner does not copy the done state.
    CZuOnceFlag(const CZuOnceFlag&) {}
    CZuOnceFlag& operator=(const CZuOnceFlag&) { return *this; }

    // Nonzero once the initialisation has been done.
    int64_t Get() const { return __atomic_load_n(&m_nCounter, __ATOMIC_ACQUIRE); }

private:
    friend class CZuOnceGuard;
    int64_t m_nCounter = 0;
};

class CZuOnceGuard
{
public:
    // The lock is the given one when enabled, else the default once lock when enabled, else none.
    explicit CZuOnceGuard(CZuOnceFlag& flag, bool queryOnly = false, CZuCriticalSection* lock = nullptr);
    // Marks the flag done (unless query only or done before) and leaves the lock when entered.
    ~CZuOnceGuard();
    CZuOnceGuard(const CZuOnceGuard&) = delete;
    CZuOnceGuard& operator=(const CZuOnceGuard&) = delete;

    // True when the initialisation had been done before this guard: the caller skips it.
    bool IsDone() const { return m_bDoneBefore; }

private:
    CZuOnceFlag* m_pFlag;
    bool m_bQueryOnly;
    bool m_bDoneBefore = true;
    bool m_bEntered = false;
    std::recursive_mutex* m_pLock = nullptr;
};
