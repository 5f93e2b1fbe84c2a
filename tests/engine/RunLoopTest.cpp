// The run entry, the run loop and the engine poll, with fake passes (a test engine whose
// scheduler, analysis and receive are scripted) and fake transceivers on a provider of their own.
#include "EngineTestStack.h"
#include "EngineVarsFixture.h"
#include "engine/automation/UDVarVals.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/run/EngineServices.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/provider/DecodePass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// A tick counter that the tests move by hand.
DWORD g_fakeTick = 0;
DWORD FakeTick()
{
    return g_fakeTick;
}
class CFakeTicks
{
public:
    explicit CFakeTicks(DWORD start)
    {
        g_fakeTick = start;
        CZuEngine::SetTickSource(&FakeTick);
    }
    ~CFakeTicks() { CZuEngine::SetTickSource(nullptr); }
};

// A transceiver that logs its calls and answers as told.
class CScriptedTransceiver : public CZuPCO::CTransceiver
{
public:
    CScriptedTransceiver(const char* name, std::vector<std::string>* log)
        : CTransceiver(CZuIdentified(name)), m_log(log)
    {
    }
    int32_t On(CStateMap&, CStateMap*, DWORD mode, CZuInterrupter*) override
    {
        lastMode = mode;
        m_log->push_back(std::string("on ") + GetIdText());
        return onResult;
    }
    int32_t Off(CStateMap&, CString* messages) override
    {
        m_log->push_back(std::string("off ") + GetIdText());
        if (!offResult && messages) *messages += CString(GetIdText()) + " would not stop";
        return offResult;
    }
    int32_t Drain(CStateMap&, int32_t, CString* messages) override
    {
        ++drains;
        if (!drainResult && messages) *messages += CString(GetIdText()) + " lost its link";
        return drainResult;
    }
    CZuPCO* GetDataIface() const override { return iface; }

    int32_t onResult = 1;
    int32_t offResult = 1;
    int32_t drainResult = 1;
    int32_t drains = 0;
    DWORD lastMode = 0;
    CZuPCO* iface = nullptr;

private:
    std::vector<std::string>* m_log;
};

class CFakeProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

// A provider with one bottom PCO and three scripted transceivers A, B, C.
struct CFakeStack
{
    CFakeStack()
    {
        // The Settings type binds to the first provider of the process: let that be the real one.
        CZuEngine first;
        first.SetProvider(enginetest::Stack().provider);
        CArrayEx<CZuPCO::CTransceiver*> list;
        for (const char* name : {"A", "B", "C"}) {
            auto* t = new CScriptedTransceiver(name, &log);
            fakes.push_back(t);
            list.Add(t);
        }
        pco = provider.GetRegistry().AddPCO(
            "IP", CZuIdentified("Fake bottom"), CZuPCO::flagBottom, CZuEventCodeRange(ZU_RANGE_CLOSED, 950, 950),
            CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), list, CArrayEx<CZuPCO::CEventSet*>(),
            CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        CZuPCO::AddUnique(pco->GetPCOsWithTransceivers(), pco);
    }
    void Reset()
    {
        log.clear();
        for (auto* t : fakes) {
            t->onResult = t->offResult = t->drainResult = 1;
            t->drains = 0;
            t->iface = nullptr;
        }
    }
    CFakeProvider provider;
    CZuPCO* pco = nullptr;
    std::vector<CScriptedTransceiver*> fakes;
    std::vector<std::string> log;
};
CFakeStack& Fakes()
{
    static CFakeStack* s = new CFakeStack;
    return *s;
}

// An engine whose passes are scripted.
class CTestEngine : public CZuEngine
{
public:
    std::function<DWORD(CTestEngine&, int64_t&)> schedule;
    std::function<DWORD(CTestEngine&, int32_t)> analyse;
    std::function<CZuDV*(CTestEngine&, BOOL*)> receive;
    std::function<int32_t(CTestEngine&, CZuFormatted&)> start;
    int32_t passes = 0;
    int32_t starts = 0;
    std::vector<int32_t> analysisLevels;

