#include "foundation/script/DispatchHooks.h"

namespace {
ZuRunErrorTextFn g_runErrorText = nullptr;
} // namespace

void ZuSetRunErrorTextFn(ZuRunErrorTextFn fn)
{
    g_runErrorText = fn;
}

CString* ZuGetRunErrorText()
{
    return g_runErrorText ? g_runErrorText() : nullptr;
}
