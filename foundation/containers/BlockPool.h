// Small blocks kept per thread in free lists by size: the objects that decoding makes and
// releases by the thousand (values of the data-type system, nodes of the decode trees) take
// their memory from here through their class's operator new and delete. A message decoded
// after another thus makes and releases its objects without a heap allocation each, while
// every object stays an ordinary one owned as before: taking it out of a decoded tree, keeping
// it past the tree or deleting it on another thread needs nothing special (the block goes to the
// lists of the thread that deletes it). The lists keep a bounded number of blocks per size;
// blocks past the bound, larger objects and the lists left when a thread ends go back to the
// heap. Under AddressSanitizer a kept block is poisoned, so a use of a released object is still
// reported.
#pragma once

#include <cstddef>
#include <cstdint>

// Under AddressSanitizer a block kept in the lists is poisoned.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZU_BLOCK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZU_BLOCK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZU_BLOCK_POISON(p, n) ((void)(p), (void)(n))
#define ZU_BLOCK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The lists of one thread. A block is taken from and given back to them inline while they are
// on (CZuBlockLists::t_pActive); everything else (making them, the heap, the bound) is in
// BlockPool.cpp.
struct CZuBlockLists
{
    static constexpr size_t kGrain = 16;
    static constexpr size_t kClasses = 48; // blocks up to 768 bytes
    static constexpr uint32_t kMaxKept = 4096;
    struct CFreeBlock
    {
        CFreeBlock* pNext;
    };
    static constexpr size_t ClassOf(size_t size) { return size ? (size + kGrain - 1) / kGrain - 1 : 0; }

    // Takes a kept block of class c (below kClasses); null when none is kept.
    CFreeBlock* TakeKept(size_t c)
    {
        CFreeBlock* b = heads[c];
        if (!b) return nullptr;
        ZU_BLOCK_UNPOISON(b, (c + 1) * kGrain);
        heads[c] = b->pNext;
        --counts[c];
        --kept;
        ++reused;
        return b;
    }

    CFreeBlock* heads[kClasses] = {};
    uint32_t counts[kClasses] = {};
    uint64_t kept = 0;
    uint64_t reused = 0;
    uint64_t fromHeap = 0;
    bool enabled = true;

    // The calling thread's lists while they exist and are on, else null. The libraries are
    // linked into executables: the initial-exec model reads it without a call.
    static inline thread_local CZuBlockLists* t_pActive __attribute__((tls_model("initial-exec"))) = nullptr;
};

void* ZuAllocPooledBlockSlow(size_t size);
void ZuFreePooledBlockSlow(void* block, size_t size) noexcept;

// A block of at least size bytes (never null; raises std::bad_alloc).
inline void* ZuAllocPooledBlock(size_t size)
{
    if (CZuBlockLists* l = CZuBlockLists::t_pActive) {
        const size_t c = CZuBlockLists::ClassOf(size);
        if (c < CZuBlockLists::kClasses)
            if (CZuBlockLists::CFreeBlock* b = l->TakeKept(c)) return b;
    }
    return ZuAllocPooledBlockSlow(size);
}

// Gives back a block of ZuAllocPooledBlock with the size it was asked for. Always inline: the
// destructors of values and tree nodes release their blocks through it, a few per object.
[[gnu::always_inline]] inline void ZuFreePooledBlock(void* block, size_t size) noexcept
{
    CZuBlockLists* l = CZuBlockLists::t_pActive;
    const size_t c = CZuBlockLists::ClassOf(size);
    if (l && block && c < CZuBlockLists::kClasses && l->counts[c] < CZuBlockLists::kMaxKept) {
        auto* b = static_cast<CZuBlockLists::CFreeBlock*>(block);
        b->pNext = l->heads[c];
        l->heads[c] = b;
        ++l->counts[c];
        ++l->kept;
        ZU_BLOCK_POISON(b, (c + 1) * CZuBlockLists::kGrain);
        return;
    }
    ZuFreePooledBlockSlow(block, size);
}

// Blocks that keep their own size: the storage of container arrays, whose owners free them
// without it. A sized block is a pooled one with a header of one alignment unit that holds the
// size asked of the pool, written in front of the bytes handed out. The block aligns like
// operator new; null when memory runs out.
inline constexpr size_t kZuSizedBlockHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kZuSizedBlockHeader >= sizeof(size_t) && kZuSizedBlockHeader % CZuBlockLists::kGrain == 0);

void* ZuAllocSizedBlockSlow(size_t bytes) noexcept;