    int32_t StartStateMachines(CZuSDL*, const CString&, const CArrayEx<CString>&, int32_t,
                               CZuFormatted& errors) override
    {
        ++starts;
        return start ? start(*this, errors) : 1;
    }
    DWORD ScheduleInstances(int64_t& deadline) override
    {
        ++passes;
        return schedule ? schedule(*this, deadline) : 0;
    }
    DWORD AnalysePDU(CZuDV*, CZuPCO*, int64_t, DWORD, DWORD, int32_t verbosity) override
    {
        analysisLevels.push_back(verbosity);
        return analyse ? analyse(*this, verbosity) : 0;
    }
    CZuDV* ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>&, const CArrayEx<CZuPCO*>&, CZuFormatted&, CZuPCO** pco,
                      DWORD* a, DWORD* b, BOOL* activity, BOOL* owned) override
    {
        *pco = nullptr;
        *a = *b = 0;
        *activity = FALSE;
        *owned = TRUE;
        return receive ? receive(*this, activity) : nullptr;
    }
    int32_t Run(const CArrayEx<CZuPCO*>& bottom = CArrayEx<CZuPCO*>(), const CArrayEx<int>& waits = CArrayEx<int>())
    {
        return RunFlowchart(nullptr, CArrayEx<CZuPCO::CTransceiver*>(), bottom, waits);
    }
};

struct CRecorder
{
    std::vector<CZuEngine::CEvent> events;
    std::vector<DWORD> polls;
    std::function<int32_t(DWORD)> answer;
    static void Event(void* data, const CZuEngine::CEvent& ev) { static_cast<CRecorder*>(data)->events.push_back(ev); }
    static int32_t Poll(void* data, int32_t code, const CZuScriptPos*)
    {
        auto* self = static_cast<CRecorder*>(data);
        self->polls.push_back(static_cast<DWORD>(code));
        return self->answer ? self->answer(static_cast<DWORD>(code)) : 0;
    }
};

int64_t SettingInt(CZuEngine& engine, const char* member, const char* name)
{
    const CZuDV* v = ZuSettingsMember(ZuSettingsMember(engine.GetSettings(), member), name);
    if (const CZuDVInteger* n = ZuAsIntegerDV(v)) return n->GetVal();
    if (const CZuDVBoolean* b = ZuAsBooleanDV(v)) return b->GetVal();
    return -99;
}

class RunEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fakes().Reset();
        m_engine.SetProvider(&Fakes().provider);
    }
    CZuEngine::CExecuteArgs Args()
    {
        CZuEngine::CExecuteArgs a;
        a.event = &CRecorder::Event;
        a.poll = &CRecorder::Poll;
        a.context = &m_rec;
        return a;
    }
    CTestEngine m_engine;
    CRecorder m_rec;
};

// What a native routine saw of its run.
struct CSeenByNative
{
    int32_t arguments = -1;
    CString first;
    int64_t verbosity = -99, timestamps = -99, sendCheck = -99, receiveCheck = -99;
    CZuEngine* current = nullptr;
    int64_t clock = -1;
};
CSeenByNative g_seen;

void Inspect(CZuEngine* engine)
{
    g_seen = CSeenByNative();
    g_seen.current = CZuEngine::GetCurrent();
    g_seen.clock = engine->GetClock();
    if (const CZuDVArray* list = ZuAsArrayDV(ZuSettingsMember(engine->GetSettings(), "Arguments"))) {
        g_seen.arguments = list->GetSize();
        if (const CZuDVAny* any = ZuAsAnyDV(list->GetElement(0)))
            if (const CZuDVCharStr* s = dynamic_cast<const CZuDVCharStr*>(any->GetContained()))
                g_seen.first = s->GetText();
    }
    g_seen.verbosity = SettingInt(*engine, "Logging", "Verbosity");
    g_seen.timestamps = SettingInt(*engine, "Logging", "Timestamps");
    g_seen.sendCheck = SettingInt(*engine, "SendSide", "Check constraints");
    g_seen.receiveCheck = SettingInt(*engine, "ReceiveSide", "Check constraints");
    // The script changes them; the next run starts from the caller's values again.
    engine->SetVerbosity(8);
}

