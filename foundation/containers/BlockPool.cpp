#include "foundation/containers/BlockPool.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZU_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZU_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZU_POISON(p, n) ((void)(p), (void)(n))
#define ZU_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = 48; // blocks up to 768 bytes
constexpr uint32_t kMaxKept = 4096;

struct CFreeBlock
{
    CFreeBlock* pNext;
};

size_t ClassOf(size_t size)
{
    return (size + kGrain - 1) / kGrain - 1;
}

class CBlockPool
{
public:
    ~CBlockPool()
    {
        for (size_t c = 0; c < kClasses; ++c)
            while (CFreeBlock* b = m_heads[c]) {
                ZU_UNPOISON(b, (c + 1) * kGrain);
                m_heads[c] = b->pNext;
                ::operator delete(b);
            }
        m_kept = 0;
    }

    void* Take(size_t size)
    {
        const size_t c = size ? ClassOf(size) : 0;
        if (c < kClasses && m_enabled) {
            if (CFreeBlock* b = m_heads[c]) {
                ZU_UNPOISON(b, (c + 1) * kGrain);
                m_heads[c] = b->pNext;
                --m_counts[c];
                --m_kept;
                ++m_reused;
                return b;
            }
            ++m_fromHeap;
            return ::operator new((c + 1) * kGrain);
        }
        ++m_fromHeap;
        return ::operator new(c < kClasses ? (c + 1) * kGrain : size);
    }

    void Give(void* p, size_t size)
    {
        const size_t c = size ? ClassOf(size) : 0;
        if (c >= kClasses || !m_enabled || m_counts[c] >= kMaxKept) {
            ::operator delete(p);
            return;
        }
        auto* b = static_cast<CFreeBlock*>(p);
        b->pNext = m_heads[c];
        m_heads[c] = b;
        ++m_counts[c];
        ++m_kept;
        ZU_POISON(b, (c + 1) * kGrain);
    }

    CZuBlockPoolStats Stats() const { return CZuBlockPoolStats{m_reused, m_fromHeap, m_kept}; }

    bool SetEnabled(bool on)
    {
        const bool was = m_enabled;
        m_enabled = on;
        return was;
    }

private:
    CFreeBlock* m_heads[kClasses] = {};
    uint32_t m_counts[kClasses] = {};
    uint64_t m_kept = 0;
    uint64_t m_reused = 0;
    uint64_t m_fromHeap = 0;
    bool m_enabled = true;
};

// The thread's lists live until the thread ends; blocks given back after that (by later
// destructors of the same thread) go straight to the heap. The libraries are linked into
// executables: the initial-exec model reads the plain pointer without a call, so a block
// taken or given back once the lists exist costs no guard of the holder's construction.
thread_local bool t_poolGone __attribute__((tls_model("initial-exec"))) = false;
thread_local CBlockPool* t_pPool __attribute__((tls_model("initial-exec"))) = nullptr;

struct CPoolHolder
{
    CBlockPool pool;
    ~CPoolHolder()
    {
        t_pPool = nullptr;
        t_poolGone = true;
    }
};

[[gnu::noinline]] CBlockPool* MakePool()
{
    if (t_poolGone) return nullptr;
    thread_local CPoolHolder holder;
    t_pPool = &holder.pool;
    return t_pPool;
}

inline CBlockPool* Pool()
{
    if (CBlockPool* p = t_pPool) return p;
    return MakePool();
}

} // namespace

void* ZuAllocPooledBlock(size_t size)
{
    if (CBlockPool* p = Pool()) return p->Take(size);
    return ::operator new(size ? ((size + kGrain - 1) / kGrain) * kGrain : kGrain);
}

void ZuFreePooledBlock(void* block, size_t size) noexcept
{
    if (!block) return;
    if (CBlockPool* p = Pool()) {
        p->Give(block, size);
        return;
    }
    ::operator delete(block);
}

// A sized block is a pooled one with a header of one alignment unit that holds the size asked
// of the pool, written in front of the bytes handed out.
constexpr size_t kSizeHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kSizeHeader >= sizeof(size_t) && kSizeHeader % kGrain == 0);

void* ZuAllocSizedBlock(size_t bytes) noexcept
{
    if (bytes > SIZE_MAX - kSizeHeader) return nullptr;
    const size_t total = bytes + kSizeHeader;
    try {
        auto* raw = static_cast<unsigned char*>(ZuAllocPooledBlock(total));
        *reinterpret_cast<size_t*>(raw) = total;
        return raw + kSizeHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ZuFreeSizedBlock(void* block) noexcept
{
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kSizeHeader;
    ZuFreePooledBlock(raw, *reinterpret_cast<const size_t*>(raw));
}

CZuBlockPoolStats ZuGetBlockPoolStats()
{
    if (CBlockPool* p = Pool()) return p->Stats();
    return CZuBlockPoolStats{};
}

bool ZuSetBlockPoolEnabled(bool enabled)
{
    CBlockPool* p = Pool();
    return p ? p->SetEnabled(enabled) : false;
}
