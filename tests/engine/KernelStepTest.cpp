// The kernel's instance table, scheduler and instance step on hand-built compiled flowcharts:
// numbering, the default instance, decisions, state changes, procedures, plain and bulk mode,
// the statement executor and the bounded evaluation of timer values.
#include "CompiledBuilder.h"
#include "EngineTestStack.h"

#include "foundation/containers/MapHash.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Rand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace kerneltest;

namespace {

struct CSeen
{
    DWORD kind;
    std::string text;
};

class KernelStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuResetStepSeams();
        ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;
        m_kernel.SetProvider(enginetest::Stack().provider);
        m_kernel.SetCallbacks(
            [](void* data, const CZuEngine::CEvent& ev) {
                static_cast<KernelStepTest*>(data)->m_events.push_back(
                    CSeen{ev.m_nKind, ev.m_text.GetText().GetString()});
            },
            nullptr, nullptr, this);
        m_kernel.SetVerbosity(2);
        m_kernel.SetFlags(CZuEngine::flagNoCellPolls);
    }
    void TearDown() override { ZuResetStepSeams(); }

    DWORD Pass()
    {
        int64_t deadline = m_kernel.GetClock() + 1000;
        return m_kernel.ScheduleInstances(m_b.Model(), deadline, nullptr, nullptr, 0, 0);
    }
    std::vector<std::string> Texts(DWORD kind) const
    {
        std::vector<std::string> out;
        for (const CSeen& e : m_events)
            if (e.kind == kind) out.push_back(e.text);
        return out;
    }

    CZuKernel m_kernel;
    CCompiledBuilder m_b;
    std::vector<CSeen> m_events;
};

TEST_F(KernelStepTest, InstanceNumbersWrapToOneAfterTheLastOfTheirMillion)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    EXPECT_EQ(m_kernel.GetNullInstance()->m_nNumber, 0);
    EXPECT_EQ(m_kernel.CreateInstance(m_b.Model(), nullptr)->m_nNumber, 1);
    m_kernel.SetNumbering(999999);
    EXPECT_EQ(m_kernel.CreateInstance(m_b.Model(), nullptr)->m_nNumber, 999999);
    EXPECT_EQ(m_kernel.CreateInstance(m_b.Model(), nullptr)->m_nNumber, 1);
    // A nested run's block.
    m_kernel.SetNumbering(3000000);
    EXPECT_TRUE(m_kernel.CreateInstance(m_b.Model(), nullptr)->IsNullInstance());
    EXPECT_EQ(m_kernel.CreateInstance(m_b.Model(), nullptr)->m_nNumber, 3000001);
}

