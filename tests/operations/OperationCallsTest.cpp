// Execute Script, Execute API Call and Stop: the argument VARIANTs in late-binding order with
// omitted arguments, the log texts, calls of the extender's functions and of the built-in
// natives, unknown functions, X set from the result (whole and as an element), the stop with its
// return value, the useless-call check and the nested script run.
#include "operations/calls/OperationCalls.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "engine/extender/ScrAPIExtender.h"
#include "engine/nested/NestedRun.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/VariantConv.h"
#include "operations/exec/OperationCompile.h"
#include "operations/records/OperationsInstall.h"
#include "stack/provider/Provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

CZuEngine::CUDVarOp Op(int32_t kind, const char* x, const char* y, std::vector<const char*> args = {})
{
    CZuEngine::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    for (const char* a : args)
        op.m_args.Add(a);
    return op;
}

class CBareProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

CZuProvider* Provider()
{
    static CZuProvider* provider = new CBareProvider; // lives as long as the process
    return provider;
}

// What the test function of the extender saw.
struct CSeen
{
    std::vector<std::string> args; // first argument first, "<omitted>" for an omitted one
    int calls = 0;
};
CSeen g_seen;

void Recorder(CZuFunRegistry*, DISPPARAMS* params, VARIANT* result, UINT*)
{
    ++g_seen.calls;
    g_seen.args.clear();
    for (UINT i = params->cArgs; i-- > 0;) {
        const VARIANT& v = params->rgvarg[i];
        g_seen.args.push_back(ZuIsMissingArg(v) ? "<omitted>" : ZuVariantToDisplayStr(v).GetString());
    }
    if (result) ZuSetVariantInt(static_cast<int64_t>(params->cArgs) * 10, *result);
}

void Failing(CZuFunRegistry*, DISPPARAMS*, VARIANT*, UINT*)
{
    AfxThrowOleDispatchException(0, "the callee failed");
}

CScrAPIExtender& Extender()
{
    static CScrAPIExtender* extender = [] {
        auto* e = new CScrAPIExtender;
        e->Attach(&Provider()->GetRegistry());
        const CZuFunRegistry::CRegFunArg ret(CZuIdentified("", nullptr, "count"), CZuFunRegistry::typeInteger);
        e->RegisterFunction(CZuIdentified("Rec"), nullptr, Recorder, CZuFunRegistry::funHasRetVal | 4, ret, {});
        e->RegisterFunction(CZuIdentified("Bad"), nullptr, Failing, 4, ret, {});
        return e;
    }();
    return *extender;
}

struct CRecorder
{
    std::vector<CZuEngine::CEvent> events;
    static void Event(void* data, const CZuEngine::CEvent& ev) { static_cast<CRecorder*>(data)->events.push_back(ev); }
};

class OperationCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        ZuInstallCallOperations();
        Extender();
        m_engine.SetProvider(Provider());
        m_engine.SetCallbacks(&CRecorder::Event, nullptr, nullptr, &m_rec);
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(Var("a", CZuDTDInteger::Default()));
        vars.Add(Var("b", CZuDTDInteger::Default()));
        vars.Add(Var("o", CZuDTDOctetStr::Default()));
        vars.Add(Var("s", CZuDTDCharStr::Default()));
        ZuAsIntegerDV(Value("a"))->SetVal(1);
        ZuAsIntegerDV(Value("b"))->SetVal(2);
        CZuDVOctetStr* o = ZuAsOctetStrDV(Value("o"));
        o->SetBitLength(16);
        o->SetBits(0, 0xAA, 8, 0);
        o->SetBits(8, 0xBB, 8, 0);
        ZuAsCharStrDV(Value("s"))->SetChars(CZuCharString("t"));
        g_seen = CSeen();
    }
    void TearDown() override
    {
        for (int32_t kind : {5, 6, 13})
            ZuSetOperationKindHandler(kind, nullptr);
    }

    CZuDV* Value(const char* name) { return m_engine.GetRunValues().GetValueByName(name); }
    int64_t Int(const char* name) { return ZuAsIntegerDV(Value(name))->GetVal(); }
    int32_t Run(CZuEngine::CUDVarOp& op, CZuFormatted* log = nullptr)
    {
        int64_t now = 0;
        return ExecuteOperations(&m_engine, nullptr, op, nullptr, now, log, nullptr);
    }

    CZuEngine m_engine;
    CRecorder m_rec;
};

