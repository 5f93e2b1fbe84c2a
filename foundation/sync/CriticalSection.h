// CZuCriticalSection: a recursive lock that exists only while it is enabled. The program has two
// default ones, both disabled at start: the lock of once-initialisations that name no lock of
// their own, and the lock of the auto-delete list; the global lock switch turns them on and off.
#pragma once

#include "platform/Types.h"

#include <mutex>

class CZuCriticalSection
{
public:
    // Initialised and enabled when enable is nonzero.
    explicit CZuCriticalSection(BOOL enable = FALSE);
    ~CZuCriticalSection();
    CZuCriticalSection(const CZuCriticalSection&) = delete;
    CZuCriticalSection& operator=(const CZuCriticalSection&) = delete;

    // Initialises the lock when switched on, deletes it when switched off. Only while no thread
    // holds it or waits on it.
    void Enable(BOOL on);
    bool IsEnabled() const { return m_bEnabled != 0; }

    // Enter and leave; the thread that holds the lock may enter again. Callers enter only while
    // the lock is enabled; on a disabled lock both do nothing.
    void Enter();
    void Leave();

    // The system lock, null while disabled. A guard keeps it, so that disabling the lock during
    // the guard's life does not stop the release.
    std::recursive_mutex* GetSystemLock() const { return m_pSection; }

private:
    std::recursive_mutex* m_pSection = nullptr;
    int32_t m_bEnabled = 0;
};

// The default lock of once-initialisations that name no lock.
CZuCriticalSection& ZuGetDefaultOnceLock();
// The default lock of the auto-delete list.
CZuCriticalSection& ZuGetAutoDeleteLock();
