// The common rules of every script-visible object of the engine, as one table of calls through
// the script host over all faces; the user-variable values made on first use; the engine's
// interrupter.
#include "EngineVarsFixture.h"

#include "engine/automation/UDVarVals.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/system/TickCount.h"
#include "transport/net/ValueAccess.h"

#include "../support/ScriptHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace enginetest;

namespace {

class AutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stack = &Stack();
        m_engine.SetProvider(m_stack->provider);
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(MakeVar("counter", CZuDTDInteger::Default(), IntVal(3)));
        vars.Add(MakeVar("limit", CZuDTDInteger::Default(), IntVal(10), CZuEngine::CUDVar::flagReadOnly));
        vars.Add(MakeLikeVar("helloValue", CZuGnrlzdPDUType(m_stack->demo, m_stack->hello), {"Value"}));
    }
    CZuEngine::CUDVarVals& Vals() { return m_engine.GetRunValues(); }

    CTestStack* m_stack = nullptr;
    CZuEngine m_engine;
};

// One call of the table: the face, the member (a name, or "#n" for the identifier n), the
// dispatch flags, the arguments, whether a result slot is given, the answer and the result type
// (VT_EMPTY: not checked).
struct CCallCase
{
    const char* face;
    const char* member;
    WORD flags;
    std::vector<ScriptVariant> args;
    bool wantResult;
    HRESULT expected;
    VARTYPE resultType;
};

constexpr WORD M = DISPATCH_METHOD;
constexpr WORD G = DISPATCH_PROPERTYGET;
constexpr WORD P = DISPATCH_PROPERTYPUT;
constexpr WORD R = DISPATCH_PROPERTYPUTREF;

