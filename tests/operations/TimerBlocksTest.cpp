// Timer, trigger, delay and operation blocks stepped directly on hand-built compiled records, in
// virtual time (the clock is the step's now): restarts, global timers, 64-bit due times, repeat
// counts and periods, the Delay text, formula errors and operation lists that resume after a
// procedure call.
#include "engine/timers/TimerBlocks.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "operations/records/OperationsInstall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CLogged
{
    DWORD kind;
    std::string text;
    int32_t instance;
};
std::vector<CLogged> g_log;
std::vector<std::unique_ptr<CZuProcessState>> g_made;

CZuSDLCompiledCell Cell(uint16_t kind, uint16_t value, const char* text)
{
    CZuSDLCompiledCell c;
    c.nKind = kind;
    c.nValue = value;
    c.strText = text;
    c.coords = CZuSDLCellCoords(0, 1, 1);
    return c;
}

CZuSDLCompiledOnProcess Trigger(const char* initial, const char* period, const char* count)
{
    CZuSDLCompiledOnProcess t;
    t.m_strText1 = initial;
    t.m_strText2 = period;
    t.m_strText3 = count;
    return t;
}

CZuEngine::CUDVarOp Op(int32_t kind, const char* x, const char* y)
{
    CZuEngine::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

class TimerBlocksTest : public ::testing::Test
{
protected:
    enum : uint16_t
    {
        cStart,
        cStop,
        cTimeout,
        cStartGlobal,
        cTimeoutGlobal,
        cTrigger,
        cDelay,
        cOps,
        cStartLong,
        cTimeoutLong,
        cBadTrigger,
    };
    void SetUp() override
    {
        ZuInstallOperations();
        g_log.clear();
        g_made.clear();
        m_saved = ZuGetTimerBlockHooks();
        ZuGetTimerBlockHooks().logText = [](CZuEngine&, DWORD kind, const CZuScriptPos& pos, const CString& text) {
            g_log.push_back({kind, text.GetString(), pos.nIdx1});
        };
        ZuGetTimerBlockHooks().createInstance = [](CZuEngine&, CZuProcessState& null) {
            auto made = std::make_unique<CZuProcessState>();
            made->m_nNumber = null.m_nNumber + static_cast<int32_t>(g_made.size()) + 1;
            made->m_pairs = null.m_pairs;
            g_made.push_back(std::move(made));
            return g_made.back().get();
        };
        m_defs.cells.Add(Cell(4, 0, "start T"));
        m_defs.cells.Add(Cell(5, 0, "stop T"));
        m_defs.cells.Add(Cell(18, 0, "T expired"));
        m_defs.cells.Add(Cell(4, 1, "start G"));
        m_defs.cells.Add(Cell(18, 1, "G expired"));
        m_defs.cells.Add(Cell(21, 0, "every 50 ms"));
        m_defs.cells.Add(Cell(21, 1, ""));
        m_defs.cells.Add(Cell(38, 0, "ops"));
        m_defs.cells.Add(Cell(4, 2, "start L"));
        m_defs.cells.Add(Cell(18, 2, "L expired"));
        m_defs.cells.Add(Cell(21, 2, "bad"));
        m_defs.timers.Add(CZuSDLCompiledTimer{0, 1000});
        m_defs.timers.Add(CZuSDLCompiledTimer{1, 500});     // global
        m_defs.timers.Add(CZuSDLCompiledTimer{0, 7200000}); // two hours
        m_defs.onProcesses.Add(Trigger("100", "50", "3"));
        m_defs.onProcesses.Add(Trigger("1000", "271828", "1"));
        m_defs.onProcesses.Add(Trigger("nosuch + 1", "1", "1"));
        CZuEngine::CUDVar n;
        n.m_ident = CZuIdentified(CString("n"), CString(), CString(), CZuDocReference());
        n.m_pDTD = CZuDTDInteger::Default();
        m_defs.vars.Add(n);
        m_engine.GetRunVariables().Add(n);
        m_null = CZuProcessState(m_defs, 0);
        m_one = CZuProcessState(m_defs, 1);
        m_two = CZuProcessState(m_defs, 2);
    }
    void TearDown() override { ZuGetTimerBlockHooks() = m_saved; }

    ZuBlockStep Step(int64_t nowMs)
    {
        ZuBlockStep s;
        s.now = nowMs * 1000;
        return s;
    }
    int64_t N() { return ZuAsIntegerDV(m_engine.GetRunValues().GetValueByName("n"))->GetVal(); }

    ZuTimerBlockHooks m_saved;
    CZuEngine m_engine;
    CZuSDLCompiledDefs m_defs;
    CZuProcessState m_null, m_one, m_two;
};

TEST_F(TimerBlocksTest, StartRestartStopAndTimeout)
{
    ZuBlockStep s = Step(0);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeout, s);
    EXPECT_FALSE(s.taken); // never started: nothing waits
    EXPECT_EQ(s.result, 0u);

    s = Step(0);
    ZuStartTimerBlock(m_engine, m_defs, m_one, cStart, s);
    EXPECT_TRUE(s.taken);
    EXPECT_EQ(m_one.m_nState, cStart);
    s = Step(400);
    ZuStartTimerBlock(m_engine, m_defs, m_one, cStart, s); // a running timer restarts
    ASSERT_EQ(m_one.m_pairs.size(), 1u);
    EXPECT_EQ(m_one.m_pairs[0].second, 1400 * 1000);

    s = Step(1399);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeout, s);
    EXPECT_FALSE(s.taken);
    EXPECT_EQ(s.result, 4u);
    EXPECT_EQ(s.deadline, 1400 * 1000);
    s = Step(1400);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeout, s);
    EXPECT_TRUE(s.taken);
    EXPECT_TRUE(m_one.m_pairs.empty());
    EXPECT_EQ(m_one.m_nState, cTimeout);

    s = Step(2000);
    ZuStopTimerBlock(m_engine, m_defs, m_one, cStop, s); // not running: still taken
    EXPECT_TRUE(s.taken);
    ZuStartTimerBlock(m_engine, m_defs, m_one, cStart, s);
    ZuStopTimerBlock(m_engine, m_defs, m_one, cStop, s);
    EXPECT_TRUE(m_one.m_pairs.empty());
    ASSERT_GE(g_log.size(), 4u);
    EXPECT_EQ(g_log[0].kind, 5u);
    EXPECT_EQ(g_log[2].kind, 7u);
    EXPECT_EQ(g_log[2].text, "T expired");
    EXPECT_EQ(g_log[3].kind, 6u);
}

