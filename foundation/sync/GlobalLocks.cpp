#include "foundation/sync/GlobalLocks.h"

#include "platform/Exceptions.h"

CZuCriticalSection& ZuGetGlobalCriticalSection(int index)
{
    // Lives until the process ends: exit steps may still take these locks.
    static CZuCriticalSection* sections = new CZuCriticalSection[ZU_GLOBAL_CRITICAL_SECTIONS];
    if (index < 0 || index >= ZU_GLOBAL_CRITICAL_SECTIONS) AfxThrowInvalidArgException();
    return sections[index];
}

void ZuEnableGlobalLocks(bool on)
{
    ZuGetDefaultOnceLock().Enable(on);
    ZuGetAutoDeleteLock().Enable(on);
    for (int i = 0; i < ZU_GLOBAL_CRITICAL_SECTIONS; ++i)
        ZuGetGlobalCriticalSection(i).Enable(on);
}
