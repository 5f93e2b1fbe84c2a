#include "foundation/sync/CallMutex.h"
#include "foundation/sync/GlobalLocks.h"
#include "foundation/sync/WaitSlice.h"

#include "platform/Exceptions.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Reports a stop from its n-th question on.
class StopAfter : public CZuInterrupter
{
public:
    explicit StopAfter(int n) : m_n(n) {}
    BOOL CheckInterrupt() override { return ++m_asked >= m_n; }
    int m_n;
    std::atomic<int> m_asked{0};
};

TEST(CallMutex, DisabledLetsEveryoneThrough)
{
    CZuMutex m;
    EXPECT_FALSE(m.IsEnabled());
    EXPECT_TRUE(m.Enter("Progr"));
    EXPECT_EQ(0, m.Leave("Progr"));
}

TEST(CallMutex, RecursiveOwnershipAndForeignRelease)
{
    CZuMutex m;
    m.Enable(true);
    ASSERT_TRUE(m.Enter("Progr"));
    ASSERT_TRUE(m.Enter("Progr"));
    // Another thread can neither take nor release it.
    auto other = std::async(std::launch::async, [&] {
        StopAfter stop(1);
        return std::make_pair(m.Leave("Progr"), m.Enter("Dx", &stop, 10));
    });
    const auto [released, entered] = other.get();
    EXPECT_EQ(0, released);
    EXPECT_FALSE(entered);
    EXPECT_EQ(1, m.Leave("Progr"));
    EXPECT_EQ(1, m.Leave("Progr"));
    EXPECT_EQ(0, m.Leave("Progr")); // no longer owned
    auto after = std::async(std::launch::async, [&] {
        const bool ok = m.Enter("Progr");
        return ok && m.Leave("Progr") == 1;
    });
    EXPECT_TRUE(after.get());
    m.Enable(false);
    EXPECT_TRUE(m.Enter("Progr"));
}

TEST(CallMutex, InterruptedWaitWritesItsTraceLines)
{
    CZuTraceTail tail;
    if (!tail.IsAvailable()) GTEST_SKIP() << "tracing is disabled";
    for (const char* name : {"Progr", "Disp"}) {
        SCOPED_TRACE(name);
        CZuMutex m;
        m.Enable(true);
        std::promise<void> held, done;
        std::thread owner([&] {
            m.Enter(name);
            held.set_value();
            done.get_future().wait();
            m.Leave(name);
        });
        held.get_future().wait();
        tail.Reset();
        StopAfter stop(2); // reports a stop after the second slice
        const auto start = Clock::now();
        EXPECT_FALSE(m.Enter(name, &stop, 20));
        EXPECT_GE(ElapsedMs(start), 35);
        EXPECT_EQ(2, stop.m_asked.load());
        done.set_value();
        owner.join();

        char calling[128];
        std::snprintf(calling, sizeof calling, "entering %s mutex (calling intr=%p)...", name,
                      static_cast<void*>(static_cast<CZuInterrupter*>(&stop)));
        const std::string interrupted = std::string("entering ") + name + " mutex (INTERRUPTED)...";
        const auto lines = tail.MessagesWith(std::string("entering ") + name + " mutex");
        if (name[0] == 'D') {
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(interrupted, lines[0]);
        } else {
            ASSERT_EQ(3u, lines.size());
            EXPECT_EQ(calling, lines[0]);
            EXPECT_EQ(calling, lines[1]);
            EXPECT_EQ(interrupted, lines[2]);
        }
    }
}

TEST(CallMutex, ProcessWideInstances)
{
    EXPECT_EQ(&CZuMutex::Disp(), &CZuMutex::Disp());
    EXPECT_NE(&CZuMutex::Disp(), &CZuMutex::Progr());
    EXPECT_FALSE(CZuMutex::Disp().IsEnabled());
    EXPECT_EQ(nullptr, CZuMutex::DispInterrupter());
}

TEST(WaitSlice, TimesAndInterruption)
{
    auto start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(0, nullptr, nullptr, 0));
    EXPECT_LT(ElapsedMs(start), 10);

    start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(ZU_INFINITE, nullptr, nullptr, 0));
    const int64_t waited = ElapsedMs(start);
    EXPECT_GE(waited, 45);
    EXPECT_LT(waited, 500);

    start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(10, nullptr, nullptr, 0));
    EXPECT_LT(ElapsedMs(start), 45);

    StopAfter stop(1);
    start = Clock::now();
    EXPECT_EQ(0, ZuWaitSlice(ZU_INFINITE, &stop, nullptr, 0));
    EXPECT_LT(ElapsedMs(start), 10);
}

TEST(WaitSlice, ReadyDescriptorsEndTheWait)
{
    const int event = eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(event, 0);
    auto start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(ZU_INFINITE, nullptr, &event, 1));
    EXPECT_LT(ElapsedMs(start), 40);

    const int quiet = eventfd(0, EFD_CLOEXEC);
    ZuSetWaitWakeDescriptor(event); // the user interface signals input
    start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(ZU_INFINITE, nullptr, &quiet, 1));
    EXPECT_LT(ElapsedMs(start), 40);
    ZuSetWaitWakeDescriptor(-1);
    start = Clock::now();
    EXPECT_EQ(1, ZuWaitSlice(ZU_INFINITE, nullptr, &quiet, 1));
    EXPECT_GE(ElapsedMs(start), 45);
    close(event);
    close(quiet);
}

TEST(GlobalLocks, SwitchesAllTogether)
{
    ZuEnableGlobalLocks(true);
    EXPECT_TRUE(ZuGetDefaultOnceLock().IsEnabled());
    EXPECT_TRUE(ZuGetAutoDeleteLock().IsEnabled());
    EXPECT_TRUE(ZuGetGlobalCriticalSection(0).IsEnabled());
    EXPECT_TRUE(ZuGetGlobalCriticalSection(31).IsEnabled());
    ZuEnableGlobalLocks(false);
    EXPECT_FALSE(ZuGetDefaultOnceLock().IsEnabled());
    EXPECT_FALSE(ZuGetAutoDeleteLock().IsEnabled());
    EXPECT_FALSE(ZuGetGlobalCriticalSection(31).IsEnabled());
    EXPECT_THROW(ZuGetGlobalCriticalSection(32), CInvalidArgException);
}

} // namespace
