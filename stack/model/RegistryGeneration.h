// The generation of the registries: a process-wide count of every change that can alter what a
// name resolves to in a registry (a registry made or destroyed, a PCO added or removed, a type
// registered at a PCO or a PCO destroyed). Code that resolves registered types by name once and
// keeps them compares the generation (and the registry) it resolved them in with the current one.
#pragma once

#include "datatypes/model/Generation.h"

inline CZuGeneration g_zuRegistryGeneration;

inline uint64_t ZuGetRegistryGeneration()
{
    return g_zuRegistryGeneration.Get();
}

inline void ZuBumpRegistryGeneration()
{
    g_zuRegistryGeneration.Bump();
}
