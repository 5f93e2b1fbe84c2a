#include "operations/records/OperationText.h"
#include "datatypes/paths/ValPath.h"

#include <gtest/gtest.h>

namespace {

CZuUDVarOp Op(int32_t kind, const char* x, const char* y, std::initializer_list<const char*> args = {})
{
    CZuUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    for (const char* a : args)
        op.m_args.Add(CString(a));
    return op;
}

TEST(OperationText, OneLineTexts)
{
    struct Case
    {
        CZuUDVarOp op;
        bool withArgs;
        bool space;
        bool check;
        const char* text;
    } cases[] = {
        {Op(1, "n", "1"), true, false, false, "n := n + 1"},
        {Op(0, "x", "(a + b) // sum"), true, false, true, "x := a + b"},
        {Op(0, "x", "(a + b)"), true, false, false, "x := (a + b)"},
        {Op(5, "r", "calc", {"a", "b"}), true, false, false, "r := calc(a, b)"},
        {Op(5, "r", "calc", {"a", "b"}), true, true, false, "r := calc (a, b)"},
        {Op(5, "", "calc", {"a"}), false, false, false, "calc(<Args>)"},
        {Op(5, "", "calc"), true, false, false, "calc"},
        {Op(6, "", "time"), true, false, false, "time()"},
        {Op(6, "t", "time"), true, true, false, "t := time()"},
        {Op(4, "proc", ""), true, false, false, "proc"},
        {Op(3, "", "", {"a", "(b)"}), true, false, true, "Print a, b"},
        {Op(13, "", ""), true, false, false, "Stop"},
        {Op(14, "", "a > 1"), true, false, false, "a > 1"},
        {Op(15, "p.q", ""), true, false, false, "Remove p.q"},
        {Op(8, "a", "b"), true, false, false, "a <> b"},
        {Op(0, "<Y>", "v"), true, false, false, "v := v"},
        {Op(16, "a", "b"), true, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuOpGetText(c.op, c.withArgs, c.space, c.check), c.text) << c.text;
    CZuUDVarOp stop = Op(13, "", "0");
    stop.m_bOptions = CZuUDVarOp::optDisabled;
    EXPECT_EQ(ZuOpGetText(stop, true, false, false), "//Stop, return 0");
}

TEST(OperationText, OperandRulesByKind)
{
    // Columns: HasXOrProcedure HasXOperand HasYOperand NeedsYFormula UsesX UsesY HasValueY StoresToX,
    // with X and Y both non-empty; a second row set with both empty.
    const char* full[17] = {"11111111", "11111111", "11111111", "00000000", "10000000", "11101101",
                            "11101101", "11111110", "11111110", "11111110", "11111110", "11111110",
                            "11111110", "00110110", "00110110", "11001000", "00000000"};
    const char* empty[17] = {"11111111", "11111111", "11111111", "00000000", "10000000", "11100100",
                             "11100100", "11111110", "11111110", "11111110", "11111110", "11111110",
                             "11111110", "00110000", "00110110", "11001000", "00000000"};
    for (int kind = 0; kind <= 16; ++kind) {
        for (int e = 0; e < 2; ++e) {
            const CZuUDVarOp op = e ? Op(kind, "", "") : Op(kind, "x", "y");
            const bool got[8] = {ZuOpHasXOrProcedure(op), ZuOpHasXOperand(op), ZuOpHasYOperand(op),
                                 ZuOpNeedsYFormula(op),   ZuOpUsesX(op),       ZuOpUsesY(op),
                                 ZuOpHasValueY(op),       ZuOpStoresToX(op)};
            const char* want = e ? empty[kind] : full[kind];
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(got[i], want[i] == '1') << "kind " << kind << " column " << i << " empty " << e;
        }
    }
    EXPECT_TRUE(ZuOpIsExecuteProcedure(Op(4, "", "")));
    EXPECT_FALSE(ZuOpIsExecuteProcedure(Op(5, "", "")));
}

TEST(OperationText, KindLabels)
{
    EXPECT_EQ(ZuOpGetKindLabel(0), "X := Y");
    EXPECT_EQ(ZuOpGetKindLabel(9), "X > Y");
    EXPECT_EQ(ZuOpGetKindLabel(3), "Print");
    EXPECT_EQ(ZuOpGetKindLabel(15), "Remove optional field or array element");
    EXPECT_EQ(ZuOpGetKindLabel(16), "");
    EXPECT_EQ(ZuOpGetKindLabel(-1), "");
}

TEST(OperationText, ReceiveSideCheckConstraintsUpgrade)
{
    const CString send = CZuValPath("Settings", "SendSide", "Check constraints").ToScriptIds().ToStr();
    const CString receive = CZuValPath("Settings", "ReceiveSide", "Check constraints").ToScriptIds().ToStr();
    CZuEngineRecords::CUDVarOps ops;
    ops.Add(Op(0, "a", "1"));
    CString lower = send;
    lower.MakeLower();
    ops.Add(Op(0, lower, "0"));
    ops.Add(Op(0, send, "1"));
    ZuAddReceiveSideCheckConstraints(ops);
    ASSERT_EQ(ops.GetSize(), 4);
    EXPECT_EQ(ops[2].m_strX, receive);
    EXPECT_EQ(ops[2].m_strY, "0");
    ZuAddReceiveSideCheckConstraints(ops); // already there: unchanged
    EXPECT_EQ(ops.GetSize(), 4);
    CZuEngineRecords::CUDVarOps none;
    none.Add(Op(1, send, "1")); // not an Assign
    ZuAddReceiveSideCheckConstraints(none);
    EXPECT_EQ(none.GetSize(), 1);
}

} // namespace
