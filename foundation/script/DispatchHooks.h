// What the script face of objects needs from the layers that run scripts: the "Disp" call
// mutex around calls of script-owned objects, and the running script's last-error text.
// Both are installed at start-up; tests install fakes. Until then no mutex is taken (the
// running system keeps call mutexes switched off) and no error text is kept.
#pragma once

#include "platform/String.h"

// Enters the "Disp" call mutex; false when the wait was interrupted.
using ZuDispCallEnterFn = bool (*)();
using ZuDispCallLeaveFn = void (*)();
void ZuSetDispCallMutex(ZuDispCallEnterFn enter, ZuDispCallLeaveFn leave);
bool ZuEnterDispCall();
void ZuLeaveDispCall();

// The error text of the script run in progress, or null while no run is active.
using ZuRunErrorTextFn = CString* (*)();
void ZuSetRunErrorTextFn(ZuRunErrorTextFn fn);
CString* ZuGetRunErrorText();