TEST_F(KernelStepTest, TheNullInstanceCreatesOneDefaultInstanceThatGoesOnInItsPlace)
{
    const uint16_t idle = m_b.State("Idle"), wait = m_b.State("Wait");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t pass = m_b.Cell(37, 0, "Hello");
    const uint16_t next = m_b.Cell(32, wait);
    const uint16_t waitCell = m_b.StateCell(wait);
    const uint16_t receive = m_b.Cell(17, 0, "rx");
    m_b.Link(start, {pass});
    m_b.Link(pass, {next});
    m_b.Link(next, {waitCell});
    m_b.Link(waitCell, {receive});
    m_kernel.PrepareRun(m_b.Model(), 0);

    const DWORD r = Pass();
    EXPECT_EQ(r & 1, 1u);
    ASSERT_EQ(m_kernel.GetInstanceCount(), 2);
    CZuInstance* inst = m_kernel.GetFirstInstance()->m_pNext;
    EXPECT_EQ(inst->m_nNumber, 1);
    EXPECT_EQ(inst->GetCell(), waitCell);
    EXPECT_EQ(inst->m_nStartState, wait);
    EXPECT_EQ(m_kernel.GetNullInstance()->GetCell(), 0xFFFF);
    EXPECT_EQ(Texts(16),
              std::vector<std::string>{
                  "Instance [1] started as default [Use Trigger and Receive Blocks to start more Instances]"});
    EXPECT_EQ(Texts(11), std::vector<std::string>{"Hello"});
    EXPECT_EQ(Texts(8), std::vector<std::string>{"Goto Wait"});

    // No second default instance; the waiting one stays.
    m_events.clear();
    EXPECT_EQ(Pass(), 4u); // waits for a PDU
    EXPECT_EQ(m_kernel.GetInstanceCount(), 2);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(KernelStepTest, StepEventsFollowTheVerbosity)
{
    const uint16_t idle = m_b.State("Idle");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t pass = m_b.Cell(37, 0, "Hello");
    const uint16_t pass2 = m_b.Cell(37, 0, "Again");
    m_b.Link(start, {pass});
    m_b.Link(pass, {pass2});
    struct CCase
    {
        int32_t verbosity;
        size_t events;
    };
    for (const CCase& c : {CCase{0, 0}, CCase{1, 3}, CCase{2, 3}, CCase{3, 0}, CCase{4, 0}, CCase{5, 3}, CCase{6, 0},
                           CCase{7, 0}, CCase{8, 0}, CCase{9, 3}, CCase{-1, 0}}) {
        m_kernel.ResetRun();
        m_events.clear();
        m_kernel.SetVerbosity(c.verbosity);
        m_kernel.PrepareRun(m_b.Model(), 0);
        Pass();
        EXPECT_EQ(m_events.size(), c.events) << "verbosity " << c.verbosity;
    }
}

TEST_F(KernelStepTest, DecisionsTakeTheNoPartUpToTheSplitIndexAndTheYesPartAfterIt)
{
    const uint16_t idle = m_b.State("Idle");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t decision = m_b.Cell(34, 0, "x > 1");
    const uint16_t no1 = m_b.Cell(5, 0, "not taken");
    const uint16_t no2 = m_b.Cell(37, 0, "no");
    const uint16_t yes = m_b.Cell(37, 0, "yes");
    m_b.Link(start, {decision});
    m_b.Link(decision, {no1, no2, yes});
    m_b.Split(decision, 1);
    CZuEngine::CUDVarOps ops;
    ops.Add(CZuEngine::CUDVarOp());
    int32_t answer = 0;
    ZuGetStepSeams().DecisionOps = [&](CZuSDL*, int32_t) { return &ops; };
    ZuGetStepSeams().ExecuteOperations = [&](CZuKernel&, CZuSDL*, const CZuEngine::CUDVarOp&,
                                             ZuStepSeams::CInstance* inst, int64_t, CZuFormatted*, int32_t*) {
        inst->m_dwFlags |= 0x10; // a flag the executor leaves
        inst->m_dwFlags ^= 0x8;  // the decision flag comes back as it was
        return answer;
    };
    // The first "no" successor is a Stop Timer block that is not taken.
    ZuGetStepSeams().StopTimerBlock = [](CZuKernel&, CZuSDL*, ZuStepSeams::CInstance*&, uint16_t, int64_t&, int64_t&,
                                         DWORD&, CString&) { return 0; };
    for (int32_t a : {0, 1}) {
        m_kernel.ResetRun();
        m_events.clear();
        answer = a;
        m_kernel.PrepareRun(m_b.Model(), 0);
        Pass();
        CZuInstance* inst = m_kernel.GetFirstInstance()->m_pNext;
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->GetCell(), a ? yes : no2);
        EXPECT_EQ((inst->m_dwFlags & 0x8) != 0, a == 1);
        EXPECT_NE(inst->m_dwFlags & 0x10, 0u);
        EXPECT_EQ(Texts(10), std::vector<std::string>{a ? "x > 1 (=> yes)" : "x > 1 (=> no)"});
    }
}