TEST_F(RunEntryTest, ArgumentsAndSettingsAreWrittenAtEveryRun)
{
    CZuEngine::CExecuteArgs a = Args();
    a.native = &Inspect;
    a.verbosity = 5;
    a.timestamps = TRUE;
    a.checkConstraints = FALSE;
    EXPECT_EQ(m_engine.Execute(a), 1);
    EXPECT_EQ(g_seen.arguments, 1);
    EXPECT_STREQ(g_seen.first.GetString(), "");
    EXPECT_EQ(g_seen.verbosity, 5);
    EXPECT_EQ(g_seen.timestamps, 1);
    EXPECT_EQ(g_seen.sendCheck, 0);
    EXPECT_EQ(g_seen.receiveCheck, 0);
    EXPECT_EQ(g_seen.current, &m_engine);
    EXPECT_EQ(CZuEngine::GetCurrent(), nullptr);

    a.arguments.Add("one");
    a.arguments.Add("two");
    a.arguments.Add("three");
    a.verbosity = 2;
    a.checkConstraints = TRUE;
    EXPECT_EQ(m_engine.Execute(a), 1);
    EXPECT_EQ(g_seen.arguments, 3);
    EXPECT_STREQ(g_seen.first.GetString(), "one");
    EXPECT_EQ(g_seen.verbosity, 2);
    EXPECT_EQ(g_seen.sendCheck, 1);
    EXPECT_EQ(g_seen.receiveCheck, 1);
    // The native routine ran instead of the flowchart although the program kind is 0.
    EXPECT_EQ(m_engine.starts, 0);
}

TEST_F(RunEntryTest, TransceiversGoOnAndOffInOrderFailedOnesLast)
{
    Fakes().fakes[1]->onResult = 0; // B fails to start
    EXPECT_EQ(m_engine.Execute(Args()), 1);
    EXPECT_EQ(m_engine.starts, 1);
    const std::vector<std::string> expected = {"on A", "on B", "on C", "off A", "off C", "off B"};
    EXPECT_EQ(Fakes().log, expected);
    EXPECT_EQ(Fakes().fakes[0]->lastMode, 1u);
}

TEST_F(RunEntryTest, FlagNoTrafficFiltersLeavesTheTransceiversAlone)
{
    m_engine.SetFlags(CZuEngine::flagNoTrafficFilters);
    EXPECT_EQ(m_engine.Execute(Args()), 1);
    EXPECT_TRUE(Fakes().log.empty());
}

TEST_F(RunEntryTest, AFailingOffTurnsASuccessfulRunIntoAFailure)
{
    Fakes().fakes[2]->offResult = 0;
    EXPECT_EQ(m_engine.Execute(Args()), 0);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_EQ(m_rec.events[0].m_nKind, 15u);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().GetString(), "Error: C would not stop");
    EXPECT_EQ(Fakes().log.back(), "off C");
}

TEST_F(RunEntryTest, ModeWordFollowsTheFlags)
{
    m_engine.SetFlags(CZuEngine::flagModeBit0Off1 | CZuEngine::flagOwnContext | CZuEngine::flagOwnContextMode);
    EXPECT_EQ(m_engine.Execute(Args()), 1);
    EXPECT_EQ(Fakes().fakes[0]->lastMode, 2u);
}

