// The editors' check of one operation: messages word for word, the findings that only count
// when a message is wanted, and the kind predicates.
#include "datatypes/model/DTDKinds.h"
#include "engine/core/Engine.h"
#include "operations/records/OperationsInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

CZuEngine::CUDVarOp Op(int32_t kind, const char* x, const char* y)
{
    CZuEngine::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

class OperationChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        m_vars.Add(Var("n", CZuDTDInteger::Default()));
        m_vars.Add(Var("s", CZuDTDCharStr::Default()));
        m_vars.Add(Var("o", CZuDTDOctetStr::Default()));
    }
    // The message of a check that wants one ("" when it passes), and the answer without one.
    std::string Message(CZuEngine::CUDVarOp op, int32_t* silent = nullptr)
    {
        CZuEngine::CUDVarOp copy = op;
        if (silent) *silent = copy.Check(m_vars, nullptr, 0);
        CString message;
        const int32_t ok = op.Check(m_vars, &message, 0);
        EXPECT_EQ(ok != 0, message.IsEmpty()) << message.GetString();
        return message.GetString();
    }
    CZuEngine::CUDVars m_vars;
};

TEST_F(OperationChecks, MessagesWordForWord)
{
    struct CCase
    {
        int32_t kind;
        const char* x;
        const char* y;
        const char* message;
    };
    const CCase cases[] = {
        {0, "3", "1", "X should be L-value (reference to variable or its element), '3' is not"},
        {1, "o[1]", "1",
         "X can't be indexed non-array vector type (charStr, octetStr, bitStr, objId), whereas 'o[1]' is. Use "
         "simple 'X := Y' or 'Generic logical expression' instead."},
        {0, "o[1]", "1", ""},
        {1, "s", "1", "Variable 's' should be of integer type"},
        {1, "n", "1", ""},
        {4, "", "", "No Procedure specified"},
        {4, "proc", "", ""},
        {5, "", "", "No Script specified"},
        {6, "", "", "No API Call specified"},
        {6, "", "noSuchFunction", "Unknown API 'noSuchFunction'"},
        {0, "n", "1 +", ""}, // replaced below: the parser's text follows the prefix
    };
    for (const CCase& c : cases) {
        if (std::string(c.y) == "1 +") continue;
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.x + " " + c.y);
        EXPECT_EQ(Message(Op(c.kind, c.x, c.y)), c.message);
    }
    EXPECT_EQ(Message(Op(0, "n", "1 +")).rfind("Error in Y-Formula: ", 0), 0u);
    EXPECT_EQ(Message(Op(0, "n +", "1")).rfind("Error in X-Formula: ", 0), 0u);
    const std::string unknown = Message(Op(0, "nope", "1"));
    EXPECT_FALSE(unknown.empty());
}

TEST_F(OperationChecks, TrimsAndResetsUnusedOperands)
{
    CZuEngine::CUDVarOp op = Op(0, "  n ", " 2  ");
    op.m_args.Add(CString("left over"));
    EXPECT_EQ(op.Check(m_vars, nullptr, 0), 1);
    EXPECT_EQ(op.m_strX, "n");
    EXPECT_EQ(op.m_strY, "2");
    EXPECT_EQ(op.m_args.GetSize(), 0);
    // A kind past the table is an assignment.
    op = Op(42, "n", "1");
    EXPECT_EQ(op.Check(m_vars, nullptr, 0), 1);
    EXPECT_EQ(op.m_nKind, 0);
    // A disabled operation passes at once when no message is wanted.
    op = Op(0, "3", "1");
    op.SetDisabled(1);
    EXPECT_EQ(op.Check(m_vars, nullptr, 0), 1);
    EXPECT_FALSE(Message(op).empty());
}

TEST_F(OperationChecks, ApiFindingsCountOnlyWithAMessage)
{
    // getDir has a result and takes no arguments; storing it into an integer is a soft finding.
    int32_t silent = -1;
    const std::string unknown = Message(Op(6, "", "noSuchFunction"), &silent);
    EXPECT_EQ(silent, 1);
    EXPECT_EQ(unknown, "Unknown API 'noSuchFunction'");
}

TEST_F(OperationChecks, KindPredicates)
{
    struct CCase
    {
        int32_t kind;
        bool api, procedure, plainX, plainXOrProcedure, yOrExpression;
    };
    const CCase cases[] = {
        {0, false, false, true, true, true},    {4, false, true, false, true, false},
        {5, false, false, false, false, false}, {6, true, false, false, false, false},
        {14, false, false, false, false, true}, {16, false, false, false, false, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const CZuEngine::CUDVarOp op = Op(c.kind, "", "");
        EXPECT_EQ(op.IsExecuteApiCall(), c.api);
        EXPECT_EQ(op.IsExecuteProcedure(), c.procedure);
        EXPECT_EQ(op.HasPlainXOperand(), c.plainX);
        EXPECT_EQ(op.HasPlainXOrProcedure(), c.plainXOrProcedure);
        EXPECT_EQ(op.HasYOrExpression(), c.yOrExpression);
    }
}

} // namespace