TEST_F(KernelStepTest, GoingToTheDefaultStateStopsAndDeletesTheInstance)
{
    const uint16_t idle = m_b.State("Idle");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t pass = m_b.Cell(37, 0, "once");
    const uint16_t back = m_b.Cell(32, idle);
    m_b.Link(start, {pass});
    m_b.Link(pass, {back});
    m_b.Link(back, {start});
    m_kernel.PrepareRun(m_b.Model(), 0);
    const DWORD r = Pass();
    EXPECT_EQ(r & 1, 1u);
    EXPECT_EQ(m_kernel.GetInstanceCount(), 1);
    EXPECT_EQ(Texts(8), std::vector<std::string>{"Goto Idle. Instance [1] stopped"});
    // The null instance cannot create a second default instance: the run can end.
    EXPECT_EQ(Pass(), 0u);

    // An instance that stops in a later pass of its own.
    m_events.clear();
    CZuInstance* inst = m_kernel.CreateInstance(m_b.Model(), nullptr);
    inst->SetCell(start);
    EXPECT_EQ(Pass() & 1, 1u);
    EXPECT_EQ(m_kernel.GetInstanceCount(), 1);
    EXPECT_EQ(Texts(8), std::vector<std::string>{"Goto Idle. Instance [2] stopped"});
}

TEST_F(KernelStepTest, AnAnyStateThatExcludesTheCurrentStateRaisesTheEngineError)
{
    const uint16_t idle = m_b.State("Idle"), a = m_b.State("A");
    const uint16_t any = m_b.State("*", true, {a});
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t toA = m_b.Cell(32, a);
    const uint16_t aCell = m_b.StateCell(a);
    const uint16_t toAny = m_b.Cell(32, any);
    m_b.Link(start, {toA});
    m_b.Link(toA, {aCell});
    m_b.Link(aCell, {toAny});
    m_kernel.PrepareRun(m_b.Model(), 0);
    Pass(); // the default instance reaches state A
    try {
        Pass();
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_STREQ(e.GetPlainMessage().GetString(),
                     "Instance [1] goes to \"Anystate\" which excludes its current state");
    }
}

TEST_F(KernelStepTest, ProcedureEndsReturnThroughTheCallStackOrStopTheInstance)
{
    const uint16_t idle = m_b.State("Idle");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t begin = m_b.Cell(40, 0, "Proc");
    const uint16_t end = m_b.Cell(41, 0);
    const uint16_t after = m_b.Cell(37, 0, "after return");
    m_b.Link(start, {begin});
    m_b.Link(begin, {end});
    // Without an active procedure.
    m_kernel.PrepareRun(m_b.Model(), 0);
    Pass();
    EXPECT_EQ(Texts(13), std::vector<std::string>{"Begin Proc"});
    EXPECT_EQ(Texts(14), std::vector<std::string>{"End <??"
                                                  "?>"});
    ASSERT_EQ(Texts(15).size(), 1u);
    EXPECT_NE(Texts(15)[0].find("Stop Procedure Block in non-Procedure part. Instance [1] stopped"), std::string::npos);
    EXPECT_EQ(m_kernel.GetInstanceCount(), 1);

    // With a frame: the pending jump takes the instance to the return cell.
    m_kernel.ResetRun();
    m_events.clear();
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuInstance* inst = m_kernel.CreateInstance(m_b.Model(), nullptr);
    inst->SetCell(begin);
    inst->m_callStack.push_back(CZuInstance::CFrame{after, 7});
    inst->m_nameStack.push_back("Proc");
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    Pass();
    EXPECT_EQ(Texts(14), std::vector<std::string>{"End Proc"});
    EXPECT_EQ(inst->GetCell(), after);
    EXPECT_EQ(inst->m_nIndex, 7);
    EXPECT_FALSE(inst->HasPendingJump());
}

// A flowchart whose instances wait at a timer cell with one key set.
class BulkModeTest : public KernelStepTest
{
protected:
    void Build()
    {
        const uint16_t idle = m_b.State("Idle"), wait = m_b.State("Wait");
        m_b.StateCell(idle);
        m_waitCell = m_b.StateCell(wait);
        m_b.Flags(m_waitCell, 1 | 2, {0});
        m_b.defs.decodeParms1.Add(CZuSDLMsgDecodeParmsAndFilters());
        ZuGetStepSeams().ComputeInstanceKey = [](CZuKernel&, CZuSDL*, const CZuSDLMsgDecodeParmsAndFilters&,
                                                 CZuPDUNode*, ZuStepSeams::CInstance* inst, uint32_t& key) {
            key = static_cast<uint32_t>(inst->m_nNumber * 7);
            return 1;
        };
        m_kernel.PrepareRun(m_b.Model(), 0);
    }
    void Add(int n)
    {
        for (int i = 0; i < n; ++i)
            m_kernel.CreateInstance(m_b.Model(), nullptr)->SetCell(m_waitCell);
    }
    uint16_t m_waitCell = 0;
};

