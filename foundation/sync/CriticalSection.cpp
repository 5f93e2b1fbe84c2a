#include "foundation/sync/CriticalSection.h"

CZuCriticalSection::CZuCriticalSection(BOOL enable)
{
    if (enable) m_pSection = new std::recursive_mutex;
    m_bEnabled = enable;
}

CZuCriticalSection::~CZuCriticalSection()
{
    if (m_bEnabled) delete m_pSection;
    m_pSection = nullptr;
    m_bEnabled = 0;
}

void CZuCriticalSection::Enable(BOOL on)
{
    if (on && !m_bEnabled) {
        m_pSection = new std::recursive_mutex;
    } else if (!on && m_bEnabled) {
        delete m_pSection;
        m_pSection = nullptr;
    }
    m_bEnabled = on;
}

void CZuCriticalSection::Enter()
{
    if (m_bEnabled) m_pSection->lock();
}

void CZuCriticalSection::Leave()
{
    if (m_bEnabled) m_pSection->unlock();
}

// Both live until the process ends: exit steps and late static destructors may still use them.
CZuCriticalSection& ZuGetDefaultOnceLock()
{
    static CZuCriticalSection* lock = new CZuCriticalSection(FALSE);
    return *lock;
}

CZuCriticalSection& ZuGetAutoDeleteLock()
{
    static CZuCriticalSection* lock = new CZuCriticalSection(FALSE);
    return *lock;
}
