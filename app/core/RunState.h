// The application's run state (compiling, recompiling, idle, running, paused, stop requested)
// and the step flag, both read and written under the run-state lock once it is enabled.
#pragma once

#include "foundation/sync/CriticalSection.h"

// The run states; 2 is not used.
enum ZuRunStateValue : int32_t
{
    kZuRunCompiling = 0,
    kZuRunRecompiling = 1,
    kZuRunIdle = 3,
    kZuRunRunning = 4,
    kZuRunPaused = 5,
    kZuRunStopRequested = 6,
};

class CZuRunState
{
public:
    CZuRunState() = default;
    CZuRunState(const CZuRunState&) = delete;
    CZuRunState& operator=(const CZuRunState&) = delete;

    // Start-up enables the lock once; until then the fields are read and written plainly.
    void EnableLock() { m_csRun.Enable(TRUE); }
    CZuCriticalSection& GetLock() { return m_csRun; }

    int32_t GetRunState() const;
    void SetRunState(int32_t state);
    BOOL GetStepFlag() const;
    void SetStepFlag(BOOL step);

    bool IsBusy() const { return GetRunState() != kZuRunIdle; }
    bool IsCompiling() const { return GetRunState() == kZuRunCompiling; }
    bool IsPaused() const { return GetRunState() == kZuRunPaused; }
    bool IsRunningOrPaused() const
    {
        const int32_t s = GetRunState();
        return s == kZuRunRunning || s == kZuRunPaused;
    }

private:
    mutable CZuCriticalSection m_csRun;
    int32_t m_nRunState = kZuRunIdle;
    BOOL m_bStep = FALSE;
};

// Enters the run-state lock for a scope when it is enabled.
class CZuRunStateLock
{
public:
    explicit CZuRunStateLock(CZuCriticalSection& cs) : m_lock(cs.IsEnabled() ? cs.GetSystemLock() : nullptr)
    {
        if (m_lock) m_lock->lock();
    }
    ~CZuRunStateLock()
    {
        if (m_lock) m_lock->unlock();
    }
    CZuRunStateLock(const CZuRunStateLock&) = delete;
    CZuRunStateLock& operator=(const CZuRunStateLock&) = delete;

private:
    std::recursive_mutex* m_lock;
};
