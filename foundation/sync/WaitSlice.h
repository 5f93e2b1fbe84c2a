// The wait slice: the only blocking wait of the engine's run loop. It never waits longer than
// 50 ms, so that the loop keeps polling; it ends early when one of the given descriptors is
// readable or the user interface signals its wake descriptor.
#pragma once

#include "foundation/sync/Interrupter.h"
#include "platform/Types.h"

// A timeout without limit.
constexpr DWORD ZU_INFINITE = 0xFFFFFFFFu;
// The longest single wait.
constexpr DWORD ZU_WAIT_SLICE_MS = 50;

// 0 when the interruption object reports a stop (checked before waiting), else 1 after at most
// min(timeout, 50 ms): whatever happened, the caller finds out which descriptor fired.
int ZuWaitSlice(DWORD timeoutMs, CZuInterrupter* interrupter, const int* descriptors, int count);

// The descriptor that the user interface makes readable when input arrives (-1: none). The wait
// only looks at it; the user interface drains it when it pumps its events.
void ZuSetWaitWakeDescriptor(int descriptor);
int ZuGetWaitWakeDescriptor();
