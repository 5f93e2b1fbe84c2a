// Blocks that keep their own size (the storage of container arrays): aligned like operator new,
// given back to the thread's lists and handed out again, straight from and to the heap when the
// lists are off or the block is large, and usable across threads.
#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class CPoolState
{
public:
    explicit CPoolState(bool on) : m_was(ZuSetBlockPoolEnabled(on)) {}
    ~CPoolState() { ZuSetBlockPoolEnabled(m_was); }

private:
    bool m_was;
};

TEST(SizedBlock, AlignedWritableAndReusedBySize)
{
    const CPoolState on(true);
    struct CCase
    {
        size_t bytes;
        bool reused; // blocks up to the lists' largest size come back from them
    };
    // The lists' largest block holds 752 bytes behind the size header.
    const CCase cases[] = {{0, true},   {1, true},   {8, true},    {16, true},   {100, true},
                           {740, true}, {752, true}, {753, false}, {768, false}, {4096, false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        void* a = ZuAllocSizedBlock(c.bytes);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        std::memset(a, 0xA5, c.bytes);
        ZuFreeSizedBlock(a);
        const uint64_t before = ZuGetBlockPoolStats().reused;
        void* b = ZuAllocSizedBlock(c.bytes);
        EXPECT_EQ(ZuGetBlockPoolStats().reused - before, c.reused ? 1u : 0u);
        if (c.reused) {
            EXPECT_EQ(a, b);
        }
        ZuFreeSizedBlock(b);
    }
    ZuFreeSizedBlock(nullptr);
    EXPECT_EQ(ZuAllocSizedBlock(SIZE_MAX), nullptr);
}

TEST(SizedBlock, ListsOffUseTheHeapAndBlocksMixWithListsOn)
{
    void* fromHeap = nullptr;
    {
        const CPoolState off(false);
        const uint64_t before = ZuGetBlockPoolStats().reused;
        fromHeap = ZuAllocSizedBlock(48);
        EXPECT_EQ(ZuGetBlockPoolStats().reused, before);
    }
    // A block made while the lists were off is given back while they are on, and the other way.
    ZuFreeSizedBlock(fromHeap);
    void* pooled = ZuAllocSizedBlock(48);
    {
        const CPoolState off(false);
        ZuFreeSizedBlock(pooled);
    }
}

// A thread's first block makes its lists (from the heap); a block given back is the next one
// handed out for a size of its class, and each keeps the size it was made for.
TEST(SizedBlock, AThreadsFirstBlockMakesItsListsThenComesBack)
{
    std::thread t([] {
        void* first = ZuAllocSizedBlock(100);
        ASSERT_NE(first, nullptr);
        const CZuBlockPoolStats made = ZuGetBlockPoolStats();
        EXPECT_EQ(made.reused, 0u);
        EXPECT_EQ(made.fromHeap, 1u);
        void* other = ZuAllocSizedBlock(20);
        ZuFreeSizedBlock(first);
        void* again = ZuAllocSizedBlock(110); // 100 and 110 bytes share a class
        EXPECT_EQ(again, first);
        EXPECT_EQ(ZuGetBlockPoolStats().reused, 1u);
        std::memset(again, 0x3C, 110);
        ZuFreeSizedBlock(other);
        ZuFreeSizedBlock(again);
        EXPECT_EQ(ZuGetBlockPoolStats().kept, 2u);
        EXPECT_EQ(ZuAllocSizedBlock(20), other);
        ZuFreeSizedBlock(other);
    });
    t.join();
}

TEST(SizedBlock, ArraysFreedOnAnotherThread)
{
    auto* array = new CArrayEx<int64_t>();
    for (int64_t i = 0; i < 100; ++i)
        array->Add(i);
    std::thread t([array] {
        int64_t sum = 0;
        for (int64_t v : *array)
            sum += v;
        EXPECT_EQ(sum, 4950);
        delete array;
    });
    t.join();
    CArrayEx<int64_t> again;
    again.SetSize(100);
    EXPECT_EQ(again[99], 0);
}

// On a thread of its own (its lists start empty and are made by its first block): the lists
// keep at most 4096 blocks of one size, hand exactly those out again, then go to the heap; the
// counts follow every block, whichever path took or gave it.
TEST(PooledBlock, ListsKeepABoundedNumberPerSizeAndHandThemOutAgain)
{
    std::thread t([] {
        constexpr size_t kSize = 200;
        constexpr size_t kBound = 4096;
        std::vector<void*> blocks;
        for (size_t i = 0; i < kBound + 10; ++i)
            blocks.push_back(ZuAllocPooledBlock(kSize));
        const CZuBlockPoolStats made = ZuGetBlockPoolStats();
        EXPECT_EQ(made.reused, 0u);
        EXPECT_EQ(made.fromHeap, kBound + 10);
        EXPECT_EQ(made.kept, 0u);
        for (void* b : blocks)
            ZuFreePooledBlock(b, kSize);
        EXPECT_EQ(ZuGetBlockPoolStats().kept, kBound);
        // A size of the same class (193 to 208 bytes) takes the same blocks.
        std::vector<void*> again;
        for (size_t i = 0; i < kBound + 1; ++i)
            again.push_back(ZuAllocPooledBlock(i % 2 ? 193 : 208));
        const CZuBlockPoolStats taken = ZuGetBlockPoolStats();
        EXPECT_EQ(taken.reused, kBound);
        EXPECT_EQ(taken.fromHeap, kBound + 11);
        EXPECT_EQ(taken.kept, 0u);
        for (size_t i = 0; i < again.size(); ++i) {
            std::memset(again[i], 0x5A, 193);
            ZuFreePooledBlock(again[i], i % 2 ? 193 : 208);
        }
        EXPECT_EQ(ZuGetBlockPoolStats().kept, kBound);
    });
    t.join();
}

} // namespace
