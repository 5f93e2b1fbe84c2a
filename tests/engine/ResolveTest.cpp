// Formula identifiers as operands: the callbacks over the script's names and over a value, the
// conversion by kind and index code, trailing numbers on indexable values, the look-up cache and
// the type check of assignment targets.
#include "EngineVarsFixture.h"

#include "datatypes/model/DVKinds.h"
#include "engine/automation/UDVarVals.h"
#include "engine/resolve/Resolve.h"
#include "engine/settings/NativeDTReg.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

CZuDTDArray* IntArrayType()
{
    static CZuDTDArray type(CZuDTDInteger::Default());
    return &type;
}

class ResolveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeFormula::Install();
        m_stack = &Stack();
        m_engine.SetProvider(m_stack->provider);
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(MakeVar("b", CZuDTDBoolean::Default(), BoolVal(true)));
        vars.Add(MakeVar("n", CZuDTDInteger::Default(), IntVal(42)));
        auto real = CZuDTDReal::Default()->CreateDV(0, nullptr, -1);
        ZuAsRealDV(real.get())->SetVal(-2.5);
        vars.Add(MakeVar("r", CZuDTDReal::Default(), std::move(real)));
        vars.Add(MakeVar("s", CZuDTDOctetStr::Default(), OctetsVal(std::string("\x01\x02\xff", 3))));
        vars.Add(MakeVar("c", CZuDTDCharStr::Default(), CharsVal("abc")));
        vars.Add(MakeVar("bits", CZuDTDBitStr::Default(), BitsVal("\xa0")));
        auto arr = IntArrayType()->CreateDV(0, nullptr, -1);
        ZuAsArrayDV(arr.get())->SetSize(2);
        ZuAsIntegerDV(ZuAsArrayDV(arr.get())->GetElement(0))->SetVal(7);
        ZuAsIntegerDV(ZuAsArrayDV(arr.get())->GetElement(1))->SetVal(8);
        vars.Add(MakeVar("arr", IntArrayType(), std::move(arr)));
        auto oid = CZuDTDObjId::Default()->CreateDV(0, nullptr, -1);
        for (uint64_t arc : {1, 3, 6}) {
            CZuDVObjId::CComponent comp;
            comp.nArc = arc;
            ZuAsObjIdDV(oid.get())->Components().push_back(comp);
        }
        vars.Add(MakeVar("oid", CZuDTDObjId::Default(), std::move(oid)));
        vars.Add(MakeLikeVar("x", CZuGnrlzdPDUType(m_stack->demo, m_stack->hello), {}));
        vars.Add(MakeLikeVar("xv", CZuGnrlzdPDUType(m_stack->demo, m_stack->hello), {"Value"}));
        ZuSetMbrInt(m_engine.GetRunValues().GetValueByName("x"), "Value", 77);
    }

    CFormula::Value Eval(const char* text)
    {
        CFormula f;
        CString error;
        EXPECT_TRUE(f.Parse(text, &error)) << error.GetString();
        ZuEvalContext ctx(&m_engine, nullptr, nullptr);
        return f.Evaluate(ZuResolveVariableOperand, &ctx);
    }

    CTestStack* m_stack = nullptr;
    CZuEngine m_engine;
};

struct COperandCase
{
    const char* formula;
    CFormula::Value::Type type;
    int64_t whole;
    double fraction;
    const char* text;
};

TEST_F(ResolveTest, OperandsByKindAndIndexCode)
{
    using V = CFormula::Value;
    const COperandCase cases[] = {
        {"b", V::Number, 1, 0, ""},
        {"Exists(b)", V::Number, 1, 0, ""},
        {"Exists(undefinedName)", V::Number, 0, 0, ""},
        {"undefinedName", V::Empty, 0, 0, ""},
        {"undefinedName[2]", V::Empty, 0, 0, ""},
        {"n", V::Number, 42, 0, ""},
        {"Exists(n.member)", V::Number, 0, 0, ""},
        {"r", V::Number, -3, 0.5, ""},
        {"Len(s)", V::Number, 3, 0, ""},
        {"s[1]", V::Number, 2, 0, ""},
        {"s[2]", V::Number, 255, 0, ""},
        {"s.2", V::Number, 255, 0, ""}, // no field "2": element 2 of the indexable s
        {"c", V::String, 0, 0, "abc"},
        {"c[1]", V::String, 0, 0, "b"},
        {"Len(c)", V::Number, 3, 0, ""},
        {"c.0", V::String, 0, 0, "a"},
        {"Len(bits)", V::Number, 8, 0, ""},
        {"bits[0]", V::Number, 1, 0, ""},
        {"bits[1]", V::Number, 0, 0, ""},
        {"bits[2]", V::Number, 1, 0, ""},
        {"arr", V::Empty, 0, 0, ""},
        {"arr[0]", V::Number, 7, 0, ""},
        {"arr.1", V::Number, 8, 0, ""}, // an array element named by the path itself
        {"Len(arr)", V::Number, 2, 0, ""},
        {"Len(oid)", V::Number, 3, 0, ""},
        {"oid[2]", V::Number, 6, 0, ""},
        {"x", V::Empty, 0, 0, ""},
        {"x.Value", V::Number, 77, 0, ""},
        {"Exists(x.Value)", V::Number, 1, 0, ""},
        {"Exists(x.NoSuchField)", V::Number, 0, 0, ""},
        {"x.Value.3", V::Empty, 0, 0, ""}, // an integer is not indexable
        {"Len(n)", V::Empty, 0, 0, ""},
        {"n[0]", V::Empty, 0, 0, ""},
        {"Settings.Logging.Verbosity", V::Number, 2, 0, ""},
        {"SETTINGS.Logging.Verbosity", V::Number, 2, 0, ""},
        {"Exists(getTime)", V::Number, 1, 0, ""},
    };
    for (const COperandCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const CFormula::Value v = Eval(c.formula);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.whole, c.whole);
        EXPECT_DOUBLE_EQ(v.fraction, c.fraction);
        EXPECT_STREQ(v.text.GetString(), c.text);
    }
    // Other primitive kinds give their display text.
    EXPECT_EQ(Eval("s").type, CFormula::Value::String);
    EXPECT_STREQ(Eval("s").text.GetString(), ZuAsOctetStrDV(m_engine.GetRunValues().GetValue(3))->GetText());
}

