// Raw storage of the containers: over-aligned element types take the aligned allocation, all
// others the plain one (which is faster and already aligned for them).
#pragma once

#include <cstddef>
#include <new>

template <size_t Align> inline void* ZuRawAlloc(size_t bytes) noexcept
{
    if constexpr (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ::operator new(bytes, std::nothrow);
    else
        return ::operator new(bytes, std::align_val_t(Align), std::nothrow);
}

template <size_t Align> inline void ZuRawFree(void* p) noexcept
{
    if constexpr (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t(Align));
}