TEST_F(BulkModeTest, BulkModeStartsAtTenInstancesUnlessForbidden)
{
    Build();
    Add(8); // 9 with the null instance
    Pass();
    EXPECT_EQ(m_kernel.GetHashSize(), 0u);
    Add(1);
    EXPECT_EQ(Pass() & 4, 4u);
    EXPECT_EQ(m_kernel.GetHashSize(), ZuGetHashTableSize(2000));
    EXPECT_EQ(m_kernel.GetEntryCount(), 9u);
    // Each instance is in the bucket of its key, on the timer and key-less lists.
    for (CZuInstance* i = m_kernel.GetFirstInstance(); i; i = i->m_pNext) {
        if (i->IsNullInstance()) continue;
        const auto& bucket = m_kernel.GetBucket(0, static_cast<uint32_t>(i->m_nNumber * 7) % m_kernel.GetHashSize());
        EXPECT_NE(std::find(bucket.begin(), bucket.end(), i), bucket.end());
        EXPECT_TRUE(i->m_bInKeylessList);
    }
    // Instances that did not move go into the timer queue.
    EXPECT_EQ(m_kernel.GetInstanceQueue().GetCount(), 9);
    EXPECT_EQ(m_kernel.GetFirstTimerInstance(), nullptr);

    m_kernel.ResetRun();
    m_kernel.SetFlags(m_kernel.GetFlags() | CZuEngine::flagBulkMode);
    m_kernel.PrepareRun(m_b.Model(), 0);
    Add(50);
    Pass();
    EXPECT_EQ(m_kernel.GetHashSize(), 0u);
}

TEST_F(BulkModeTest, TheHashTablesGrowWithHeadRoomAndDeletionLeavesEveryTable)
{
    Build();
    Add(20);
    Pass();
    EXPECT_EQ(m_kernel.GetHashSize(), ZuGetHashTableSize(2000));
    Add(2480); // 2501 instances: ((2501 * 6 / 5) / 1000 + 1) * 1000 = 4000
    Pass();
    EXPECT_EQ(m_kernel.GetHashSize(), ZuGetHashTableSize(4000));
    EXPECT_EQ(m_kernel.GetEntryCount(), 2500u);
    EXPECT_EQ(m_kernel.GetInstanceQueue().GetCount(), 2500);
    EXPECT_TRUE(m_kernel.GetInstanceQueue().CheckLinks());
    // Deleting one instance takes it out of its bucket, the queue and the key-less list.
    CZuInstance* victim = m_kernel.GetFirstInstance()->m_pNext->m_pNext;
    const uint32_t bucket = static_cast<uint32_t>(victim->m_nNumber * 7) % m_kernel.GetHashSize();
    m_kernel.DeleteInstance(m_b.Model(), victim);
    EXPECT_EQ(m_kernel.GetEntryCount(), 2499u);
    EXPECT_EQ(m_kernel.GetInstanceQueue().GetCount(), 2499);
    for (CZuInstance* i : m_kernel.GetBucket(0, bucket))
        EXPECT_NE(i, victim);
    int keyless = 0;
    for (CZuInstance* i = m_kernel.GetFirstKeylessInstance(); i; i = i->m_pKeylessNext)
        ++keyless;
    EXPECT_EQ(keyless, 2499);
    // The hash size never shrinks.
    Pass();
    EXPECT_EQ(m_kernel.GetHashSize(), ZuGetHashTableSize(4000));
}

