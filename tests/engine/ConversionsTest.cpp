// Conversions between values of different descriptors, the addition of a number to a value, the
// convertibility tests, the run-time assignments of Send and Receive blocks with their detail
// lines, and the hash of instance keys.
#include "EngineVarsFixture.h"

#include "datatypes/model/DVKinds.h"
#include "engine/automation/UDVarVals.h"
#include "engine/exec/Conversions.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace enginetest;

namespace {

std::string Octets(const CZuDV* v)
{
    const CZuDVOctetStr* o = ZuAsOctetStrDV(v);
    std::string s;
    for (UINT i = 0; o && i < o->GetLengthInBytes(); ++i)
        s += static_cast<char>(o->GetOctetAt(i));
    return s;
}

HRESULT OleCode(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const COleException& e) {
        return e.m_sc;
    } catch (const CException&) {
        return E_FAIL;
    }
    return S_OK;
}

TEST(Conversions, EqualsAcrossKinds)
{
    struct Case
    {
        std::unique_ptr<CZuDV> a, b;
        int32_t equal;
    };
    Case cases[] = {
        {IntVal(1), BoolVal(true), 1},         {BoolVal(false), IntVal(0), 1},        {IntVal(2), BoolVal(true), 0},
        {CharsVal("5"), IntVal(5), 1},         {CharsVal("05"), IntVal(5), 0},        {IntVal(7), IntVal(7), 1},
        {CharsVal("abc"), CharsVal("ABC"), 0}, {CharsVal("abc"), CharsVal("abc"), 1},
    };
    for (Case& c : cases)
        EXPECT_EQ(ZuEqualsConverted(c.a.get(), c.b.get()), c.equal)
            << c.a->GetText().str() << " / " << c.b->GetText().str();
    // A structure and an integer have no conversion.
    auto hello = Stack().hello->CreateDV(0, nullptr, -1);
    auto n = IntVal(1);
    EXPECT_EQ(OleCode([&] { ZuEqualsConverted(hello.get(), n.get()); }), DISP_E_TYPEMISMATCH);
}

TEST(Conversions, AssignThroughTextsAndBetweenIntegersAndBooleans)
{
    auto n = IntVal(0);
    auto text = CharsVal("42");
    EXPECT_EQ(ZuAssignConverted(text.get(), n.get(), 1), 1);
    EXPECT_EQ(ZuAsIntegerDV(n.get())->GetVal(), 42);
    auto b = BoolVal(true);
    EXPECT_EQ(ZuAssignConverted(b.get(), n.get(), 1), 1);
    EXPECT_EQ(ZuAsIntegerDV(n.get())->GetVal(), 1);
    auto target = BoolVal(false);
    auto seven = IntVal(7);
    EXPECT_EQ(ZuAssignConverted(seven.get(), target.get(), 1), 1);
    EXPECT_TRUE(ZuAsBooleanDV(target.get())->GetVal());
    // A number into a text takes its text.
    auto s = CharsVal("");
    EXPECT_EQ(ZuAssignConverted(seven.get(), s.get(), 1), 1);
    EXPECT_EQ(s->GetText(), CString("7"));

    // No conversion: strict raises the type mismatch, otherwise 0 and the target unchanged.
    auto hello = Stack().hello->CreateDV(0, nullptr, -1);
    EXPECT_EQ(ZuAssignConverted(hello.get(), n.get(), 0), 0);
    EXPECT_EQ(ZuAsIntegerDV(n.get())->GetVal(), 1);
    EXPECT_EQ(OleCode([&] { ZuAssignConverted(hello.get(), n.get(), 1); }), DISP_E_TYPEMISMATCH);
    // A text that the integer cannot read is no conversion either.
    auto word = CharsVal("many");
    EXPECT_EQ(ZuAssignConverted(word.get(), n.get(), 0), 0);
    EXPECT_EQ(ZuAsIntegerDV(n.get())->GetVal(), 1);
}

