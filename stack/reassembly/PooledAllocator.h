// A standard allocator over the thread's block lists (foundation/containers/BlockPool.h): the
// shared bits of reassembled pieces, the component lists of stream keys and the SDU lists that
// a decode makes and drops piece after piece take their memory there instead of a heap
// allocation each. It holds no state, so that all its copies are equal; a block may be given
// back on any thread (it goes to that thread's lists).
#pragma once

#include "foundation/containers/BlockPool.h"

#include <cstddef>
#include <new>

template <class T> class CZuPooledAllocator
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the blocks align like operator new");

public:
    using value_type = T;

    CZuPooledAllocator() noexcept = default;
    template <class U> CZuPooledAllocator(const CZuPooledAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ZuAllocPooledBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { ZuFreePooledBlock(p, n * sizeof(T)); }

    template <class U> bool operator==(const CZuPooledAllocator<U>&) const noexcept { return true; }
};
