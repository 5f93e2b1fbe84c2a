#include "foundation/containers/BlockPool.h"

#include <cstdint>
#include <new>

namespace {

using CFreeBlock = CZuBlockLists::CFreeBlock;
constexpr size_t kGrain = CZuBlockLists::kGrain;
constexpr size_t kClasses = CZuBlockLists::kClasses;
constexpr uint32_t kMaxKept = CZuBlockLists::kMaxKept;

class CBlockPool
{
public:
    ~CBlockPool()
    {
        for (size_t c = 0; c < kClasses; ++c)
            while (CFreeBlock* b = m_lists.heads[c]) {
                ZU_BLOCK_UNPOISON(b, (c + 1) * kGrain);
                m_lists.heads[c] = b->pNext;
                ::operator delete(b);
            }
        m_lists.kept = 0;
    }

    void* Take(size_t size)
    {
        const size_t c = CZuBlockLists::ClassOf(size);
        if (c < kClasses && m_lists.enabled) {
            if (CFreeBlock* b = m_lists.TakeKept(c)) return b;
            ++m_lists.fromHeap;
            return ::operator new((c + 1) * kGrain);
        }
        ++m_lists.fromHeap;
        return ::operator new(c < kClasses ? (c + 1) * kGrain : size);
    }

    void Give(void* p, size_t size)
    {
        const size_t c = CZuBlockLists::ClassOf(size);
        if (c >= kClasses || !m_lists.enabled || m_lists.counts[c] >= kMaxKept) {
            ::operator delete(p);
            return;
        }
        auto* b = static_cast<CFreeBlock*>(p);
        b->pNext = m_lists.heads[c];
        m_lists.heads[c] = b;
        ++m_lists.counts[c];
        ++m_lists.kept;
        ZU_BLOCK_POISON(b, (c + 1) * kGrain);
    }

    CZuBlockPoolStats Stats() const { return CZuBlockPoolStats{m_lists.reused, m_lists.fromHeap, m_lists.kept}; }

    bool SetEnabled(bool on)
    {
        const bool was = m_lists.enabled;
        m_lists.enabled = on;
        CZuBlockLists::t_pActive = on ? &m_lists : nullptr;
        return was;
    }

    // The lists that the inline paths use from now on (when on).
    void Activate() { CZuBlockLists::t_pActive = m_lists.enabled ? &m_lists : nullptr; }

private:
    CZuBlockLists m_lists;
};

// The thread's lists live until the thread ends; blocks given back after that (by later
// destructors of the same thread) go straight to the heap.
thread_local bool t_poolGone __attribute__((tls_model("initial-exec"))) = false;
thread_local CBlockPool* t_pPool __attribute__((tls_model("initial-exec"))) = nullptr;

struct CPoolHolder
{
    CBlockPool pool;
    ~CPoolHolder()
    {
        CZuBlockLists::t_pActive = nullptr;
        t_pPool = nullptr;
        t_poolGone = true;
    }
};

[[gnu::noinline]] CBlockPool* MakePool()
{
    if (t_poolGone) return nullptr;
    thread_local CPoolHolder holder;
    t_pPool = &holder.pool;
    t_pPool->Activate();
    return t_pPool;
}

inline CBlockPool* Pool()
{
    if (CBlockPool* p = t_pPool) return p;
    return MakePool();
}

} // namespace

void* ZuAllocPooledBlockSlow(size_t size)
{
    if (CBlockPool* p = Pool()) return p->Take(size);
    return ::operator new(size ? ((size + kGrain - 1) / kGrain) * kGrain : kGrain);
}

void ZuFreePooledBlockSlow(void* block, size_t size) noexcept
{
    if (!block) return;
    if (CBlockPool* p = Pool()) {
        p->Give(block, size);
        return;
    }
    ::operator delete(block);
}

void* ZuAllocSizedBlockSlow(size_t bytes) noexcept
{
    if (bytes > SIZE_MAX - kZuSizedBlockHeader) return nullptr;
    const size_t total = bytes + kZuSizedBlockHeader;
    try {
        auto* raw = static_cast<unsigned char*>(ZuAllocPooledBlock(total));
        *reinterpret_cast<size_t*>(raw) = total;
        return raw + kZuSizedBlockHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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
