// CZuMutex: a call mutex that serialises calls into script-visible objects and into the engine
// while the waiting thread keeps reacting to a stop request. A disabled mutex (the state in the
// running system: every run of the engine switches them off) lets every caller through at once.
// An enabled one is recursive: its owner may enter it again and must leave it as often.
#pragma once

#include "foundation/sync/Interrupter.h"
#include "platform/Types.h"

#include <memory>
#include <mutex>

class CZuMutex
{
public:
    CZuMutex() = default;
    ~CZuMutex();
    CZuMutex(const CZuMutex&) = delete;
    CZuMutex& operator=(const CZuMutex&) = delete;

    // On creates the mutex when there is none; off forgets it.
    void Enable(bool on);
    bool IsEnabled() const;

    // True when the caller may go on (it owns the mutex, or the mutex is disabled); false when
    // the wait was interrupted. Without an interruption object the wait has no limit; with one
    // it waits in slices of sliceMs and asks the object after every slice.
    bool Enter(const char* name, CZuInterrupter* interrupter = nullptr, DWORD sliceMs = 50);
    // Releases one ownership; nonzero on success, 0 when disabled or not owned by the caller.
    int Leave(const char* name);

    // The process-wide call mutexes: "Disp" (taken by the script face's Invoke) and "Progr"
    // (taken by the engine around its script calls), and the interruption object of "Disp".
    static CZuMutex& Disp();
    static CZuMutex& Progr();
    static CZuInterrupter*& DispInterrupter();

private:
    class Handle;
    std::shared_ptr<Handle> GetHandle() const;

    mutable std::mutex m_guard; // guards m_handle itself
    std::shared_ptr<Handle> m_handle;
};
