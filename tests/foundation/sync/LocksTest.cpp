#include "foundation/sync/AutoDelete.h"
#include "foundation/sync/CriticalSection.h"
#include "foundation/sync/OnceGuard.h"
#include "foundation/sync/SRWLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, DisabledNeverTouchesTheSystem)
{
    CZuCriticalSection cs(FALSE);
    EXPECT_FALSE(cs.IsEnabled());
    EXPECT_EQ(cs.GetSystemLock(), nullptr);
    cs.Enter(); // nothing to enter
    cs.Leave();
}

TEST(CriticalSection, EnableDisableAndReentry)
{
    CZuCriticalSection cs(TRUE);
    ASSERT_NE(cs.GetSystemLock(), nullptr);
    cs.Enter();
    cs.Enter(); // the holder may enter again
    cs.Leave();
    cs.Leave();
    cs.Enable(FALSE);
    EXPECT_EQ(cs.GetSystemLock(), nullptr);
    cs.Enable(TRUE);
    EXPECT_TRUE(cs.IsEnabled());
    EXPECT_NE(cs.GetSystemLock(), nullptr);
}

TEST(SRWLock, GuardsOverNullOrDisabledLocksTakeNothing)
{
    CZuSRWLock off(FALSE);
    int context = 0;
    {
        CZuSRWLockShared a(nullptr, &context);
        CZuSRWLockShared b(&off);
        CZuSRWLockExclusive c(&off);
        EXPECT_FALSE(a.IsLocked());
        EXPECT_FALSE(b.IsLocked());
        EXPECT_FALSE(c.IsLocked());
        EXPECT_EQ(a.GetContext(), &context);
    }
    CZuSRWLock on(TRUE);
    {
        CZuSRWLockShared r1(&on);
        CZuSRWLockShared r2(&on); // readers share
        EXPECT_TRUE(r1.IsLocked());
        EXPECT_TRUE(r2.IsLocked());
    }
    {
        CZuSRWLockExclusive w(&on);
        EXPECT_TRUE(w.IsLocked());
        on.Enable(FALSE); // the guard keeps the lock it took and releases it
    }
    on.Enable(TRUE);
    CZuSRWLockExclusive again(&on);
    EXPECT_TRUE(again.IsLocked());
}

TEST(OnceFlag, CopyDoesNotCopyDoneState)
{
    CZuOnceFlag flag;
    {
        CZuOnceGuard g(flag);
    }
    EXPECT_NE(flag.Get(), 0);
    CZuOnceFlag copy(flag);
    EXPECT_EQ(copy.Get(), 0);
}

TEST(OnceGuard, WithoutLockMarksOnce)
{
    CZuOnceFlag flag;
    {
        CZuOnceGuard query(flag, true);
        EXPECT_FALSE(query.IsDone());
    }
    EXPECT_EQ(flag.Get(), 0); // a query marks nothing
    {
        CZuOnceGuard g(flag);
        EXPECT_FALSE(g.IsDone());
    }
    EXPECT_EQ(flag.Get(), 1);
    {
        CZuOnceGuard g(flag);
        EXPECT_TRUE(g.IsDone());
    }
    EXPECT_EQ(flag.Get(), 1);
}

TEST(OnceGuard, ThreadsRacingWithLocksOffInitialiseOnce)
{
    // The program's locks are off by default; the initialisation must still run exactly once
    // and every thread must see it finished.
    CZuOnceFlag flag;
    std::atomic<int> runs{0};
    std::atomic<int> seenUnfinished{0};
    int value = 0;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            CZuOnceGuard g(flag);
            if (!g.IsDone()) {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                value = 42;
            } else if (value != 42) {
                ++seenUnfinished;
            }
        });
    go = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(seenUnfinished.load(), 0);
    EXPECT_EQ(value, 42);
}

TEST(OnceGuard, DoneFlagTakesNoLock)
{
    CZuCriticalSection cs(TRUE);
    CZuOnceFlag flag;
    {
        CZuOnceGuard g(flag, false, &cs);
    }
    // Another thread holds the lock; a guard over the set flag must not wait for it.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        cs.Enter();
        held = true;
        while (!release)
            std::this_thread::yield();
        cs.Leave();
    });
    while (!held)
        std::this_thread::yield();
    {
        CZuOnceGuard g(flag, false, &cs);
        EXPECT_TRUE(g.IsDone());
    }
    release = true;
    holder.join();
}

TEST(OnceGuard, TwoThreadsOneComputes)
{
    CZuCriticalSection cs(TRUE);
    CZuOnceFlag flag;
    std::atomic<int> computed{0};
    std::atomic<int> skipped{0};
    auto body = [&] {
        CZuOnceGuard g(flag, false, &cs);
        if (!g.IsDone()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++computed;
        } else {
            ++skipped;
        }
    };
    std::thread a(body), b(body);
    a.join();
    b.join();
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(flag.Get(), 1);
}

TEST(OnceGuard, DefaultLockIsUsedWhenEnabled)
{
    CZuCriticalSection& def = ZuGetDefaultOnceLock();
    ASSERT_FALSE(def.IsEnabled());
    def.Enable(TRUE);
    CZuOnceFlag flag;
    {
        CZuOnceGuard g(flag);
        EXPECT_FALSE(g.IsDone());
        // The guard holds the default lock: another thread cannot enter it.
        bool entered = true;
        std::thread t([&] {
            entered = def.GetSystemLock()->try_lock();
            if (entered) def.GetSystemLock()->unlock();
        });
        t.join();
        EXPECT_FALSE(entered);
    }
    EXPECT_EQ(flag.Get(), 1);
    def.Enable(FALSE);
}

} // namespace