TEST_F(AutomationTest, EveryFaceFollowsTheCommonRules)
{
    CZuEngine::CNativeDTRegSample* sample = GetNativeDTRegSample();
    CZuFunRegistry echoes;
    const CZuFunRegistry::CRegFunArg none(CZuIdentified(), CZuFunRegistry::typeNone);
    echoes.RegisterFunction(
        CZuIdentified("Echo"), nullptr,
        [](CZuFunRegistry*, DISPPARAMS*, VARIANT* result, UINT*) { ZuSetVariantBool(result, true); }, 6, none, {});
    ScriptHost natives(m_engine.GetNativeDTReg()->GetIDispatch(false));
    ScriptCall zu = natives.Get("zu_");
    ScriptCall present = natives.Get("present");
    ASSERT_EQ(zu.result.Type(), VT_DISPATCH);
    ASSERT_EQ(present.result.Type(), VT_DISPATCH);
    std::map<std::string, IDispatch*> faces = {
        {"natives", m_engine.GetNativeDTReg()->GetIDispatch(false)},
        {"c21", zu.result.Dispatch()},
        {"presence", present.result.Dispatch()},
        {"registry", static_cast<CZuFunRegistry*>(sample)->GetIDispatch(false)},
        {"echoes", echoes.GetIDispatch(false)},
        {"sPrint", sample->FindFun("sPrint")->GetIDispatch(false)},
        {"randomFill", sample->FindFun("randomFill")->GetIDispatch(false)},
        {"arg", sample->FindFun("sPrint")->GetArg(0).GetIDispatch(false)},
        {"vars", Vals().GetIDispatch(false)},
    };
    const ScriptVariant number(5);
    const ScriptVariant notAValue(static_cast<CZuFunRegistry*>(sample)->GetIDispatch(false));
    const ScriptVariant aValue(Vals().GetValue(0)->GetIDispatch(false));
    const ScriptVariant readOnly(Vals().GetValue(1)->GetIDispatch(false));

    const CCallCase cases[] = {
        // The natives and the named items of the native registry.
        {"natives", "getDir", M, {}, true, S_OK, VT_BSTR},
        {"natives", "getDir", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "getDir", P, {number}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "getDir", M, {number}, true, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"natives", "sPrint", M, {}, true, DISP_E_PARAMNOTOPTIONAL, VT_EMPTY},
        {"natives", "sPrint", M, {number}, true, S_OK, VT_BSTR},
        {"natives", "randomFill", M, {number}, false, DISP_E_TYPEMISMATCH, VT_EMPTY},
        {"natives", "randomFill", M, {notAValue}, false, DISP_E_TYPEMISMATCH, VT_EMPTY},
        {"natives", "randomFill", M, {aValue}, false, S_OK, VT_EMPTY},
        {"natives", "randomFill", M, {readOnly}, false, DISP_E_EXCEPTION, VT_EMPTY},
        {"natives", "randomFill", M, {aValue, aValue}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"natives", "Settings", G, {}, true, S_OK, VT_DISPATCH},
        {"natives", "Settings", G, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"natives", "Settings", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "present", G, {}, true, S_OK, VT_DISPATCH},
        {"natives", "present", G, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"natives", "present", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "zu_", P, {number}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "#0", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "#-7", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"natives", "#268435455", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        // The nested object and the presence indicator answer nothing.
        {"c21", "#1", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"c21", "#3", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"presence", "#0", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"presence", "#1", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        // Function registries: functions are methods; a record without a callback is not callable.
        {"echoes", "Echo", M, {}, true, S_OK, VT_BOOL},
        {"echoes", "Echo", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"echoes", "#2", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"echoes", "#0", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"registry", "sPrint", M, {number}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"registry", "#-1", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        // Function records: read-only properties and the method "formatargs".
        {"sPrint", "id", G, {}, true, S_OK, VT_DISPATCH},
        {"sPrint", "ID", G, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"sPrint", "id", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "id", P, {number}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "primary", G, {}, true, S_OK, VT_BOOL},
        {"sPrint", "primary", G, {number}, true, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"sPrint", "retval", G, {}, true, S_OK, VT_DISPATCH},
        {"sPrint", "args", G, {}, true, S_OK, VT_DISPATCH},
        {"sPrint", "formatargs", M, {}, true, S_OK, VT_BSTR},
        {"sPrint", "formatargs", M, {}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "formatargs", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "formatargs", M, {number}, true, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"sPrint", "nosideeffect", G, {}, true, S_OK, VT_BOOL},
        {"sPrint", "#7", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "#10", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"sPrint", "#0", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"randomFill", "retval", G, {}, true, S_OK, VT_NULL},
        // Argument descriptors: read-only properties.
        {"arg", "type", G, {}, true, S_OK, VT_BSTR},
        {"arg", "type", G, {number}, true, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"arg", "type", P, {number}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"arg", "Optional", G, {}, true, S_OK, VT_BOOL},
        {"arg", "specvalues", G, {}, true, S_OK, VT_NULL},
        {"arg", "fulldescription", G, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"arg", "bitmask", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"arg", "#8", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"arg", "#0", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        // User-variable values: properties that are read and written.
        {"vars", "counter", G, {}, true, S_OK, VT_DISPATCH},
        {"vars", "COUNTER", G, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"vars", "counter", M, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"vars", "counter", P, {number}, false, S_OK, VT_EMPTY},
        {"vars", "counter", P, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"vars", "counter", R, {}, false, DISP_E_BADPARAMCOUNT, VT_EMPTY},
        {"vars", "counter", R, {aValue}, false, S_OK, VT_EMPTY},
        {"vars", "counter", P, {notAValue}, false, DISP_E_TYPEMISMATCH, VT_EMPTY},
        {"vars", "limit", P, {number}, false, DISP_E_EXCEPTION, VT_EMPTY},
        {"vars", "helloValue", G, {}, true, S_OK, VT_DISPATCH},
        {"vars", "#3", G, {}, true, S_OK, VT_DISPATCH},
        {"vars", "#4", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"vars", "#0", G, {}, true, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
        {"vars", "#-1", P, {number}, false, DISP_E_MEMBERNOTFOUND, VT_EMPTY},
    };
    for (const CCallCase& c : cases) {
        SCOPED_TRACE(std::string(c.face) + "." + c.member + " flags " + std::to_string(c.flags));
        ScriptHost host(faces.at(c.face));
        DISPID id = DISPID_UNKNOWN;
        if (c.member[0] == '#') {
            id = std::stoi(c.member + 1);
        } else {
            id = host.Id(c.member);
            ASSERT_NE(id, DISPID_UNKNOWN);
        }
        std::vector<ScriptVariant> args = c.args;
        const ScriptVariant* put = nullptr;
        ScriptVariant value;
        if ((c.flags & (P | R)) && !args.empty()) {
            value = args.back();
            args.pop_back();
            put = &value;
        }
        ScriptCall r = host.Invoke(id, c.flags, args, c.wantResult, put);
        EXPECT_EQ(r.hr, c.expected);
        if (c.resultType != VT_EMPTY) {
            EXPECT_EQ(r.result.Type(), c.resultType);
        }
        if (!c.wantResult) {
            EXPECT_EQ(r.result.Type(), VT_EMPTY);
        }
        if (r.hr == DISP_E_EXCEPTION) {
            EXPECT_EQ(r.code, 61230);
            EXPECT_NE(std::string(r.description.GetString()).find("read-only"), std::string::npos);
        }
    }
    // Names that are not members answer -1 on every face; fixed names ignore letter case, and
    // registered names compare as script identifiers.
    for (const auto& [name, face] : faces)
        EXPECT_EQ(ScriptHost(face).Id("no such member"), DISPID_UNKNOWN) << name;
    ScriptHost vars(faces.at("vars"));
    EXPECT_EQ(vars.Id("HELLOVALUE"), 3);
    ScriptHost arg(faces.at("arg"));
    EXPECT_EQ(arg.Id("FullDescription"), 6);
    // The read-only variable kept its value; the writes above reached the other one.
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValue(1))->GetVal(), 10);
}

TEST_F(AutomationTest, VariableValuesAreMadeOnFirstUseAndKept)
{
    ScriptHost host(Vals().GetIDispatch(false));
    EXPECT_EQ(host.Id("limit"), 2);
    EXPECT_EQ(Vals().PeekValue(2), nullptr);
    ScriptCall third = host.Invoke(3, G, {}, true);
    ASSERT_TRUE(third.Ok());
    CZuDV* made = Vals().PeekValue(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CZuDV::FromDispatch(third.result.Dispatch()), made);
    // A variable declared like a PDU field reads as a fresh value of the field's type.
    EXPECT_EQ(made->GetDTD(), m_stack->hello->GetSubDTDByPath(CZuValPath("Value"), 0));
    EXPECT_EQ(host.Get("helloValue").result.Dispatch(), third.result.Dispatch());
    // Declared like a field with an initial value: that value, in the field's type.
    CZuEngine::CUDVar seeded = MakeLikeVar("seeded", CZuGnrlzdPDUType(m_stack->demo, m_stack->hello), {"Value"});
    auto initial = made->GetDTD()->CreateDV(0, nullptr, -1);
    ZuAsIntegerDV(initial.get())->SetVal(64);
    seeded.SetValue(std::move(initial));
    m_engine.GetRunVariables().Add(seeded);
    CZuDV* seededVal = Vals().GetValueByName("seeded");
    ASSERT_NE(seededVal, nullptr);
    EXPECT_EQ(seededVal->GetDTD(), made->GetDTD());
    EXPECT_EQ(ZuAsIntegerDV(seededVal)->GetVal(), 64);
    // The initial value is assigned once; the value then lives on its own.
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValueByName("Counter"))->GetVal(), 3);
    ASSERT_TRUE(host.Put("counter", ScriptVariant(8)).Ok());
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValue(0))->GetVal(), 8);
    EXPECT_EQ(ZuAsIntegerDV(m_engine.GetRunVariables().GetAt(0).m_pVal.get())->GetVal(), 3);
    // A read-only variable refuses the write and keeps its value.
    ScriptCall refused = host.Put("limit", ScriptVariant(1));
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.code, 61230);
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValue(1))->GetVal(), 10);
    EXPECT_NE(Vals().GetValue(1)->GetFlags() & ZU_DV_READONLY, 0u);
    EXPECT_EQ(Vals().GetValueByName("nothing"), nullptr);
    // A variable added to the set later is served too; reset makes every value again.
    m_engine.GetRunVariables().Add(MakeVar("late", CZuDTDBoolean::Default(), BoolVal(true)));
    EXPECT_EQ(host.Id("late"), 5);
    EXPECT_EQ(host.Get("late").result.Type(), VT_DISPATCH);
    Vals().Reset();
    EXPECT_EQ(Vals().PeekValue(0), nullptr);
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValue(0))->GetVal(), 3);
}

