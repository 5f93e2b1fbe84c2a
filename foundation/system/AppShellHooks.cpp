#include "foundation/system/AppShellHooks.h"

#include <atomic>

namespace {
std::atomic<ZuMakerNameHook> g_makerNameHook{nullptr};
} // namespace

void ZuSetMakerNameHook(ZuMakerNameHook hook)
{
    g_makerNameHook.store(hook);
}

CString ZuGetShellMakerName()
{
    ZuMakerNameHook hook = g_makerNameHook.load();
    return hook != nullptr ? hook() : CString("Tessvar");
}
