// Queries on variables, assignments and operations, and the identifier hash.
#include "EngineVarsFixture.h"

#include "engine/queries/Queries.h"
#include "engine/settings/NativeDTReg.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

class QueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeFormula::Install();
        m_stack = &Stack();
    }
    CZuGnrlzdPDUType Hello() { return CZuGnrlzdPDUType(m_stack->demo, m_stack->hello); }
    CZuDTD* HelloMbr(const char* name) { return m_stack->hello->GetSubDTDByPath(CZuValPath(name), 0); }

    CTestStack* m_stack = nullptr;
};

TEST_F(QueriesTest, VariableTypes)
{
    CZuEngine::CUDVar own = MakeVar("own", CZuDTDBoolean::Default());
    own.m_likeType = Hello();
    own.m_likePath.AddStep("NoSuchField"); // not looked at: the variable has its own type
    EXPECT_FALSE(own.IsDeclaredLikeField());
    EXPECT_EQ(own.GetDTD(), CZuDTDBoolean::Default());

    CZuEngine::CUDVar like = MakeLikeVar("like", Hello(), {"Text"});
    EXPECT_TRUE(like.IsDeclaredLikeField());
    EXPECT_EQ(like.GetDTD(), HelloMbr("Text"));
    EXPECT_EQ(&like.GetFieldPath(), &like.m_likePath);
    EXPECT_EQ(MakeLikeVar("whole", Hello(), {}).GetDTD(), m_stack->hello);
    EXPECT_EQ(MakeLikeVar("lost", Hello(), {"Nope"}).GetDTD(), nullptr);
    EXPECT_EQ(MakeLikeVar("none", CZuGnrlzdPDUType(), {"Text"}).GetDTD(), nullptr);

    EXPECT_STREQ(MakeVar("n", CZuDTDInteger::Default(), IntVal(12)).GetValueText().GetString(), "12");
    EXPECT_STREQ(MakeVar("n", CZuDTDInteger::Default()).GetValueText().GetString(), "");
}

TEST_F(QueriesTest, CopyValueToField)
{
    std::unique_ptr<CZuDV> hello = m_stack->hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(hello.get(), "Kind", 1);
    ZuSetMbrInt(hello.get(), "Value", 4);

    CZuEngine::CUDVar value = MakeLikeVar("v", Hello(), {"Value"});
    EXPECT_TRUE(value.CopyValueToField(hello.get())); // no value: nothing copied
    EXPECT_EQ(ZuIntOf(ZuMbr(hello.get(), "Value")), 4);

    auto fifty = HelloMbr("Value")->CreateDV(0, nullptr, -1);
    ZuAsIntegerDV(fifty.get())->SetVal(50);
    value.SetValue(std::move(fifty));
    EXPECT_TRUE(value.CopyValueToField(hello.get()));
    EXPECT_EQ(ZuIntOf(ZuMbr(hello.get(), "Value")), 50);

    // A value without the field, and a value whose type does not fit the field.
    std::unique_ptr<CZuDV> bye = m_stack->bye->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(bye.get(), "Kind", 2);
    EXPECT_FALSE(value.CopyValueToField(bye.get()));
    EXPECT_FALSE(value.CopyValueToField(nullptr));
    CZuEngine::CUDVar text = MakeLikeVar("t", Hello(), {"Value"});
    text.SetValue(CharsVal("words"));
    EXPECT_FALSE(text.CopyValueToField(hello.get()));
    EXPECT_EQ(ZuIntOf(ZuMbr(hello.get(), "Value")), 50);
}

struct CPathCase
{
    std::vector<const char*> path;
    bool wildcards;
    const char* concrete;
};