TEST_F(KernelStepTest, StatementsLogTheirTextAtNarrativeLevelsAndOnFailure)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuInstance* inst = m_kernel.CreateInstance(m_b.Model(), nullptr);
    bool fail = false;
    ZuGetStepSeams().OperationText = [](const CZuEngine::CUDVarOp& op) { return CString("x := ") + op.m_strY; };
    ZuGetStepSeams().ExecuteOperations = [&](CZuKernel&, CZuSDL*, const CZuEngine::CUDVarOp&, ZuStepSeams::CInstance*,
                                             int64_t, CZuFormatted* text, int32_t*) {
        if (text) text->GetText() += " = 5";
        if (fail) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("boom"));
        return 5;
    };
    CZuEngine::CUDVarOp op;
    op.m_strY = "5";
    struct CCase
    {
        int32_t verbosity;
        BYTE options;
        int32_t kind;
        bool fail;
        const char* text; // null: no event
    };
    for (const CCase& c :
         {CCase{2, 0, 0, false, "x := 5 = 5"}, CCase{0, 0, 0, false, nullptr}, CCase{3, 0, 0, false, nullptr},
          CCase{9, 0, 0, false, "x := 5 = 5"}, CCase{2, 1, 0, false, nullptr}, CCase{2, 0, 3, false, nullptr},
          CCase{0, 0, 0, true, "x := 5"}, CCase{2, 0, 0, true, "x := 5 = 5"}}) {
        m_events.clear();
        fail = c.fail;
        op.m_bOptions = c.options;
        op.m_nKind = c.kind;
        try {
            EXPECT_EQ(m_kernel.ExecuteStatement(m_b.Model(), op, inst, 0, c.verbosity, nullptr), 5);
            EXPECT_FALSE(c.fail);
        } catch (const CExceptionEx& e) {
            EXPECT_TRUE(c.fail);
            EXPECT_STREQ(e.GetPlainMessage().GetString(), "boom");
        }
        if (!c.text) {
            EXPECT_TRUE(Texts(12).empty()) << c.verbosity;
        } else {
            EXPECT_EQ(Texts(12), std::vector<std::string>{c.text}) << c.verbosity;
        }
    }
}

TEST(KernelBoundedIntTest, ConversionKeepsItsToleranceAndClamps)
{
    struct CCase
    {
        double x;
        int32_t expected;
    };
    for (const CCase& c :
         {CCase{2.9999999995, 3}, CCase{-0.5, -1}, CCase{-1e-12, 0}, CCase{-0.0000000005, 0}, CCase{2500.0, 2500},
          CCase{5e9, INT32_MAX}, CCase{-5e9, INT32_MIN}, CCase{-1.0, -1}, CCase{7.25, 7}})
        EXPECT_EQ(CZuKernel::BoundedIntOf(c.x), c.expected) << c.x;
}

TEST_F(KernelStepTest, StartRefusesFlowchartsThatCannotRun)
{
    m_b.State("Idle");
    CZuFormatted errors;
    m_b.defs.bCompiledPresent = 0;
    EXPECT_EQ(m_kernel.StartStateMachines(m_b.Model(), "x.qdl", CArrayEx<CString>(), 0, errors), 0);
    ASSERT_EQ(errors.GetSubItemCount(), 1);
    EXPECT_STREQ(errors.GetSubItem(0).GetText().GetString(),
                 "No consistent state machines available. 'Run' -> 'Verify' the file using Marlowin GUI.");
    m_b.defs.bCompiledPresent = 1;
    m_b.defs.nInitialState = 0xFFFF;
    CZuFormatted errors2;
    EXPECT_EQ(m_kernel.StartStateMachines(m_b.Model(), "x.qdl", CArrayEx<CString>(), 0, errors2), 0);
    ASSERT_EQ(errors2.GetSubItemCount(), 1);
    EXPECT_STREQ(errors2.GetSubItem(0).GetText().GetString(), "Default state is invalid or not defined");
}

// Formulas of the next test: "n:<number>", "s:<text>", "e" (empty) or anything else (fails).
class CFixedFormula : public CFormula::CCompiled
{
public:
    explicit CFixedFormula(std::string text) : m_text(std::move(text)) {}
    std::unique_ptr<CCompiled> Clone() const override { return std::make_unique<CFixedFormula>(*this); }
    CFormula::Value Evaluate(CFormula::CResolver, void*) const override
    {
        CFormula::Value v;
        if (m_text.rfind("n:", 0) == 0) {
            const double d = std::stod(m_text.substr(2));
            v.SetNumber(static_cast<int64_t>(std::floor(d)));
            v.fraction = d - std::floor(d);
        } else if (m_text.rfind("s:", 0) == 0) {
            v.SetString(m_text.substr(2).c_str());
        } else if (m_text != "e") {
            throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("bad operand"));
        }
        return v;
    }