TEST_F(OperationCallsTest, ApiCallPassesArgumentsLastFirstWithOmittedOnes)
{
    CZuEngine::CUDVarOp op = Op(6, "", "Rec", {"a", "", "a + b", "\"x\""});
    CZuFormatted log("Rec(<Args>)");
    EXPECT_EQ(Run(op, &log), 1);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.args, (std::vector<std::string>{"1", "<omitted>", "3", "x"}));
    EXPECT_EQ(log.GetText(), CString("Rec(1, #formula error, 3, \"x\") (= 40)"));
}

TEST_F(OperationCallsTest, ArgumentSlotsAndTexts)
{
    ZuOperationCall call;
    call.engine = &m_engine;
    CZuEngine::CUDVarOp op = Op(6, "", "Rec", {"a", "b"});
    Run(op); // compiles the arguments
    call.op = &op;
    ZuCallArguments args;
    ZuBuildCallArguments(call, args);
    ASSERT_EQ(args.values.size(), 2u);
    // Stored values go by reference: b in the first slot, a in the second.
    EXPECT_EQ(args.values[0].vt, VT_DISPATCH);
    EXPECT_EQ(args.text, CString("1, 2"));

    CZuEngine::CUDVarOp script = Op(5, "", "other.qdl", {"a", "7", "2.5"});
    ZuCompileY(script, m_engine.GetRunVariables(), 0);
    call.op = &script;
    ZuCallArguments sargs;
    ZuBuildCallArguments(call, sargs);
    ASSERT_EQ(sargs.values.size(), 3u);
    EXPECT_EQ(sargs.values[0].vt, VT_DISPATCH);
    EXPECT_EQ(sargs.values[1].vt, VT_I4);
    EXPECT_EQ(sargs.values[1].lVal, 7);
    EXPECT_EQ(sargs.values[2].vt, VT_R8);
    EXPECT_EQ(sargs.text, CString("1, 7, 2.5"));
}

TEST_F(OperationCallsTest, ApiCallSetsXWholeAndAsElement)
{
    CZuEngine::CUDVarOp op = Op(6, "b", "Rec", {"a", "a"});
    EXPECT_EQ(Run(op), 1);
    EXPECT_EQ(Int("b"), 20);
    CZuEngine::CUDVarOp element = Op(6, "o.1", "Rec", {"a"});
    EXPECT_EQ(Run(element), 1);
    EXPECT_EQ(ZuAsOctetStrDV(Value("o"))->GetOctetAt(1), 10);
    EXPECT_EQ(ZuAsOctetStrDV(Value("o"))->GetOctetAt(0), 0xAA);
}

TEST_F(OperationCallsTest, FailingCallRaisesTheCalleesError)
{
    CZuEngine::CUDVarOp op = Op(6, "", "Bad", {});
    try {
        Run(op);
        FAIL() << "no error";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_strDescription, CString("the callee failed"));
    }
}

TEST_F(OperationCallsTest, UnknownApiIsReportedAndTheRunGoesOn)
{
    CZuEngine::CUDVarOp op = Op(6, "b", "NoSuchFunction", {"a"});
    EXPECT_EQ(Run(op), 0);
    EXPECT_EQ(Int("b"), 2);
    ASSERT_EQ(m_rec.events.size(), 1u);
    EXPECT_NE(std::string(m_rec.events[0].m_text.ToText().GetString()).find("Unknown API 'NoSuchFunction'"),
              std::string::npos);
}

TEST_F(OperationCallsTest, BuiltInNativeIsCalledThroughTheEnginesObject)
{
    CZuEngine::CUDVarOp op = Op(6, "b", "get_absolute_time", {});
    EXPECT_EQ(Run(op), 1);
    EXPECT_GT(Int("b"), 1600000000000LL);
}

TEST_F(OperationCallsTest, StopKeepsTheReturnValueAndLogsOnlyComputedValues)
{
    struct Case
    {
        const char* y;
        const char* log;
        int32_t result;
    } cases[] = {
        {"5", "Stop, return 5", 5}, {"a", "Stop, return a (= 1)", 1}, {"a + b", "Stop, return a + b (= 3)", 3}};
    for (const Case& c : cases) {
        CZuEngine::CUDVarOp op = Op(13, "", c.y);
        CZuFormatted log(CString("Stop, return ") + c.y);
        EXPECT_THROW(Run(op, &log), CZuEngine::CStopException);
        EXPECT_EQ(log.GetText(), CString(c.log));
        EXPECT_TRUE(m_engine.HasRunResult());
        EXPECT_EQ(ZuVariantToInt(m_engine.GetRunResult()), c.result);
        EXPECT_TRUE(m_engine.IsStopRequested());
    }
}