TEST_F(TimerBlocksTest, LongTimersKeepTheirDuration)
{
    ZuBlockStep s = Step(1);
    ZuStartTimerBlock(m_engine, m_defs, m_one, cStartLong, s);
    EXPECT_EQ(m_one.m_pairs[0].second, 1000 + int64_t{7200000} * 1000);
    s = Step(7200000);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeoutLong, s);
    EXPECT_FALSE(s.taken);
    s = Step(7200001);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeoutLong, s);
    EXPECT_TRUE(s.taken);
}

TEST_F(TimerBlocksTest, GlobalTimerFiresForTheFirstInstanceSteppedAfterIt)
{
    ZuBlockStep s = Step(0);
    ZuStartTimerBlock(m_engine, m_defs, m_one, cStartGlobal, s);
    EXPECT_TRUE(m_one.m_pairs.empty());
    ASSERT_EQ(m_engine.GetGlobalTimers().size(), 1u);
    s = Step(600);
    ZuTimeoutBlock(m_engine, m_defs, m_two, cTimeoutGlobal, s);
    EXPECT_TRUE(s.taken);
    s = Step(600);
    ZuTimeoutBlock(m_engine, m_defs, m_one, cTimeoutGlobal, s);
    EXPECT_FALSE(s.taken);
    EXPECT_EQ(s.result, 0u);
}

TEST_F(TimerBlocksTest, TimeoutOfTheNullInstanceStartsAnInstance)
{
    ZuBlockStep s = Step(0);
    ZuStartTimerBlock(m_engine, m_defs, m_null, cStart, s);
    s = Step(1000);
    ZuTimeoutBlock(m_engine, m_defs, m_null, cTimeout, s);
    EXPECT_TRUE(s.taken);
    EXPECT_TRUE(s.started);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(s.instance, g_made[0].get());
    EXPECT_EQ(g_made[0]->m_nState, cTimeout);
    EXPECT_EQ(g_log.back().text, "T expired. Instance [1] started");
}