inline void* ZuAllocSizedBlock(size_t bytes) noexcept
{
    // A block kept in the thread's lists is taken inline; anything else (no lists yet, an empty
    // list, a large block, the heap running out) goes the slow way.
    if (CZuBlockLists* l = CZuBlockLists::t_pActive)
        if (bytes <= CZuBlockLists::kClasses * CZuBlockLists::kGrain - kZuSizedBlockHeader) {
            const size_t total = bytes + kZuSizedBlockHeader;
            const size_t c = CZuBlockLists::ClassOf(total);
            if (CZuBlockLists::CFreeBlock* b = l->TakeKept(c)) {
                auto* raw = reinterpret_cast<unsigned char*>(b);
                *reinterpret_cast<size_t*>(raw) = total;
                return raw + kZuSizedBlockHeader;
            }
        }
    return ZuAllocSizedBlockSlow(bytes);
}

// Gives back a block of ZuAllocSizedBlock (null does nothing).
[[gnu::always_inline]] inline void ZuFreeSizedBlock(void* block) noexcept
{
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kZuSizedBlockHeader;
    ZuFreePooledBlock(raw, *reinterpret_cast<const size_t*>(raw));
}

// Blocks of one size class given back together (the members of a dying container, the nodes of a
// dying tree): each is linked into the chain as it comes, and the end of the chain's scope (or
// GiveBack) hands them to the lists in one step, in the order that giving them back one by one
// would leave there; when the lists are off or would pass their bound, each goes the way
// ZuFreePooledBlock takes it (the last first).
class CZuPooledBlockChain
{
public:
    explicit CZuPooledBlockChain(size_t size) : m_nSize(size) {}
    CZuPooledBlockChain(const CZuPooledBlockChain&) = delete;
    CZuPooledBlockChain& operator=(const CZuPooledBlockChain&) = delete;
    // Inline with the chain's users, so that a chain lives in registers while it is built.
    [[gnu::always_inline]] ~CZuPooledBlockChain() { GiveBack(); }

    // Takes a block of ZuAllocPooledBlock asked with the chain's size (or another of its class).
    void Add(void* block) noexcept
    {
        auto* b = static_cast<CZuBlockLists::CFreeBlock*>(block);
        b->pNext = m_pHead;
        m_pHead = b;
        if (!m_pTail) m_pTail = b;
        ++m_nCount;
    }

    // Takes a run of count blocks (count > 0) linked through their first words from head to
    // tail, the tail given back first: as if each had been added, the tail first.
    void AddRun(void* head, void* tail, uint32_t count) noexcept
    {
        auto* t = static_cast<CZuBlockLists::CFreeBlock*>(tail);
        t->pNext = m_pHead;
        m_pHead = static_cast<CZuBlockLists::CFreeBlock*>(head);
        if (!m_pTail) m_pTail = t;
        m_nCount += count;
    }

    // Hands the blocks taken so far to the lists; the chain is empty afterwards.
    [[gnu::always_inline]] void GiveBack() noexcept
    {
        if (!m_nCount) return;
        CZuBlockLists* l = CZuBlockLists::t_pActive;
        const size_t c = CZuBlockLists::ClassOf(m_nSize);
        if (l && c < CZuBlockLists::kClasses && l->counts[c] + m_nCount <= CZuBlockLists::kMaxKept) [[likely]] {
            m_pTail->pNext = l->heads[c];
            l->heads[c] = m_pHead;
            l->counts[c] += m_nCount;
            l->kept += m_nCount;
#if defined(__SANITIZE_ADDRESS__)
            for (CZuBlockLists::CFreeBlock* b = m_pHead; m_nCount--;) {
                CZuBlockLists::CFreeBlock* next = b->pNext;
                ZU_BLOCK_POISON(b, (c + 1) * CZuBlockLists::kGrain);
                b = next;
            }
#endif
        } else {
            for (CZuBlockLists::CFreeBlock* b = m_pHead; b;) {
                CZuBlockLists::CFreeBlock* next = b->pNext;
                ZuFreePooledBlock(b, m_nSize);
                b = next;
            }
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

private:
    size_t m_nSize;
    CZuBlockLists::CFreeBlock* m_pHead = nullptr;
    CZuBlockLists::CFreeBlock* m_pTail = nullptr;
    uint32_t m_nCount = 0;
};

// The calling thread's counts: blocks handed out from the lists, blocks taken from the heap,
// blocks kept in the lists now.
struct CZuBlockPoolStats
{
    uint64_t reused = 0;
    uint64_t fromHeap = 0;
    uint64_t kept = 0;
};
CZuBlockPoolStats ZuGetBlockPoolStats();
// Turns the calling thread's lists off (every block then comes from the heap and goes back to
// it) or on again; answers the former state. Tests compare decodes with and without the lists.
bool ZuSetBlockPoolEnabled(bool enabled);