TEST_F(AutomationTest, AVariableWithoutATypeMakesNoValue)
{
    m_engine.GetRunVariables().Add(
        MakeLikeVar("lost", CZuGnrlzdPDUType(m_stack->demo, m_stack->hello), {"NoSuchField"}));
    ScriptCall r = ScriptHost(Vals().GetIDispatch(false)).Get("lost");
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_STREQ(r.description.GetString(), "variable 'lost' has no type: its field type cannot be found");
    EXPECT_EQ(Vals().PeekValue(3), nullptr);
}

TEST_F(AutomationTest, AccessorOverACompiledVariableList)
{
    CZuSDLCompiledDefs defs;
    defs.vars.Add(MakeVar("a", CZuDTDInteger::Default(), IntVal(1)));
    defs.vars.Add(MakeVar("b", CZuDTDInteger::Default(), IntVal(2)));
    auto vals = std::make_unique<CZuEngine::CUDVarVals>(&defs);
    EXPECT_EQ(vals->GetVars(), &defs.vars);
    ScriptHost host(vals->GetIDispatch(false));
    EXPECT_EQ(host.Id("B"), 2);
    EXPECT_EQ(ScriptHost(host.Get("b").result.Dispatch()).Get("").result.Int(), 2);
    // The face outlives the accessor: later calls answer that the member is gone.
    vals.reset();
    EXPECT_EQ(host.Invoke(1, G, {}, true).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(AutomationTest, ScriptsReachVariablesThroughTheNamespace)
{
    m_engine.FillNamespace({Vals().GetIDispatch(false)});
    ScriptHost ns(&m_engine.GetNamespace());
    ScriptCall counter = ns.Get("counter");
    ASSERT_TRUE(counter.Ok());
    EXPECT_EQ(CZuDV::FromDispatch(counter.result.Dispatch()), Vals().GetValue(0));
    EXPECT_TRUE(ns.Put("counter", ScriptVariant(21)).Ok());
    EXPECT_EQ(ZuAsIntegerDV(Vals().GetValue(0))->GetVal(), 21);
    EXPECT_EQ(ns.Get("getDir").hr, DISP_E_MEMBERNOTFOUND); // the natives come first, as methods
}

TEST_F(AutomationTest, InterrupterAsksTheEngine)
{
    CZuEngine::CInterrupter& general = m_engine.GetGeneralInterrupter();
    m_engine.StartClock(ZuGetTickCount(), 0);
    EXPECT_LE(general.GetElapsed(), 20u);
    EXPECT_EQ(general.GetCode(), 226u);
    EXPECT_EQ(m_engine.GetWaitInterrupter().GetCode(), 114u);
    EXPECT_FALSE(general.CheckInterrupt());
    // A postponed stop is raised once, from inside the next call that polls.
    m_engine.RequestStop(true);
    EXPECT_THROW(general.CheckInterrupt(), CZuEngine::CStopException);
    EXPECT_TRUE(m_engine.IsStopRequested());
    EXPECT_TRUE(general.CheckInterrupt());
    // The clock wraps with the tick count.
    m_engine.StartClock(ZuGetTickCount() + 5000u, 0);
    EXPECT_GT(general.GetElapsed(), 0xFFFF0000u);
}

TEST_F(AutomationTest, APostponedStopEndsTheNextNativeCall)
{
    ScriptHost natives(m_engine.GetNativeDTReg()->GetIDispatch(false));
    m_engine.RequestStop(true);
    EXPECT_EQ(natives.Call("getDir").hr, DISP_E_EXCEPTION);
    EXPECT_TRUE(m_engine.IsStopRequested());
    // From now on the poll answers stop: the call fails at once.
    EXPECT_EQ(natives.Call("getDir").hr, E_FAIL);
    // The poll callback's stop answer stops too.
    CZuEngine other;
    other.SetProvider(m_stack->provider);
    other.SetCallbacks(
        nullptr, [](void*, int32_t, const CZuScriptPos*) -> int32_t { return 2; }, nullptr, nullptr);
    EXPECT_TRUE(other.GetWaitInterrupter().CheckInterrupt());
}

} // namespace
