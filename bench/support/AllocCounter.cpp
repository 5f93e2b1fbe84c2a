// The replacement of the global allocation functions, compiled into every benchmark binary
// (one definition each): malloc and free behind new and delete, with a count of allocations and
// of the bytes that new holds.
#include "bench/support/AllocCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_allocs{0};
std::atomic<int64_t> g_liveBytes{0};

void* Counted(void* p)
{
    if (p) g_liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void Release(void* p)
{
    if (p) g_liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

int64_t BenchLiveBytes()
{
    return g_liveBytes.load(std::memory_order_relaxed);
}

uint64_t BenchAllocCount()
{
    return g_allocs.load(std::memory_order_relaxed);
}

void* operator new(size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = Counted(std::malloc(n ? n : 1))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}
// The other forms go through the same counter and the same malloc and free, so that every
// pairing of a form of new with a form of delete stays within one allocator.
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return Counted(std::malloc(n ? n : 1));
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept
{
    return operator new(n, t);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    const size_t align = static_cast<size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(a);
    void* p = nullptr;
    return posix_memalign(&p, align, n ? n : 1) == 0 ? Counted(p) : nullptr;
}
void* operator new(size_t n, std::align_val_t a)
{
    if (void* p = operator new(n, a, std::nothrow)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a)
{
    return operator new(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept
{
    return operator new(n, a, t);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
