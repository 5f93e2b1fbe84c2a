// The global-lock switch: turns every process-wide critical section on or off together (the
// default once lock, the auto-delete lock and 32 more, of which the first guards the shared
// state of the data-type system). Every run of the script engine switches them off.
#pragma once

#include "foundation/sync/CriticalSection.h"
#include "platform/Types.h"

constexpr int ZU_GLOBAL_CRITICAL_SECTIONS = 32;

// One of the 32 switchable global critical sections (index 0..31; 0 guards the data-type
// system's shared state).
CZuCriticalSection& ZuGetGlobalCriticalSection(int index);

void ZuEnableGlobalLocks(bool on);