TEST_F(TimerBlocksTest, TriggerRepeatsAndPeriods)
{
    struct Case
    {
        const char* count;
        int expected;
    } cases[] = {{"3", 3}, {"0", 0}, {"-1", 10}};
    for (const Case& c : cases) {
        g_made.clear();
        m_null = CZuProcessState(m_defs, 0);
        m_defs.onProcesses[0] = Trigger("100", "50", c.count);
        std::vector<int64_t> fired;
        for (int64_t ms = 0; ms <= 700; ms += 10) {
            ZuBlockStep s = Step(ms);
            ZuTriggerBlock(m_engine, m_defs, m_null, cTrigger, -1, s);
            if (s.taken) fired.push_back(ms);
        }
        const int n = std::min<int>(c.expected, static_cast<int>(fired.size()));
        EXPECT_EQ(static_cast<int>(g_made.size()), c.count == std::string("-1") ? 13 : c.expected) << c.count;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(fired[i], 100 + 50 * i) << c.count;
    }
}

TEST_F(TimerBlocksTest, TriggerOfAnInstanceFiresOnceAndDisarms)
{
    ZuBlockStep s = Step(0);
    ZuTriggerBlock(m_engine, m_defs, m_one, cTrigger, -1, s);
    EXPECT_FALSE(s.taken);
    EXPECT_EQ(s.result, 4u);
    EXPECT_EQ(s.deadline, 100 * 1000);
    EXPECT_EQ(m_one.m_dwFlags & 0x1, 0x1u);
    s = Step(100);
    ZuTriggerBlock(m_engine, m_defs, m_one, cTrigger, -1, s);
    EXPECT_TRUE(s.taken);
    EXPECT_FALSE(s.started);
    EXPECT_EQ(m_one.m_values64[0], -1);
    EXPECT_EQ(m_one.m_onProcess1[0], -1);
    EXPECT_EQ(g_log.back().kind, 9u);
    EXPECT_EQ(g_log.back().text, "every 50 ms");
}

TEST_F(TimerBlocksTest, DelayTextAndFormulaErrors)
{
    ZuBlockStep s = Step(0);
    ZuTriggerBlock(m_engine, m_defs, m_one, cDelay, -1, s);
    s = Step(1000);
    ZuTriggerBlock(m_engine, m_defs, m_one, cDelay, -1, s);
    EXPECT_TRUE(s.taken);
    EXPECT_EQ(g_log.back().kind, 17u);
    EXPECT_EQ(g_log.back().text, "1000 ms expired");

    s = Step(0);
    try {
        ZuTriggerBlock(m_engine, m_defs, m_one, cBadTrigger, -1, s);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_EQ(e.GetPlainMessage(), CString("formula error: Unknown identifier: nosuch"));
    }
    EXPECT_EQ(g_log.back().kind, 9u);
    EXPECT_EQ(g_log.back().text, "bad");

    m_defs.onProcesses[0] = Trigger("-5", "50", "1");
    m_defs.onProcesses[0].m_nValue = 0;
    try {
        ZuTriggerBlock(m_engine, m_defs, m_two, cTrigger, -1, s);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetPlainMessage(), CString("invalid value -5 used for initial delay"));
    }
}

TEST_F(TimerBlocksTest, OperationListResumesAfterAProcedureCall)
{
    CZuEngine::CUDVarOps ops;
    ops.Add(Op(0, "n", "0"));
    ops.Add(Op(1, "n", "1"));
    ops.Add(Op(1, "n", "10"));
    CZuEngine::CUDVarOp call = Op(4, "proc", "");
    call.m_nValue3 = cStop;
    ops.Add(call);
    ops.Add(Op(1, "n", "100"));
    ZuBlockStep s = Step(0);
    ZuOperationsBlock(m_engine, m_defs, m_one, cOps, ops, -1, s);
    EXPECT_TRUE(s.taken);
    EXPECT_TRUE(s.jumped);
    EXPECT_EQ(N(), 11);
    EXPECT_EQ(m_one.m_nIndex, 3);
    EXPECT_EQ(m_one.m_nNext, cStop);
    // The procedure ended: the list goes on with its fifth operation.
    s = Step(0);
    ZuOperationsBlock(m_engine, m_defs, m_one, cOps, ops, 3, s);
    EXPECT_FALSE(s.jumped);
    EXPECT_EQ(N(), 111);
    EXPECT_EQ(m_one.m_nIndex, -1);
}

} // namespace
