#include "foundation/script/DispatchHooks.h"

namespace
{
ZuDispCallEnterFn g_enter = nullptr;
ZuDispCallLeaveFn g_leave = nullptr;
ZuRunErrorTextFn g_runErrorText = nullptr;
} // namespace

void ZuSetDispCallMutex(ZuDispCallEnterFn enter, ZuDispCallLeaveFn leave)
{
    g_enter = enter;
    g_leave = leave;
}

bool ZuEnterDispCall() { return g_enter ? g_enter() : true; }

void ZuLeaveDispCall()
{
    if (g_leave) g_leave();
}

void ZuSetRunErrorTextFn(ZuRunErrorTextFn fn) { g_runErrorText = fn; }

CString* ZuGetRunErrorText() { return g_runErrorText ? g_runErrorText() : nullptr; }
