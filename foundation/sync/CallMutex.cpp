#include "foundation/sync/CallMutex.h"

#include "foundation/trace/Trace.h"

#include <chrono>
#include <condition_variable>
#include <thread>

// A recursive mutex with timed waits that knows its owner, so that a release by a thread that
// does not own it fails instead of breaking the lock.
class CZuMutex::Handle
{
public:
    bool Acquire(std::chrono::milliseconds limit, bool unlimited)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::thread::id self = std::this_thread::get_id();
        auto free = [&] { return m_count == 0 || m_owner == self; };
        if (unlimited)
            m_released.wait(lock, free);
        else if (!m_released.wait_for(lock, limit, free))
            return false;
        m_owner = self;
        ++m_count;
        return true;
    }
    bool Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0 || m_owner != std::this_thread::get_id()) return false;
        if (--m_count == 0) {
            m_owner = std::thread::id();
            m_released.notify_one();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_count = 0;
};

CZuMutex::~CZuMutex() = default;

void CZuMutex::Enable(bool on)
{
    std::lock_guard<std::mutex> lock(m_guard);
    if (on && !m_handle)
        m_handle = std::make_shared<Handle>();
    else if (!on)
        m_handle.reset();
}

bool CZuMutex::IsEnabled() const
{
    return GetHandle() != nullptr;
}

std::shared_ptr<CZuMutex::Handle> CZuMutex::GetHandle() const
{
    std::lock_guard<std::mutex> lock(m_guard);
    return m_handle;
}

bool CZuMutex::Enter(const char* name, CZuInterrupter* interrupter, DWORD sliceMs)
{
    const std::shared_ptr<Handle> handle = GetHandle();
    if (!handle) return true;
    if (!interrupter) return handle->Acquire(std::chrono::milliseconds(0), true);
    const char* shown = name ? name : "";
    for (;;) {
        if (handle->Acquire(std::chrono::milliseconds(sliceMs), false)) return true;
        if (shown[0] != 'D') ZuTrace("entering %s mutex (calling intr=%p)...", shown, static_cast<void*>(interrupter));
        if (interrupter->CheckInterrupt()) {
            ZuTrace("entering %s mutex (INTERRUPTED)...", shown);
            return false;
        }
    }
}

int CZuMutex::Leave(const char* /*name*/)
{
    const std::shared_ptr<Handle> handle = GetHandle();
    if (!handle) return 0;
    return handle->Release() ? 1 : 0;
}

CZuMutex& CZuMutex::Disp()
{
    static CZuMutex* mutex = new CZuMutex; // lives until the process ends
    return *mutex;
}

CZuMutex& CZuMutex::Progr()
{
    static CZuMutex* mutex = new CZuMutex;
    return *mutex;
}

CZuInterrupter*& CZuMutex::DispInterrupter()
{
    static CZuInterrupter* interrupter = nullptr;
    return interrupter;
}