TEST_F(RunEntryTest, CallerClockIsKeptWithFlag0x800)
{
    CZuEngine::CExecuteArgs a = Args();
    a.native = &Inspect;
    a.clock = 777000;
    a.startTick = 5;
    m_engine.SetFlags(CZuEngine::flagCallerClock | CZuEngine::flagNoTrafficFilters);
    EXPECT_EQ(m_engine.Execute(a), 1);
    EXPECT_EQ(g_seen.clock, 777000);
    m_engine.SetFlags(CZuEngine::flagNoTrafficFilters);
    EXPECT_EQ(m_engine.Execute(a), 1);
    EXPECT_EQ(g_seen.clock, 0);
}

// A top-level run starts a decode pass (what decoders kept of an earlier run's traffic goes); a
// run inside a caller's brackets is part of the caller's pass.
int g_passStarts = 0;
void CountPassStart()
{
    ++g_passStarts;
}

TEST_F(RunEntryTest, ATopLevelRunStartsADecodePass)
{
    ZuAddDecodePassStartHandler(&CountPassStart);
    g_passStarts = 0;
    EXPECT_EQ(m_engine.Execute(Args()), 1);
    EXPECT_EQ(g_passStarts, 1);
    m_engine.SetFlags(CZuEngine::flagNoRunBrackets | CZuEngine::flagNoTrafficFilters);
    EXPECT_EQ(m_engine.Execute(Args()), 1);
    EXPECT_EQ(g_passStarts, 1);
}

TEST_F(RunEntryTest, AFailedStartIsOneErrorEventAtThePosition)
{
    m_engine.start = [](CTestEngine& e, CZuFormatted& errors) {
        e.GetPosition() = CZuScriptPos(CZuSDLCellCoords(0, 2, 4), 3);
        errors.SetText("Invalid default state");
        return 0;
    };
    EXPECT_EQ(m_engine.Execute(Args()), 0);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().GetString(), "Error: Invalid default state");
    EXPECT_EQ(m_rec.events[0].m_pos.coords, CZuSDLCellCoords(0, 2, 4));
    EXPECT_EQ(m_rec.events[0].m_bHasPos, 1);
    EXPECT_STREQ(m_engine.GetLastRunError().GetString(), "Invalid default state");
}

void FailNatively(CZuEngine*)
{
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, "no such file");
}
void StopThenFail(CZuEngine* engine)
{
    engine->RequestStop(false);
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, "late");
}

TEST_F(RunEntryTest, NativeFailuresAreLoggedUnlessTheRunIsStopping)
{
    CZuEngine::CExecuteArgs a = Args();
    a.native = &FailNatively;
    EXPECT_EQ(m_engine.Execute(a), 0);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().GetString(), "Error: no such file");
    EXPECT_EQ(m_rec.events[0].m_bHasPos, 0);

    CZuFormatted text("untouched");
    EXPECT_NE(CZuEngine::CallNative(&m_engine, &StopThenFail, text), 0);
    EXPECT_STREQ(text.GetText().GetString(), "untouched");
}

int64_t g_seenCounter = -1;

void ReadCounter(CZuEngine* engine)
{
    const CZuDVInteger* v = ZuAsIntegerDV(engine->GetRunValues().GetValueByName("counter"));
    g_seenCounter = v ? v->GetVal() : -1;
}

TEST_F(RunEntryTest, EachRunSeesItsOwnVariablesValues)
{
    // The values of a run's variables are made from that run's list, never kept from the last run.
    for (int64_t initial : {1, 2}) {
        CZuEngine::CUDVars vars;
        vars.Add(enginetest::MakeVar("counter", CZuDTDInteger::Default(), enginetest::IntVal(initial)));
        CZuEngine::CExecuteArgs a = Args();
        a.native = &ReadCounter;
        a.initialVars = &vars;
        g_seenCounter = -1;
        EXPECT_EQ(m_engine.Execute(a), 1);
        EXPECT_EQ(g_seenCounter, initial);
    }
}

