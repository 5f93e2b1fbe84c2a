#include "ui/widgets/model/MessagePump.h"
#include "ui/widgets/model/IconRegistry.h"

#include <gtest/gtest.h>

#include <deque>

namespace {
// A scripted event source: each event names whether it re-arms idle processing, whether it is
// the quit request, and how many milliseconds handling it takes.
struct Event
{
    bool rearms = true;
    bool quit = false;
    DWORD cost = 0;
};

struct FakeHost : IPumpHost
{
    std::deque<Event> queue;
    DWORD now = 0;
    bool paused = false;
    bool appThread = true;
    int idleWork = 0; // idle passes that still answer TRUE
    std::vector<LONG> idleCounts;
    int pumped = 0;
    int waits = 0;
    int reposts = 0;
    int drains = 0;

    bool IsAppThread() override { return appThread; }
    void DrainOtherThread() override { ++drains; }
    bool HasPending() override { return !queue.empty(); }
    bool PumpOne(bool& rearms) override
    {
        if (queue.empty()) {
            // A paused pump waits here: the next event is the one that unpauses.
            ++waits;
            paused = false;
            queue.push_back(Event{});
        }
        const Event e = queue.front();
        queue.pop_front();
        ++pumped;
        now += e.cost;
        rearms = e.rearms;
        return !e.quit;
    }
    void RepostQuit() override { ++reposts; }
    BOOL OnIdle(LONG count) override
    {
        idleCounts.push_back(count);
        return idleWork-- > 0;
    }
    BOOL IsPaused() override { return paused; }
    DWORD TickCount() override { return now; }
};
} // namespace

TEST(MessagePump, EmptyQueueReturnsAfterIdleWorkWithoutWaiting)
{
    for (DWORD ms : {DWORD(10), kZuPumpNoLimit}) {
        FakeHost host;
        host.idleWork = 2;
        CPumpIdleState idle;
        idle.Reset();
        ZuPumpMessagesFor(host, idle, ms);
        EXPECT_EQ(host.idleCounts, (std::vector<LONG>{0, 1, 2}));
        EXPECT_EQ(host.waits, 0);
        EXPECT_FALSE(idle.idle);
    }
}

TEST(MessagePump, PausedPumpWaitsForTheNextEvent)
{
    FakeHost host;
    host.paused = true;
    CPumpIdleState idle;
    ZuPumpMessagesFor(host, idle, kZuPumpNoLimit);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.pumped, 1);
}

TEST(MessagePump, QuitInsideIsRepostedAndEndsThePump)
{
    FakeHost host;
    host.queue = {Event{}, Event{true, true}, Event{}};
    CPumpIdleState idle;
    ZuPumpMessagesFor(host, idle, 10);
    EXPECT_EQ(host.reposts, 1);
    EXPECT_EQ(host.pumped, 2);
    EXPECT_EQ(host.queue.size(), 1u);
}

TEST(MessagePump, OnlyEventsThatDoNotRearmIdleUseUpTheSlice)
{
    // Rearming events of 4 ms each: the slice restarts at each, so all of them are pumped.
    FakeHost busy;
    busy.queue.assign(20, Event{true, false, 4});
    CPumpIdleState idle;
    ZuPumpMessagesFor(busy, idle, 10);
    EXPECT_EQ(busy.pumped, 20);
    EXPECT_TRUE(busy.idleCounts.size() >= 1);

    // Paints and timers of 4 ms each: the pump returns once 10 ms have passed.
    FakeHost flood;
    flood.queue.assign(20, Event{false, false, 4});
    CPumpIdleState idle2;
    ZuPumpMessagesFor(flood, idle2, 10);
    EXPECT_LE(flood.pumped, 4);
    EXPECT_GE(flood.pumped, 3);
    EXPECT_FALSE(flood.queue.empty());
}

TEST(MessagePump, SliceEndsAcrossTheTickCountWrap)
{
    FakeHost host;
    host.now = 0xFFFFFFF8u;
    host.queue.assign(50, Event{false, false, 3});
    CPumpIdleState idle;
    ZuPumpMessagesFor(host, idle, 10);
    EXPECT_LE(host.pumped, 5);
}

TEST(MessagePump, WithoutLimitOrPausedNothingIsTimed)
{
    FakeHost host;
    host.queue.assign(30, Event{false, false, 5});
    CPumpIdleState idle;
    ZuPumpMessagesFor(host, idle, kZuPumpNoLimit);
    EXPECT_EQ(host.pumped, 30);
}

TEST(MessagePump, OtherThreadOnlyDrains)
{
    FakeHost host;
    host.appThread = false;
    host.queue.assign(3, Event{});
    CPumpIdleState idle;
    idle.Reset();
    ZuPumpMessagesFor(host, idle, 10);
    EXPECT_EQ(host.drains, 1);
    EXPECT_EQ(host.pumped, 0);
    EXPECT_TRUE(host.idleCounts.empty());
}

TEST(IconRegistry, ThePartsIconsAreCompiledIn)
{
    for (UINT id : {138u, 312u, 1683u}) {
        const auto pngs = ZuIconPngs(id);
        ASSERT_EQ(pngs.size(), 3u) << id;
        EXPECT_EQ(pngs[0].size, 16);
        // PNG signature.
        EXPECT_EQ(pngs[0].data[1], 'P');
        EXPECT_EQ(ZuFindIconPng(id, 32)->size, 32);
        EXPECT_EQ(ZuFindIconPng(id, 20)->size, 32);
        EXPECT_EQ(ZuFindIconPng(id, 64)->size, 48);
    }
    EXPECT_EQ(ZuFindIconPng(4242, 16), nullptr);
    static const unsigned char fake[] = {1, 2, 3};
    ZuRegisterIconPng(4242, 24, fake, sizeof fake);
    EXPECT_EQ(ZuFindIconPng(4242, 16)->length, 3u);
}
