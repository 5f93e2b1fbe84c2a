// CZuSRWLock: a slim reader/writer lock that is used only while enabled, and its scoped guards.
// Unlike the critical section it may not be entered again by the thread that holds it.
#pragma once

#include "platform/Types.h"

#include <shared_mutex>

class CZuSRWLock
{
public:
    explicit CZuSRWLock(BOOL enable = FALSE) : m_bEnabled(enable) {}
    CZuSRWLock(const CZuSRWLock&) = delete;
    CZuSRWLock& operator=(const CZuSRWLock&) = delete;

    // Switching off needs no release; only while no thread holds the lock or waits on it.
    void Enable(BOOL on) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled != 0; }

private:
    friend class CZuSRWLockShared;
    friend class CZuSRWLockExclusive;

    int32_t m_bEnabled;
    std::shared_mutex m_lock;
};

// Holds the lock for reading while it lives, when the lock is given and enabled.
class CZuSRWLockShared
{
public:
    explicit CZuSRWLockShared(CZuSRWLock* lock, void* context = nullptr)
        : m_pLock(lock && lock->IsEnabled() ? lock : nullptr), m_pContext(context)
    {
        if (m_pLock) m_pLock->m_lock.lock_shared();
    }
    ~CZuSRWLockShared()
    {
        if (m_pLock) m_pLock->m_lock.unlock_shared();
    }
    CZuSRWLockShared(const CZuSRWLockShared&) = delete;
    CZuSRWLockShared& operator=(const CZuSRWLockShared&) = delete;

    bool IsLocked() const { return m_pLock != nullptr; }
    void* GetContext() const { return m_pContext; }

private:
    CZuSRWLock* m_pLock;
    void* m_pContext;
};

// Holds the lock for writing while it lives, when the lock is given and enabled.
class CZuSRWLockExclusive
{
public:
    explicit CZuSRWLockExclusive(CZuSRWLock* lock, void* context = nullptr)
        : m_pLock(lock && lock->IsEnabled() ? lock : nullptr), m_pContext(context)
    {
        if (m_pLock) m_pLock->m_lock.lock();
    }
    ~CZuSRWLockExclusive()
    {
        if (m_pLock) m_pLock->m_lock.unlock();
    }
    CZuSRWLockExclusive(const CZuSRWLockExclusive&) = delete;
    CZuSRWLockExclusive& operator=(const CZuSRWLockExclusive&) = delete;

    bool IsLocked() const { return m_pLock != nullptr; }
    void* GetContext() const { return m_pContext; }

private:
    CZuSRWLock* m_pLock;
    void* m_pContext;
};