TEST_F(ResolveTest, IndexOutsideTheValueRaisesTheValuesError)
{
    for (const char* f : {"s[3]", "c[3]", "bits[8]", "arr[2]", "oid[3]"}) {
        SCOPED_TRACE(f);
        try {
            Eval(f);
            ADD_FAILURE() << "no error";
        } catch (const COleException& e) {
            EXPECT_EQ(e.m_sc, DISP_E_BADINDEX);
        }
    }
}

TEST_F(ResolveTest, AnyValuesAreLookedThroughAndRealsSplitAtTheFloor)
{
    CFormula::Value v;
    auto any = CZuDTDAny::Default()->CreateDV(0, nullptr, -1);
    ZuAsAnyDV(any.get())->SetContainedCopy(IntVal(-9).get());
    ZuDVToFormulaValue(any.get(), v, -1);
    EXPECT_EQ(v.type, CFormula::Value::Number);
    EXPECT_EQ(v.whole, -9);
    ZuDVToFormulaValue(any.get(), v, -7); // any other negative code reads the value itself
    EXPECT_EQ(v.whole, -9);
    struct CRealCase
    {
        double real;
        int64_t whole;
        double fraction;
    };
    const CRealCase reals[] = {
        {2.9999999999, 3, 0}, {-0.25, -1, 0.75},    {-3.0, -3, 0},         {-1e-12, 0, 0},
        {7.5, 7, 0.5},        {1e30, INT64_MAX, 0}, {-1e30, INT64_MIN, 0},
    };
    auto real = CZuDTDReal::Default()->CreateDV(0, nullptr, -1);
    for (const CRealCase& c : reals) {
        SCOPED_TRACE(c.real);
        ZuAsRealDV(real.get())->SetVal(c.real);
        ZuDVToFormulaValue(real.get(), v, -1);
        EXPECT_EQ(v.type, CFormula::Value::Number);
        EXPECT_EQ(v.whole, c.whole);
        EXPECT_NEAR(v.fraction, c.fraction, 1e-12);
    }
    ZuDVToFormulaValue(nullptr, v, -3);
    EXPECT_EQ(v.whole, 0);
    EXPECT_EQ(v.type, CFormula::Value::Number);
}

