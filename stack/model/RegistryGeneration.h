// The generation of the registries: a process-wide count of every change that can alter what a
// name resolves to in a registry (a registry made or destroyed, a PCO added or removed, a type
// registered at a PCO or a PCO destroyed). Code that resolves registered types by name once and
// keeps them compares the generation (and the registry) it resolved them in with the current one.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> g_nZuRegistryGeneration{1};

inline uint64_t ZuGetRegistryGeneration()
{
    return g_nZuRegistryGeneration.load(std::memory_order_acquire);
}

inline void ZuBumpRegistryGeneration()
{
    g_nZuRegistryGeneration.fetch_add(1, std::memory_order_acq_rel);
}
