#include "ui/widgets/model/MessagePump.h"

void ZuPumpMessagesFor(IPumpHost& host, CPumpIdleState& idle, DWORD ms)
{
    if (!host.IsAppThread()) {
        host.DrainOtherThread();
        return;
    }
    for (;;) {
        while (idle.idle && !host.HasPending()) {
            if (!host.OnIdle(idle.counter++)) idle.idle = FALSE;
        }
        if (host.IsPaused() || host.HasPending()) {
            const bool timed = ms != kZuPumpNoLimit && !host.IsPaused();
            DWORD start = 0;
            DWORD now = 0;
            if (timed) start = now = host.TickCount();
            do {
                bool rearms = false;
                if (!host.PumpOne(rearms)) {
                    host.RepostQuit();
                    return;
                }
                if (rearms) {
                    idle.Reset();
                    if (timed) {
                        start = now;
                        now = host.TickCount();
                    }
                } else if (timed) {
                    // The elapsed time as an unsigned difference, so a tick count that wraps
                    // inside the slice still ends it.
                    if (DWORD(now - start) >= ms) return;
                    now = host.TickCount();
                }
            } while (host.HasPending());
        }
        if (!idle.idle) return;
    }
}