TEST_F(ResolveTest, TheLookUpCacheSlotIsFilledOnceAndUsedAfterwards)
{
    CFormula f;
    ASSERT_TRUE(f.Parse("n", nullptr));
    auto* fake = static_cast<CFakeFormula*>(f.GetCompiled());
    ZuEvalContext ctx(&m_engine, nullptr, nullptr);
    EXPECT_EQ(fake->m_slot, -1);
    EXPECT_EQ(f.Evaluate(ZuResolveVariableOperand, &ctx).whole, 42);
    EXPECT_EQ(fake->m_slot, 1); // the second variable of the document
    // The slot decides from now on: pointing it at "b" reads b.
    fake->m_slot = 0;
    EXPECT_EQ(f.Evaluate(ZuResolveVariableOperand, &ctx).whole, 1);
    // Names of the engine: the clock and the Settings tree have handles of their own.
    int32_t slot = -1;
    CString error;
    EXPECT_NE(m_engine.ResolveIdentifier(nullptr, nullptr, "GETTIME", &slot, nullptr, &error), nullptr);
    EXPECT_EQ(slot, -4);
    slot = -1;
    EXPECT_EQ(m_engine.ResolveIdentifier(nullptr, nullptr, "settings", &slot, nullptr, &error),
              m_engine.GetNativeDTReg()->GetSettings());
    EXPECT_EQ(slot, -2);
    slot = -1;
    EXPECT_EQ(m_engine.ResolveIdentifier(nullptr, nullptr, "nothing", &slot, nullptr, &error), nullptr);
    EXPECT_STREQ(error.GetString(), "unknown variable 'nothing'");
    EXPECT_EQ(m_engine.ResolveIdentifier(nullptr, nullptr, "", &slot, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_engine.ResolveIdentifier(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A global variable comes before a document variable of the same name.
    m_engine.GetGlobalVars().Add(MakeVar("n", CZuDTDInteger::Default(), IntVal(5)));
    slot = -1;
    EXPECT_EQ(ZuAsIntegerDV(m_engine.ResolveIdentifier(nullptr, nullptr, "N", &slot, nullptr, nullptr))->GetVal(), 5);
    EXPECT_EQ(slot, 1000000000);
}

TEST_F(ResolveTest, FieldCallbackStartsAtTheGivenValue)
{
    std::unique_ptr<CZuDV> hello = m_stack->hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(hello.get(), "Kind", 1);
    ZuSetMbrText(hello.get(), "Text", "hey");
    CFormula f;
    CFormula::Value v;
    ASSERT_TRUE(f.Parse("Packet_field.Text[2]", nullptr));
    v = f.Evaluate(ZuResolveFieldOperand, hello.get());
    EXPECT_EQ(v.type, CFormula::Value::Number); // the octets of Text
    EXPECT_EQ(v.whole, 'y');
    ASSERT_TRUE(f.Parse("Packet_field.Kind", nullptr));
    EXPECT_EQ(f.Evaluate(ZuResolveFieldOperand, hello.get()).whole, 1);
    ASSERT_TRUE(f.Parse("Exists(Packet_field.Value)", nullptr));
    EXPECT_EQ(f.Evaluate(ZuResolveFieldOperand, hello.get()).whole, 0); // never set: absent
    ASSERT_TRUE(f.Parse("Exists(Packet_field)", nullptr));
    EXPECT_EQ(f.Evaluate(ZuResolveFieldOperand, hello.get()).whole, 1);
    EXPECT_EQ(f.Evaluate(ZuResolveFieldOperand, nullptr).whole, 0);
}

struct CLValueCase
{
    const char* formula;
    CZuDTD* expected; // null: no type
    int32_t index;
    const char* error;
};

TEST_F(ResolveTest, AssignmentTargetTypes)
{
    CZuEngine::CNativeDTRegSample* sample = GetNativeDTRegSample();
    CZuDTD* helloValue = m_stack->hello->GetSubDTDByPath(CZuValPath("Value"), 0);
    const CLValueCase cases[] = {
        {"Settings.Logging.Verbosity", sample->GetVerbosityDTD(), -1, ""},
        {"settings", sample->GetSettingsDTD(), -1, ""},
        {"getTime", ZuGetEngineClockDTD(), -1, ""},
        {"nothing", nullptr, -1, "Unknown identifier: nothing"},
        {"nothing.a[2]", nullptr, 2, "Unknown identifier: nothing"},
        {"n", CZuDTDInteger::Default(), -1, ""},
        {"Len(s)", nullptr, -9, ""},
        {"Exists(n)", nullptr, -9, ""},
        {"s[1]", CZuDTDInteger::Default(), 1, ""},
        {"s.2", CZuDTDInteger::Default(), 2, ""},
        {"bits[0]", CZuDTDInteger::Default(), 0, ""},
        {"oid[1]", CZuDTDInteger::Default(), 1, ""},
        {"c[0]", CZuDTDCharStr::Default(), 0, ""},
        {"arr[0]", CZuDTDInteger::Default(), 0, ""},
        {"n[0]", CZuDTDInteger::Default(), 0, ""}, // no element type: the type itself
        {"x", m_stack->hello, -1, ""},
        {"x.Value", helloValue, -1, ""},
        {"xv", helloValue, -1, ""},
        {"n.part", nullptr, -1, "Identifier 'n' does not have fields or can not be used with field path"},
        {"x.Nope", nullptr, -1, "Identifier 'x' does not have field 'Nope'"},
        {"x.Value.3", nullptr, -1, "Field 'Value' is not indexable"},
    };
    for (const CLValueCase& c : cases) {
        SCOPED_TRACE(c.formula);
        CFormula f;
        ASSERT_TRUE(f.Parse(c.formula, nullptr));
        CString error;
        int32_t index = -9;
        EXPECT_EQ(f.GetLValueDTD(m_engine.GetRunVariables(), &error, &index), c.expected);
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(error.GetString(), c.error);
    }
    // Outputs are optional; a formula that is no single identifier has no target type.
    CFormula none;
    EXPECT_EQ(none.GetLValueDTD(m_engine.GetRunVariables(), nullptr, nullptr), nullptr);
}

} // namespace