TEST_F(RunEntryTest, NestedRunsRestoreTheOuterCurrentEngine)
{
    static CZuEngine* inner = nullptr;
    static CZuEngine* afterInner = nullptr;
    CZuEngine::CExecuteArgs a = Args();
    a.native = [](CZuEngine* outer) {
        CTestEngine nested;
        nested.SetFlags(CZuEngine::flagCallerClock | CZuEngine::flagNoTrafficFilters);
        CZuEngine::CExecuteArgs n;
        n.native = [](CZuEngine*) { inner = CZuEngine::GetCurrent(); };
        nested.Execute(n);
        afterInner = CZuEngine::GetCurrent();
        EXPECT_EQ(afterInner, outer);
        EXPECT_NE(inner, outer);
    };
    EXPECT_EQ(m_engine.Execute(a), 1);
    EXPECT_EQ(afterInner, &m_engine);
    EXPECT_EQ(CZuEngine::GetCurrent(), nullptr);
}

// The run loop.

class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.SetProvider(enginetest::Stack().provider);
        m_engine.SetCallbacks(&CRecorder::Event, &CRecorder::Poll, nullptr, &m_rec);
        m_engine.StartClock(CZuEngine::Tick(), 0);
    }
    CTestEngine m_engine;
    CRecorder m_rec;
};

TEST_F(RunLoopTest, EndsOnTheFirstIdlePassWhenNothingWaits)
{
    m_engine.schedule = [](CTestEngine& e, int64_t&) { return e.passes == 1 ? 1u : 0u; };
    EXPECT_EQ(m_engine.Run(), 1);
    EXPECT_EQ(m_engine.passes, 2);
    EXPECT_TRUE(m_rec.polls.empty() || m_rec.polls.back() == 0xE2);
}

TEST_F(RunLoopTest, VirtualTimeJumpsToTheTimerWithoutWaiting)
{
    m_engine.SetFlags(CZuEngine::flagVirtualTime);
    const int64_t due = 10000000;
    m_engine.schedule = [due](CTestEngine& e, int64_t& deadline) -> DWORD {
        if (e.GetClock() >= due) return 0;
        deadline = std::min(deadline, due);
        return 4;
    };
    const auto start = std::chrono::steady_clock::now();
    m_engine.Run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_engine.GetClock(), due);
}

TEST_F(RunLoopTest, LongPassMovesAThousandSecondsPerIdlePass)
{
    m_engine.SetFlags(CZuEngine::flagVirtualTime | CZuEngine::flagLongPass);
    const int64_t due = 2000LL * 1000000;
    std::vector<int64_t> clocks;
    m_engine.schedule = [&clocks, due](CTestEngine& e, int64_t& deadline) -> DWORD {
        clocks.push_back(e.GetClock());
        if (e.GetClock() >= due) return 0;
        deadline = std::min(deadline, due);
        return 4;
    };
    m_engine.Run();
    const std::vector<int64_t> expected = {0, 1000LL * 1000000, due};
    EXPECT_EQ(clocks, expected);
}

TEST_F(RunLoopTest, AStopAnswerOfTheIdlePollEndsTheRun)
{
    m_rec.answer = [](DWORD code) { return code == 0xF2 ? 2 : 0; };
    m_engine.schedule = [](CTestEngine&, int64_t&) -> DWORD { return 4; };
    m_engine.Run();
    EXPECT_EQ(m_engine.passes, 1);
    EXPECT_TRUE(m_engine.IsStopRequested());
    ASSERT_FALSE(m_rec.polls.empty());
    EXPECT_EQ(m_rec.polls.back(), 0xF2u);
}

