// What the stack model reads of the current provider: its registry (the registry of every
// protocol of the process) and its construction flags. The provider sets both when it is
// constructed; tests set them for their own registries.
#pragma once

#include "platform/Types.h"

class CZuDataTypeRegistry;

CZuDataTypeRegistry* ZuGetCurrentRegistry();
void ZuSetCurrentRegistry(CZuDataTypeRegistry* registry);

// The construction flags of the current provider (0x10: event codes are allocated and dumped
// when a registry is finished).
DWORD ZuGetProviderFlags();
void ZuSetProviderFlags(DWORD flags);