TEST(Conversions, ReadOnlyTargetIsRefused)
{
    auto target = CZuDTDInteger::Default()->CreateDV(ZU_DV_READONLY, nullptr, -1);
    auto source = IntVal(3);
    try {
        ZuAssignConverted(source.get(), target.get(), 0);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61230);
    }
}

TEST(Conversions, AddToValue)
{
    auto n = IntVal(5);
    EXPECT_EQ(ZuAddToValue(n.get(), 1), 1);
    EXPECT_EQ(ZuAsIntegerDV(n.get())->GetVal(), 6);

    struct OctetCase
    {
        std::string in;
        int64_t amount;
        std::string out;
    } octets[] = {
        {std::string("\xff\x01", 2), 1, std::string("\x00\x02", 2)},
        {std::string("\x00\x01", 2), -1, std::string("\xff\x00", 2)},
        {std::string("\xff\xff", 2), 1, std::string("\x00\x00", 2)}, // the carry out of the last octet goes
        {std::string("\x10", 1), 0x100, std::string("\x10", 1)},
        {std::string("\x01\x00\x00", 3), 0x10000, std::string("\x01\x00\x01", 3)},
    };
    for (const OctetCase& c : octets) {
        auto o = OctetsVal(c.in);
        EXPECT_EQ(ZuAddToValue(o.get(), c.amount), 1);
        EXPECT_EQ(Octets(o.get()), c.out);
    }

    struct DigitCase
    {
        const char* in;
        int64_t amount;
        int32_t result;
        const char* out;
    } digits[] = {
        {"19", 1, 1, "29"}, // the first digit is the least significant
        {"91", 1, 1, "02"},  {"1-2", 19, 1, "0-4"},
        {"10", -1, 1, "00"}, {"00", -1, 0, "00"}, // a borrow below 0 leaves the value
        {"ab", 1, 0, "ab"},                       // no digit to change
    };
    for (const DigitCase& c : digits) {
        auto s = CharsVal(c.in);
        EXPECT_EQ(ZuAddToValue(s.get(), c.amount), c.result) << c.in;
        EXPECT_EQ(s->GetText(), CString(c.out)) << c.in;
    }
    auto hello = Stack().hello->CreateDV(0, nullptr, -1);
    EXPECT_EQ(ZuAddToValue(hello.get(), 1), 0);
    auto b = BoolVal(true);
    EXPECT_EQ(ZuAddToValue(b.get(), 1), 0);
}

TEST(Conversions, Convertibility)
{
    CZuDTD* i = CZuDTDInteger::Default();
    CZuDTD* r = CZuDTDReal::Default();
    CZuDTD* b = CZuDTDBoolean::Default();
    CZuDTD* s = CZuDTDCharStr::Default();
    CZuDTD* o = CZuDTDOctetStr::Default();
    CZuDTD* any = CZuDTDAny::Default();
    CZuDTD* st = Stack().hello;
    struct Case
    {
        CZuDTD* a;
        CZuDTD* b;
        bool strict, loose;
    } cases[] = {
        {i, i, true, true},    {i, b, true, true},    {b, i, true, true},    {i, r, true, false},
        {r, i, true, true},    {i, s, false, true},   {s, i, false, true},   {o, s, false, true},
        {st, any, true, true}, {st, i, false, false}, {st, s, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZuIsConvertibleWith(c.a, c.b), c.strict)
            << c.a->GetKindName().str() << " " << c.b->GetKindName().str();
        EXPECT_EQ(ZuIsLooselyConvertibleWith(c.a, c.b), c.loose)
            << c.a->GetKindName().str() << " " << c.b->GetKindName().str();
    }
}

class VarAssTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeFormula::Install();
        m_stack = &Stack();
        m_engine.SetProvider(m_stack->provider);
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(MakeVar("n", CZuDTDInteger::Default(), IntVal(42)));
        vars.Add(MakeVar("k", CZuDTDInteger::Default(), IntVal(9)));
        vars.Add(MakeVar("t", CZuDTDOctetStr::Default(), OctetsVal("ab")));
        m_pdu = m_stack->hello->CreateDV(0, nullptr, -1);
        ZuSetMbrInt(m_pdu.get(), "Kind", 1);
    }

    CZuEngine::CUDVarAss Ass(const char* var, std::initializer_list<const char*> path)
    {
        CZuEngine::CUDVarAss a;
        a.m_strVarName = var;
        a.m_pduType = CZuGnrlzdPDUType(m_stack->demo, m_stack->hello);
        for (const char* step : path)
            a.m_path.AddStep(step);
        return a;
    }
    int32_t Apply(CZuEngine::CUDVarAss& a, int32_t type, CString* error, CZuFormatted* details, CZuDV* pdu = nullptr)
    {
        return m_engine.ApplyVarAss(nullptr, a, type, nullptr, pdu ? pdu : m_pdu.get(), error, details);
    }
    CZuDV* Var(const char* name) { return m_engine.GetRunValues().GetValueByName(name); }

    CTestStack* m_stack = nullptr;
    CZuEngine m_engine;
    std::unique_ptr<CZuDV> m_pdu;
};

TEST_F(VarAssTest, SendSideCreatesTheMemberAndReceiveSideReadsIt)
{
    auto send = Ass("n", {"Value"});
    CZuFormatted details;
    ASSERT_EQ(Apply(send, 0, nullptr, &details), 1);
    ASSERT_EQ(details.GetSubItemCount(), 1);
    EXPECT_NE(details.GetSubItem(0).GetText().Find(" (= "), -1) << details.GetSubItem(0).GetText().str();
    ASSERT_TRUE(ZuMbr(m_pdu.get(), "Value"));
    EXPECT_EQ(ZuIntOf(ZuMbr(m_pdu.get(), "Value")), 42);

    auto receive = Ass("k", {"Value"});
    EXPECT_EQ(Apply(receive, 1, nullptr, nullptr), 1);
    EXPECT_EQ(ZuAsIntegerDV(Var("k"))->GetVal(), 42);
    auto compare = Ass("n", {"Value"});
    EXPECT_EQ(Apply(compare, 2, nullptr, nullptr), 1);
    ZuAsIntegerDV(Var("n"))->SetVal(41);
    CZuFormatted failed;
    EXPECT_EQ(Apply(compare, 2, nullptr, &failed), 0);
    ASSERT_EQ(failed.GetSubItemCount(), 1);
    EXPECT_EQ(failed.GetSubItem(0).GetText().Left(26), CString("Error: comparison 'n == De"));
    EXPECT_EQ(failed.GetSubItem(0).GetSubItemCount(), 2);
}

TEST_F(VarAssTest, AbsentReceiveFieldIsNotAnError)
{
    auto receive = Ass("k", {"Value"});
    CZuFormatted details;
    EXPECT_EQ(Apply(receive, 1, nullptr, &details), 0);
    ASSERT_EQ(details.GetSubItemCount(), 1);
    const CString line = details.GetSubItem(0).GetText();
    EXPECT_EQ(line.Left(1), CString("'")) << line.str();
    EXPECT_EQ(line.Right(std::strlen("' not assigned: PDU field absent")), CString("' not assigned: PDU field absent"));
    EXPECT_EQ(ZuAsIntegerDV(Var("k"))->GetVal(), 9);
}

TEST_F(VarAssTest, FailedConversionGivesTheErrorTexts)
{
    // An octet string of two octets does not go into an integer field.
    auto send = Ass("t", {"Value"});
    CString error;
    CZuFormatted details;
    EXPECT_EQ(Apply(send, 0, &error, &details), 0);
    EXPECT_FALSE(error.IsEmpty());
    ASSERT_EQ(details.GetSubItemCount(), 1);
    EXPECT_EQ(details.GetSubItem(0).GetText().Left(8), CString("Error: '"));
}