TEST_F(RunLoopTest, Verbosity7ReanalysesADeclinedPacketAtLevel5)
{
    m_engine.SetVerbosity(7);
    int32_t left = 1;
    m_engine.receive = [&left](CTestEngine&, BOOL*) -> CZuDV* {
        return left-- > 0 ? new CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1) : nullptr;
    };
    m_engine.analyse = [](CTestEngine&, int32_t) -> DWORD { return 2; };
    CArrayEx<CZuPCO*> bottom;
    bottom.Add(enginetest::Stack().control);
    m_engine.Run(bottom);
    const std::vector<int32_t> expected = {7, 5};
    EXPECT_EQ(m_engine.analysisLevels, expected);
    EXPECT_EQ(m_engine.GetVerbosity(), 7);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_EQ(m_rec.events[0].m_nKind, 2u);
    EXPECT_EQ(m_rec.events[0].m_nValue1, 2);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().Left(28).GetString(), "unexpected packet received: ");
}

TEST_F(RunLoopTest, DeclinedPacketsNameTheirTypeOrTheRecordedFailure)
{
    m_engine.SetVerbosity(2);
    int32_t left = 2;
    m_engine.receive = [&left](CTestEngine&, BOOL*) -> CZuDV* {
        return left-- > 0 ? new CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1) : nullptr;
    };
    m_engine.schedule = [&left](CTestEngine&, int64_t&) -> DWORD { return left > 0 ? 4 : 0; };
    m_engine.analyse = [](CTestEngine& e, int32_t) -> DWORD {
        // The decoding of the datum: a control datum carrying one Hello.
        auto tree = std::make_unique<CZuObjectPDUTree>();
        tree->SetValue(enginetest::Stack().ping->CreateDV(0, nullptr, -1).release());
        tree->InsertChild(new CZuPDUNode(enginetest::Stack().hello->CreateDV(0, nullptr, -1).release()));
        e.GetDecodeCache().pduTree = std::move(tree);
        if (e.passes == 2) {
            e.GetUnexpectedMemory().result = 4;
            e.GetUnexpectedMemory().log.SetText("bad length");
        }
        return 2;
    };
    CArrayEx<CZuPCO*> bottom;
    bottom.Add(enginetest::Stack().control);
    m_engine.Run(bottom);
    ASSERT_EQ(m_rec.events.size(), 2u);
    EXPECT_STREQ(m_rec.events[0].m_text.GetText().GetString(), "unexpected packet received: Demo.Hello");
    EXPECT_NE(m_rec.events[0].m_nValue4, 0);
    EXPECT_STREQ(m_rec.events[1].m_text.GetText().GetString(), "error during reception, bad length");
    EXPECT_EQ(m_rec.events[1].m_nValue1, 4);
}

TEST_F(RunLoopTest, AReanalysisThatThrowsStillPutsTheVerbosityBack)
{
    m_engine.SetVerbosity(7);
    m_engine.receive = [](CTestEngine&, BOOL*) -> CZuDV* {
        return new CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1);
    };
    m_engine.analyse = [](CTestEngine&, int32_t level) -> DWORD {
        if (level == 5) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, "broken");
        return 2;
    };
    CArrayEx<CZuPCO*> bottom;
    bottom.Add(enginetest::Stack().control);
    EXPECT_THROW(m_engine.Run(bottom), CZuExceptionDV);
    EXPECT_EQ(m_engine.GetVerbosity(), 7);
}

TEST_F(RunLoopTest, InRealTimeABurstGivesTheSchedulerATurnBetweenPackets)
{
    // The engine clock is not ahead of real time, so each pass takes one packet.
    int32_t left = 3;
    std::vector<std::string> order;
    m_engine.receive = [&](CTestEngine&, BOOL*) -> CZuDV* {
        if (left <= 0) return nullptr;
        --left;
        order.push_back("rx");
        return new CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1);
    };
    m_engine.analyse = [](CTestEngine&, int32_t) -> DWORD { return 1; };
    m_engine.schedule = [&](CTestEngine&, int64_t&) -> DWORD {
        order.push_back("pass");
        return 0;
    };
    CArrayEx<CZuPCO*> bottom;
    bottom.Add(enginetest::Stack().control);
    m_engine.Run(bottom);
    const std::vector<std::string> expected = {"pass", "rx", "pass", "rx", "pass", "rx", "pass"};
    EXPECT_EQ(order, expected);
}

