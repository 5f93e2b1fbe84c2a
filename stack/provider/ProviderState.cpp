#include "stack/provider/ProviderState.h"

#include <atomic>

namespace {

std::atomic<CZuDataTypeRegistry*> g_pRegistry{nullptr};
std::atomic<DWORD> g_dwProviderFlags{0};

} // namespace

CZuDataTypeRegistry* ZuGetCurrentRegistry()
{
    return g_pRegistry.load();
}

void ZuSetCurrentRegistry(CZuDataTypeRegistry* registry)
{
    g_pRegistry.store(registry);
}

DWORD ZuGetProviderFlags()
{
    return g_dwProviderFlags.load();
}

void ZuSetProviderFlags(DWORD flags)
{
    g_dwProviderFlags.store(flags);
}
