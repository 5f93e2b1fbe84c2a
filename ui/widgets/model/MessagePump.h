// The decisions of the bounded message pump, apart from any toolkit: when idle work runs, when a
// pass is timed, which events re-arm idle processing, when the slice is used up and what a quit
// met inside the pump does. The application class supplies the event source.
#pragma once

#include "platform/Types.h"

// What the pump needs of the event loop and the application.
class IPumpHost
{
public:
    virtual ~IPumpHost() = default;
    // Whether the caller runs on the application's thread.
    virtual bool IsAppThread() = 0;
    // Handles what waits for a thread other than the application's (no idle work, no limit).
    virtual void DrainOtherThread() = 0;
    // Whether an event waits.
    virtual bool HasPending() = 0;
    // Handles one event, waiting for one when none is there. False when it was the quit request;
    // rearmsIdle tells whether the event re-arms idle processing (anything but a repeated mouse
    // move at the same point, a paint or a timer).
    virtual bool PumpOne(bool& rearmsIdle) = 0;
    // Posts the quit request again, for the main loop to see.
    virtual void RepostQuit() = 0;
    // One idle pass; FALSE when there is no more idle work.
    virtual BOOL OnIdle(LONG count) = 0;
    virtual BOOL IsPaused() = 0;
    // Milliseconds, wrapping at 2^32.
    virtual DWORD TickCount() = 0;
};

// The idle state: the flag and the counter are always re-armed together.
struct CPumpIdleState
{
    BOOL idle = FALSE;
    LONG counter = 0;
    void Reset()
    {
        idle = TRUE;
        counter = 0;
    }
};

// No time limit.
constexpr DWORD kZuPumpNoLimit = 0xFFFFFFFF;

// Pumps for about ms milliseconds: returns as soon as nothing waits and idle work is done, or
// when events that do not re-arm idle processing have kept it busy for ms since the last one that
// did. Without a limit, or while the application is paused, it waits for events and returns only
// when they are drained and idle work is done.
void ZuPumpMessagesFor(IPumpHost& host, CPumpIdleState& idle, DWORD ms);