TEST_F(QueriesTest, AssignmentPaths)
{
    const CPathCase cases[] = {
        {{"a", ".*", "b"}, true, "a[0].b"},
        {{"a", "2", ".*"}, true, "a[2][.*]"}, // the first special element is an
                                              // index: unchanged
        {{".+", "3", "c"}, true, "[0][0].c"},
        {{"a", "b"}, false, "a.b"},
        {{}, false, ""},
    };
    for (const CPathCase& c : cases) {
        CZuEngine::CUDVarAss ass;
        for (const char* step : c.path)
            ass.m_path.AddStep(step);
        SCOPED_TRACE(ass.m_path.ToStr().GetString());
        EXPECT_EQ(ass.HasWildcards(), c.wildcards);
        EXPECT_STREQ(ass.GetConcretePath().ToStr().GetString(), c.concrete);
    }
    CZuEngine::CUDVarAss ass;
    ass.m_strVarName = "v";
    ass.m_strFormula = "Packet_field";
    ass.m_pduType = Hello();
    ass.m_nSameTypeIdx = 2;
    EXPECT_STREQ(ass.GetVarName().GetString(), "v");
    EXPECT_STREQ(ass.GetFormulaText().GetString(), "Packet_field");
    int32_t same = -9;
    EXPECT_EQ(ass.GetPDUType(&same), Hello());
    EXPECT_EQ(same, 2);
    EXPECT_EQ(ass.GetPDUType(nullptr), Hello());

    std::unique_ptr<CZuDV> hello = m_stack->hello->CreateDV(0, nullptr, -1);
    ZuSetMbrText(hello.get(), "Text", "x");
    ass.m_path.AddStep("Text");
    EXPECT_TRUE(ass.IsFieldIn(hello.get()));
    ass.m_path.RemoveAll();
    ass.m_path.AddStep("Nope");
    EXPECT_FALSE(ass.IsFieldIn(hello.get()));
    EXPECT_FALSE(ass.IsFieldIn(nullptr));
}

TEST_F(QueriesTest, AssignmentFormulaIsCompiledOnce)
{
    CZuEngine::CUDVarAss ass;
    ass.m_strFormula = "a b";
    const int before = CFakeFormula::ParseCount();
    CString error;
    CFormula& first = ass.GetFormula(&error);
    EXPECT_STREQ(error.GetString(), "Syntax error at 'a b'");
    EXPECT_EQ(CFakeFormula::LastOptions(), 16u);
    error = "kept";
    CFormula& second = ass.GetFormula(&error);
    EXPECT_EQ(&first, &second);
    EXPECT_STREQ(error.GetString(), "kept");
    EXPECT_EQ(CFakeFormula::ParseCount(), before + 1);

    CZuEngine::CUDVarAss good;
    good.m_strFormula = "Packet_field[1]";
    error = "old";
    EXPECT_TRUE(good.GetFormula(&error).IsCompiled());
    EXPECT_STREQ(error.GetString(), ""); // the empty parse error differs, so it is written
    EXPECT_TRUE(good.GetFormula(nullptr).IsCompiled());
}

TEST_F(QueriesTest, OperationKindsAnswerTheirShapes)
{
    // Kind: target, target for 5 and 6 with an X text, expression, expression or call, action.
    struct CKindCase
    {
        int32_t kind;
        bool target;
        bool expr;
        bool exprOrCall;
        bool action;
    };
    const CKindCase cases[] = {
        {0, true, true, true, true},    {1, true, true, true, true},      {2, true, true, true, true},
        {3, false, false, false, true}, {4, false, false, false, true},   {5, true, false, true, true},
        {6, true, false, true, true},   {7, true, true, true, false},     {8, true, true, true, false},
        {9, true, true, true, false},   {10, true, true, true, false},    {11, true, true, true, false},
        {12, true, true, true, false},  {13, false, true, true, true},    {14, false, true, true, false},
        {15, true, false, false, true}, {16, false, false, false, false}, {-1, false, false, false, false},
    };
    for (const CKindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        CZuEngine::CUDVarOp op;
        op.m_nKind = c.kind;
        op.m_strX = "x";
        op.m_strY = "y";
        EXPECT_EQ(op.HasTarget(), c.target);
        EXPECT_EQ(op.HasExpr(), c.expr);
        EXPECT_EQ(op.HasExprOrCall(), c.exprOrCall);
        EXPECT_EQ(CZuEngine::CUDVarOp::IsAction(c.kind), c.action);
        op.m_strX.Empty();
        op.m_strY.Empty();
        if (c.kind == 5 || c.kind == 6) {
            EXPECT_FALSE(op.HasTarget());
        }
        if (c.kind == 13) {
            EXPECT_FALSE(op.HasExpr());
            EXPECT_FALSE(op.HasExprOrCall());
        }
    }
}

