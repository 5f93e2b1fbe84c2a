// Idle passes of the run loop in real time: while nothing is due for a while the loop waits in
// slices on the run's descriptors instead of stepping the clock 1 ms at a time, yet timers fire
// when they did, the application is still polled about 20 times a second, data ends a wait at
// once, and a transceiver that has no descriptor keeps the 1 ms steps.
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A pass with one timer due at `due` (engine clock); the run ends when it fires.
class CTimerEngine : public CZuEngine
{
public:
    int64_t due = 0;
    int64_t passes = 0;
    int64_t firedClock = -1;
    int64_t firedElapsed = -1;
    DWORD ScheduleInstances(int64_t& deadline) override
    {
        ++passes;
        if (GetClock() >= due) {
            firedClock = GetClock();
            firedElapsed = GetRunElapsedMs();
            return 0;
        }
        deadline = std::min(deadline, due);
        return 4;
    }
    CZuDV* ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>&, const CArrayEx<CZuPCO*>&, CZuFormatted&, CZuPCO** pco,
                      DWORD* a, DWORD* b, BOOL* activity, BOOL* owned) override
    {
        *pco = nullptr;
        *a = *b = 0;
        *activity = FALSE;
        *owned = TRUE;
        return nullptr;
    }
    void Run(const CArrayEx<CZuPCO::CTransceiver*>& receive = {}, const CArrayEx<CZuPCO*>& bottom = {},
             const CArrayEx<int>& waits = {})
    {
        StartClock(Tick(), 0);
        RunFlowchart(nullptr, receive, bottom, waits);
    }
};

// A transceiver that gives the run one descriptor, or none.
class CDescriptorTransceiver : public CZuPCO::CTransceiver
{
public:
    explicit CDescriptorTransceiver(int fd) : CTransceiver(CZuIdentified("Fake")), m_fd(fd) {}
    void GetWaitHandles(CStateMap&, CArrayEx<int>& descriptors) override
    {
        if (m_fd >= 0) descriptors.Add(m_fd);
    }

private:
    int m_fd;
};

int32_t g_polls = 0;
int32_t CountPoll(void*, int32_t, const CZuScriptPos*)
{
    ++g_polls;
    return 0;
}

TEST(IdleWait, TimerFiresOnTimeWithFewPasses)
{
    for (const int64_t dueMs : {3, 300}) {
        SCOPED_TRACE(dueMs);
        CTimerEngine engine;
        engine.due = dueMs * 1000;
        engine.Run();
        // The clock stands exactly at the due time, which real time has reached within a step.
        EXPECT_EQ(engine.firedClock, engine.due);
        EXPECT_GE(engine.firedElapsed, dueMs - 1);
        EXPECT_LE(engine.firedElapsed, dueMs + 40);
        // 1 ms steps would take a pass per millisecond.
        if (dueMs == 300) {
            EXPECT_LT(engine.passes, 40);
        }
    }
}

TEST(IdleWait, ApplicationIsPolledTwentyTimesASecond)
{
    CTimerEngine engine;
    engine.due = 1000000;
    engine.SetCallbacks(nullptr, &CountPoll, nullptr, nullptr);
    g_polls = 0;
    engine.Run();
    EXPECT_GE(g_polls, 17);
    EXPECT_LE(g_polls, 22);
}

TEST(IdleWait, DataEndsTheWait)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The timer is far away; a byte arrives after 120 ms and the pass after it notes the time.
    class CDataEngine : public CTimerEngine
    {
    public:
        int fd = -1;
        int64_t seenAt = -1;
        DWORD ScheduleInstances(int64_t& deadline) override
        {
            char c;
            if (seenAt < 0 && read(fd, &c, 1) == 1) {
                seenAt = GetRunElapsedMs();
                due = GetClock();
            }
            return CTimerEngine::ScheduleInstances(deadline);
        }
    } engine;
    ASSERT_EQ(fcntl(pipeFds[0], F_SETFL, O_NONBLOCK), 0);
    engine.fd = pipeFds[0];
    engine.due = 5000000;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        EXPECT_EQ(write(pipeFds[1], "x", 1), 1);
    });
    CArrayEx<int> waits;
    waits.Add(pipeFds[0]);
    engine.Run({}, {}, waits);
    writer.join();
    EXPECT_GE(engine.seenAt, 119);
    EXPECT_LE(engine.seenAt, 135);
    // The clock followed real time through the waits.
    EXPECT_NEAR(static_cast<double>(engine.firedClock) / 1000, static_cast<double>(engine.seenAt), 2.0);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(IdleWait, TransceiverWithoutDescriptorKeepsMillisecondSteps)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    struct CCase
    {
        int fd;
        bool fewPasses;
    };
    for (const CCase& c : {CCase{pipeFds[0], true}, CCase{-1, false}}) {
        SCOPED_TRACE(c.fd);
        CDescriptorTransceiver t(c.fd);
        CZuRunTransceivers set;
        CTimerEngine engine;
        engine.SetTransceiverSet(&set);
        engine.due = 200000;
        CArrayEx<CZuPCO::CTransceiver*> receive;
        receive.Add(&t);
        CArrayEx<CZuPCO*> bottom;
        bottom.Add(nullptr);
        CArrayEx<int> waits;
        t.GetWaitHandles(set.states, waits);
        engine.Run(receive, bottom, waits);
        EXPECT_EQ(engine.firedClock, engine.due);
        if (c.fewPasses) {
            EXPECT_LT(engine.passes, 30);
        } else {
            EXPECT_GT(engine.passes, 100);
        }
        engine.SetTransceiverSet(nullptr);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
}

} // namespace