private:
    std::string m_text;
};

TEST_F(KernelStepTest, TimerValuesAreScaledClampedAndCheckedAgainstTheirRange)
{
    const CFormula::CFactory old = CFormula::GetFactory();
    CFormula::SetFactory([](const char* text, CString*) -> std::unique_ptr<CFormula::CCompiled> {
        return std::make_unique<CFixedFormula>(text);
    });
    m_b.State("Idle");
    const uint16_t cell = m_b.Cell(21, 0, "every period");
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuInstance* inst = m_kernel.CreateInstance(m_b.Model(), nullptr);
    struct CCase
    {
        const char* formula;
        const char* quantity;
        int32_t minimum;
        int32_t scale;
        int64_t expected; // or the error text below
        const char* error;
    };
    for (const CCase& c :
         {CCase{"n:2.5", "period", 0, 1000, 2500, nullptr}, CCase{"n:5000000", "period", 0, 1000, INT32_MAX, nullptr},
          CCase{"n:-1", "repeat count", -1, 1, -1, nullptr}, CCase{"n:2.9999999995", "initial delay", 0, 1, 3, nullptr},
          CCase{"n:-1", "initial delay", 0, 1, 0, "invalid value -1 used for initial delay"},
          CCase{"e", "period", 0, 1000, 0, "invalid value #formula error used for period"},
          CCase{"s:soon", "period", 0, 1000, 0, "invalid value soon used for period"},
          CCase{"x", "period", 0, 1000, 0, "error calculating period: bad operand"}}) {
        m_events.clear();
        CFormula f;
        ASSERT_TRUE(f.Parse(c.formula, nullptr));
        try {
            EXPECT_EQ(m_kernel.EvalBoundedInt(m_b.Model(), inst, cell, f, c.quantity, c.minimum, INT32_MAX, c.scale),
                      c.expected)
                << c.formula;
            EXPECT_EQ(c.error, nullptr) << c.formula;
            EXPECT_TRUE(m_kernel.GetPosition().IsNull());
        } catch (const CExceptionEx& e) {
            ASSERT_NE(c.error, nullptr) << c.formula;
            EXPECT_EQ(e.GetCode(), 62023);
            EXPECT_STREQ(e.GetPlainMessage().GetString(), c.error);
            // The warning shows the block, and the position points at it.
            EXPECT_EQ(Texts(9), std::vector<std::string>{"every period"});
            EXPECT_EQ(m_kernel.GetPosition().coords, m_b.defs.cells[cell].coords);
        }
    }
    CFormula::SetFactory(old);
}

TEST_F(KernelStepTest, EveryStartSeedsThePseudoRandomSequenceWithOne)
{
    const uint16_t idle = m_b.State("Idle");
    const uint16_t start = m_b.StateCell(idle);
    const uint16_t pass = m_b.Cell(37, 0, "once");
    const uint16_t back = m_b.Cell(32, idle);
    m_b.Link(start, {pass});
    m_b.Link(pass, {back});
    std::vector<int> draws[2];
    for (auto& d : draws) {
        m_kernel.ResetRun();
        ZuSRand(99);
        m_kernel.StartClock(CZuEngine::Tick(), 0);
        CZuFormatted errors;
        EXPECT_EQ(m_kernel.StartStateMachines(m_b.Model(), "x.qdl", CArrayEx<CString>(), 0, errors), 1);
        EXPECT_EQ(m_kernel.GetRunningModel(), nullptr);
        for (int i = 0; i < 3; ++i)
            d.push_back(ZuRand());
    }
    EXPECT_EQ(draws[0], draws[1]);
    ZuSRand(1);
    EXPECT_EQ(draws[0], (std::vector<int>{ZuRand(), ZuRand(), ZuRand()}));
    EXPECT_EQ(Texts(11).size(), 2u); // the default instance ran in both runs
}

} // namespace
