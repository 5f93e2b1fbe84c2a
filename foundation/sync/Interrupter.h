// The interruption object of waits: the script engine supplies one so that a wait for a call
// mutex or a wait slice can be abandoned when a stop was requested.
#pragma once

#include "platform/Types.h"

class CZuInterrupter
{
public:
    virtual ~CZuInterrupter() = default;
    // Nonzero when the current wait is to be abandoned (a stop was requested).
    virtual BOOL CheckInterrupt() = 0;
    // Milliseconds since the script run started.
    virtual DWORD GetElapsed() { return 0; }
};