TEST_F(QueriesTest, CollectVarNamesByWholeWordsWithoutCase)
{
    CZuEngine::CUDVars vars;
    for (const char* n : {"counter", "counter2", "a", "b", "unused"})
        vars.Add(MakeVar(n, CZuDTDInteger::Default()));
    auto collect = [&](int32_t kind, const char* x, const char* y, std::vector<const char*> args) {
        CZuEngine::CUDVarOp op;
        op.m_nKind = kind;
        op.m_strX = x;
        op.m_strY = y;
        for (const char* a : args)
            op.m_args.Add(a);
        CArrayEx<CString> names;
        op.CollectVarNames(vars, names);
        std::string joined;
        for (int64_t i = 0; i < names.GetSize(); ++i)
            joined += std::string(i ? "," : "") + names[i].GetString();
        return joined;
    };
    EXPECT_EQ(collect(3, "", "", {"\"Counter = \"", "Counter", "counter2"}), "counter,counter2");
    EXPECT_EQ(collect(3, "", "", {"counter2 + 1"}), "counter2"); // counter is no whole word there
    EXPECT_EQ(collect(0, "t", "a + B * a_", {}), "t,a,b");
    EXPECT_EQ(collect(1, "a", "A", {}), "a"); // each name once
    EXPECT_EQ(collect(4, "", "a", {"b"}), "");
    EXPECT_EQ(collect(13, "", "b", {}), "b");
    EXPECT_EQ(collect(14, "", "a&b", {}), "a,b");
    EXPECT_EQ(collect(5, "res", "a", {"b"}), "res,b"); // Y is not searched for a call
    EXPECT_EQ(collect(6, "", "", {"unused(1)"}), "unused");
    EXPECT_EQ(collect(15, "a", "b", {}), "a");
    EXPECT_EQ(collect(99, "a", "b", {}), "");
}

TEST_F(QueriesTest, TargetTypes)
{
    CZuEngine::CUDVars vars;
    vars.Add(MakeVar("s", CZuDTDOctetStr::Default()));
    vars.Add(MakeLikeVar("h", Hello(), {}));
    auto target = [&](int32_t kind, const char* x, CString& error) {
        CZuEngine::CUDVarOp op;
        op.m_nKind = kind;
        op.m_strX = x;
        return op.GetTargetDTD(vars, &error);
    };
    CString error;
    EXPECT_EQ(target(0, "Settings.Logging.Verbosity", error), GetNativeDTRegSample()->GetVerbosityDTD());
    EXPECT_EQ(CFakeFormula::LastOptions(), 48u);
    EXPECT_EQ(target(1, "s[0]", error), CZuDTDInteger::Default());
    EXPECT_EQ(target(15, "h.Text", error), HelloMbr("Text"));
    EXPECT_STREQ(error.GetString(), "");
    EXPECT_EQ(target(0, "nothing", error), nullptr);
    EXPECT_STREQ(error.GetString(), "Unknown identifier: nothing");
    error = "untouched";
    EXPECT_EQ(target(0, "1bad name", error), nullptr); // a parse error is not reported here
    EXPECT_STREQ(error.GetString(), "untouched");
    EXPECT_EQ(target(3, "s", error), nullptr); // Print has no target
    EXPECT_EQ(target(6, "", error), nullptr);
    EXPECT_EQ(target(0, "Len(s)", error), nullptr); // a length is not assignable
    EXPECT_EQ(target(0, "h.Nope", error), nullptr);
    EXPECT_STREQ(error.GetString(), "Identifier 'h' does not have field 'Nope'");
}

GUID Tid(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    GUID g;
    const uint32_t words[4] = {w0, w1, w2, w3};
    std::memcpy(&g, words, sizeof g);
    return g;
}

TEST(TidHash, ParkMillerStepOverTheFirstThreeWords)
{
    EXPECT_EQ(ZuHashTID(Tid(0, 0, 0, 77)), 0u);
    EXPECT_EQ(ZuHashTID(Tid(1, 0, 0, 5)), 16807u);
    EXPECT_EQ(ZuHashTID(Tid(0xFFFFFFFF, 1, 1, 0)), 16807u);      // the sum wraps to 1
    EXPECT_EQ(ZuHashTID(Tid(0xFFFFFFFF, 0, 0, 0)), 2147466840u); // -16807 + 2147483647
    EXPECT_EQ(ZuHashTID(Tid(127773, 0, 0, 0)), 2147480811u);     // q 1, r 0: -2836, made positive
}

} // namespace