TEST_F(VarAssTest, MissingVariableOrPacketIsAnEngineError)
{
    auto unknown = Ass("nosuch", {"Value"});
    struct Case
    {
        int32_t type;
        bool withPDU;
        const char* start;
    } cases[] = {
        {1, true, "unknown variable in assignment '"},
        {2, true, "unknown variable in comparison '"},
    };
    for (const Case& c : cases) {
        try {
            Apply(unknown, c.type, nullptr, nullptr);
            FAIL() << "no error";
        } catch (const CExceptionEx& e) {
            EXPECT_EQ(e.GetCode(), 62023);
            EXPECT_EQ(e.GetPlainMessage().Left(std::strlen(c.start)), CString(c.start)) << e.GetPlainMessage().str();
        }
    }
    auto known = Ass("n", {"Value"});
    try {
        m_engine.ApplyVarAss(nullptr, known, 1, nullptr, nullptr, nullptr, nullptr);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetPlainMessage().Left(40), CString("PDU of the proper type not found in the "));
    }
}

TEST_F(VarAssTest, InstanceKeysCombineWithXor)
{
    CZuEngine::CUDVarAsses keys;
    keys.Add(Ass("n", {"Value"}));
    keys.Add(Ass("k", {"Value"}));
    uint32_t h1 = 0, h2 = 0, hn = 0;
    EXPECT_EQ(m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, keys, nullptr, h1),
              1);
    CZuEngine::CUDVarAsses swapped;
    swapped.Add(keys[1]);
    swapped.Add(keys[0]);
    EXPECT_EQ(
        m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, swapped, nullptr, h2), 1);
    EXPECT_EQ(h1, h2);
    CZuEngine::CUDVarAsses one;
    one.Add(keys[0]);
    m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, one, nullptr, hn);
    EXPECT_EQ(hn, static_cast<uint32_t>(Var("n")->GetHash()));
    // Two parts of equal value cancel; a disabled part counts for nothing.
    ZuAsIntegerDV(Var("k"))->SetVal(42);
    m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, keys, nullptr, h1);
    EXPECT_EQ(h1, 0u);
    keys[1].m_dwFlags |= 1;
    m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, keys, nullptr, h1);
    EXPECT_EQ(h1, hn);
    // A part without a variable has no value.
    keys.Add(Ass("nosuch", {"Value"}));
    EXPECT_EQ(m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, keys, nullptr, h2),
              0);
    EXPECT_EQ(h2, hn);
}

TEST_F(VarAssTest, InstanceKeyFromTheReceivedTree)
{
    ZuSetMbrInt(m_pdu.get(), "Value", 42);
    CZuPDUNode tree(m_pdu.get());
    CArrayEx<CZuPCO*> pcos;
    pcos.Add(m_stack->demo);
    CZuEngine::CUDVarAsses keys;
    keys.Add(Ass("n", {"Value"}));
    uint32_t fromTree = 0, fromVars = 0;
    EXPECT_EQ(m_engine.ComputeInstanceKey(nullptr, nullptr, &tree, nullptr, pcos, keys, &m_engine.GetRunVariables(),
                                          fromTree),
              1);
    EXPECT_EQ(
        m_engine.ComputeInstanceKey(nullptr, &m_engine.GetRunValues(), nullptr, nullptr, {}, keys, nullptr, fromVars),
        1);
    EXPECT_EQ(fromTree, fromVars); // the field converted to the variable's type hashes alike
    // A PCO outside the list, or a field that is absent, gives no value.
    CArrayEx<CZuPCO*> others;
    others.Add(m_stack->other);
    EXPECT_EQ(m_engine.ComputeInstanceKey(nullptr, nullptr, &tree, nullptr, others, keys, &m_engine.GetRunVariables(),
                                          fromTree),
              0);
    CZuEngine::CUDVarAsses absent;
    absent.Add(Ass("n", {"Text"}));
    EXPECT_EQ(m_engine.ComputeInstanceKey(nullptr, nullptr, &tree, nullptr, pcos, absent, &m_engine.GetRunVariables(),
                                          fromTree),
              0);
    tree.SetValue(nullptr);
}

} // namespace