TEST_F(RunLoopTest, APendingSoftStopRaisesTheStopException)
{
    struct Case
    {
        DWORD options;
        bool stopFlag;
        bool askParent;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{0x20, true, true}}) {
        CTestEngine engine;
        engine.StartClock(CZuEngine::Tick(), 0);
        engine.schedule = [](CTestEngine&, int64_t&) -> DWORD { return 4; };
        engine.RequestStop(true, c.options);
        EXPECT_THROW(engine.Run(), CZuEngine::CStopException) << c.options;
        EXPECT_EQ(engine.IsStopRequested(), c.stopFlag) << c.options;
        EXPECT_EQ(engine.GetAskParentToStop(), c.askParent) << c.options;
        EXPECT_TRUE(engine.IsStopExceptionRaised());
    }
}

TEST_F(RunLoopTest, ElapsedRunTimeKeepsCountingPastTheTickWrap)
{
    CFakeTicks ticks(0xFFFFF000u);
    m_engine.StartClock(CZuEngine::Tick(), 0);
    // 50 days in steps of 10 days: the 32-bit difference wraps, the run time does not.
    for (int i = 0; i < 5; ++i) {
        g_fakeTick += 10u * 86400u * 1000u;
        m_engine.GetRunElapsedMs();
    }
    const int64_t fifty = 50LL * 86400 * 1000;
    EXPECT_EQ(m_engine.GetRunElapsedMs(), fifty);
    EXPECT_EQ(m_engine.GetElapsedMs(), static_cast<DWORD>(fifty));
    // With the engine clock just behind real time, idle passes advance it instead of waiting.
    m_engine.SetClock((fifty - 5) * 1000);
    m_engine.schedule = [](CTestEngine& e, int64_t&) -> DWORD { return e.passes <= 3 ? 4u : 0u; };
    const auto start = std::chrono::steady_clock::now();
    m_engine.Run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(m_engine.GetClock(), (fifty - 5) * 1000 + 3000);
}

// The poll.

TEST_F(RunLoopTest, ThrottledPollsReachTheApplicationOncePer50Ms)
{
    CFakeTicks ticks(1000);
    m_engine.StartClock(CZuEngine::Tick(), 0);
    m_engine.Poll(0xF2);
    g_fakeTick += 30;
    m_engine.Poll(0xF2);
    EXPECT_EQ(m_rec.polls.size(), 1u);
    g_fakeTick += 30;
    m_engine.Poll(0xF2);
    EXPECT_EQ(m_rec.polls.size(), 2u);
    // Unthrottled codes always reach it.
    m_engine.Poll(3);
    EXPECT_EQ(m_rec.polls.size(), 3u);
}

TEST_F(RunLoopTest, APauseMovesTheStartTickForward)
{
    CFakeTicks ticks(1000);
    m_engine.StartClock(CZuEngine::Tick(), 0);
    g_fakeTick += 100;
    m_rec.answer = [](DWORD) {
        g_fakeTick += 5000;
        return 1;
    };
    EXPECT_EQ(m_engine.Poll(3), 0);
    EXPECT_EQ(m_engine.GetStartTick(), 6000u);
    EXPECT_EQ(m_engine.GetElapsedMs(), 100u);
    EXPECT_EQ(m_engine.GetRunElapsedMs(), 100);
}

TEST_F(RunLoopTest, AfterAStopOnlyCode0x100StillPolls)
{
    m_engine.RequestStop(false);
    EXPECT_EQ(m_engine.Poll(3), 1);
    EXPECT_TRUE(m_rec.polls.empty());
    EXPECT_EQ(m_engine.Poll(0x103), 1);
    ASSERT_EQ(m_rec.polls.size(), 1u);
    EXPECT_EQ(m_rec.polls[0], 0x103u);
}