TEST_F(OperationCallsTest, ExecuteScriptWithoutLoaderGivesMinusTwo)
{
    CZuEngine::CUDVarOp op = Op(5, "b", "missing.qdl", {});
    CZuFormatted log("missing.qdl(<Args>)");
    EXPECT_EQ(Run(op, &log), 1);
    EXPECT_EQ(Int("b"), -2);
    EXPECT_EQ(log.GetText(), CString("missing.qdl"));
}

TEST_F(OperationCallsTest, ExecuteScriptOnVirtualTimeLeavesTheInstanceTime)
{
    m_engine.SetFlags(CZuEngine::flagVirtualTime);
    CZuEngine::CUDVarOp op = Op(5, "", "missing.qdl", {"a"});
    int64_t now = 777;
    EXPECT_EQ(ExecuteOperations(&m_engine, nullptr, op, nullptr, now, nullptr, nullptr), 1);
    EXPECT_EQ(now, 777);
}

TEST(UselessApiCall, Table)
{
    VARIANT slot;
    VariantInit(&slot);
    EXPECT_EQ(ZuCheckUselessApiCall(&slot, 8, "f", true), 1);
    EXPECT_EQ(ZuCheckUselessApiCall(nullptr, 0, "f", true), 0);
    EXPECT_EQ(ZuCheckUselessApiCall(nullptr, 8, "f", false), 0);
    try {
        ZuCheckUselessApiCall(nullptr, 8 | 2, "getDir", true);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_EQ(e.GetPlainMessage(),
                  CString("'getDir' API return value is not stored, and this API has no side effect, so the call is "
                          "useless"));
    }
}

TEST(NestedRun, Flags)
{
    struct Case
    {
        DWORD parent, options, nested;
    } cases[] = {
        {0x10040, 2, 0x40 | 0x800000 | 0x4000 | 0x10000 | 0x807},
        // Program kind 8 is no flowchart: no 0x4000.
        {0x10040 | 0x8 | 0x100 | 0x80000 | 0x400000, 2, 0x40 | 0x800000 | 0x10000 | 0x807},
        {0x10040 | 0x100 | 0x80000 | 0x400000, 2, 0x40 | 0x800000 | 0x4000 | 0x10000 | 0x807},
        {0x3, 0x4 | 0x8 | 0x40, 0x80000 | 0x100 | 0x807},
        {0x3, 0x8 | 0x10, 0x100 | 0x800000 | 0x10000 | 0x807},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuNestedRunFlags(c.parent, c.options), c.nested) << std::hex << c.parent << " " << c.options;
}

class NestedRunTest : public ::testing::Test
{
protected:
    void SetUp() override { m_parent.SetProvider(Provider()); }
    VARIANT Run(CZuEngine::CNativeRoutine routine)
    {
        VARIANT result;
        VariantInit(&result);
        std::vector<VARIANT> args;
        ZuRunNestedScript(&m_parent, "nested.qdl", routine, 2, args, nullptr, -1, &result);
        return result;
    }
    CZuEngine m_parent;
};

TEST_F(NestedRunTest, ResultOrMinusTwo)
{
    VARIANT ok = Run([](CZuEngine* e) {
        VARIANT v;
        VariantInit(&v);
        ZuSetVariantInt(42, v);
        e->SetRunResult(v);
    });
    EXPECT_EQ(ZuVariantToInt(ok), 42);
    VARIANT failed = Run([](CZuEngine* e) {
        VARIANT v;
        VariantInit(&v);
        ZuSetVariantInt(42, v);
        e->SetRunResult(v);
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("broken"));
    });
    EXPECT_EQ(ZuVariantToInt(failed), -2);
}

TEST_F(NestedRunTest, VirtualTimeComesBack)
{
    m_parent.SetFlags(CZuEngine::flagVirtualTime);
    m_parent.SetClock(1000000);
    Run([](CZuEngine* e) { e->AdvanceVirtualTime(250000); });
    EXPECT_EQ(m_parent.GetClock(), 1250000);
}

} // namespace
