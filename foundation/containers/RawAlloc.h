// Raw storage of the containers: over-aligned element types take the aligned allocation, all
// others a block of the thread's free lists with its size in front (see BlockPool.h), so that
// the arrays a decode makes and drops message after message are not a heap allocation each.
#pragma once

#include "foundation/containers/BlockPool.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// Whether a value-initialised T is all zero bytes, so that zeroed slots need no construction:
// arithmetic types, enumerations, object and function pointers, and owning pointers with the
// default deleter (pointers to members are not: a null one is not zero).
template <typename T>
inline constexpr bool kZuZeroIsValueInit = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;
template <typename U> inline constexpr bool kZuZeroIsValueInit<std::unique_ptr<U, std::default_delete<U>>> = true;

template <size_t Align> inline void* ZuRawAlloc(size_t bytes) noexcept
{
    if constexpr (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return ZuAllocSizedBlock(bytes);
    else
        return ::operator new(bytes, std::align_val_t(Align), std::nothrow);
}

template <size_t Align> inline void ZuRawFree(void* p) noexcept
{
    if constexpr (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ZuFreeSizedBlock(p);
    else
        ::operator delete(p, std::align_val_t(Align));
}