TEST_F(RunLoopTest, CellPollsAreSkippedWithFlag0x4000)
{
    m_engine.SetFlags(CZuEngine::flagNoCellPolls);
    m_engine.Poll(3);
    m_engine.Poll(0x203);
    EXPECT_TRUE(m_rec.polls.empty());
    m_engine.Poll(2);
    EXPECT_EQ(m_rec.polls.size(), 1u);
}

class PollDrainTest : public RunEntryTest
{
protected:
    void SetUp() override
    {
        RunEntryTest::SetUp();
        m_engine.SetCallbacks(&CRecorder::Event, nullptr, nullptr, &m_rec);
        for (auto* t : Fakes().fakes)
            m_set.on.Add(t);
    }
    // Polls inside a run that uses the test's set.
    int32_t PollInRun(DWORD code)
    {
        static CZuRunTransceivers* set;
        static DWORD pollCode;
        static int32_t answer;
        set = &m_set;
        pollCode = code;
        CZuEngine::CExecuteArgs a = Args();
        a.poll = nullptr;
        a.transceivers = set;
        a.native = [](CZuEngine* e) { answer = e->Poll(pollCode); };
        m_engine.Execute(a);
        return answer;
    }
    CZuRunTransceivers m_set;
};

TEST_F(PollDrainTest, OneDrainPerDataInterface)
{
    CZuPCO* ifaces[3] = {enginetest::Stack().control, enginetest::Stack().demo, enginetest::Stack().other};
    auto& f = Fakes().fakes;
    f[0]->iface = ifaces[0];
    f[1]->iface = ifaces[0];
    f[2]->iface = nullptr;
    EXPECT_EQ(PollInRun(0x22), 0);
    EXPECT_EQ(f[0]->drains, 1);
    EXPECT_EQ(f[1]->drains, 0);
    EXPECT_EQ(f[2]->drains, 1);
    // A third distinct interface after two others is drained once as well.
    auto* extra1 = new CScriptedTransceiver("D", &Fakes().log);
    auto* extra2 = new CScriptedTransceiver("E", &Fakes().log);
    extra1->iface = ifaces[1];
    extra2->iface = ifaces[2];
    auto* again = new CScriptedTransceiver("F", &Fakes().log);
    again->iface = ifaces[2];
    m_set.on.Add(extra1);
    m_set.on.Add(extra2);
    m_set.on.Add(again);
    EXPECT_EQ(PollInRun(0x22), 0);
    EXPECT_EQ(extra2->drains, 1);
    EXPECT_EQ(again->drains, 0);
    delete extra1;
    delete extra2;
    delete again;
}

TEST_F(PollDrainTest, AFailedDrainStopsTheRunOrRaises)
{
    Fakes().fakes[0]->drainResult = 0;
    EXPECT_EQ(PollInRun(0x22), 1);
    EXPECT_TRUE(m_engine.GetTransceiverFailure());
    ASSERT_FALSE(m_rec.events.empty());
    EXPECT_STREQ(m_rec.events.back().m_text.GetText().GetString(), "Error: A lost its link");
    // Later transceivers are not asked once one failed.
    EXPECT_EQ(Fakes().fakes[1]->drains, 0);

    m_rec.events.clear();
    static CZuRunTransceivers* set;
    static CString raised;
    set = &m_set;
    raised = CString();
    CZuEngine::CExecuteArgs a = Args();
    a.transceivers = set;
    a.native = [](CZuEngine* e) {
        try {
            e->Poll(0x62);
        } catch (const CZuExceptionDV& x) {
            raised = ZuGetExceptionText(x);
        }
    };
    m_engine.Execute(a);
    EXPECT_STREQ(raised.GetString(), "A lost its link");
    EXPECT_FALSE(m_engine.IsStopRequested());
}

} // namespace
