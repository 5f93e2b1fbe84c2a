// Steps following renamed variables and procedures, and the services the model calls.
#include "flowchart/sequence/SequenceChanges.h"
#include "../StackRegistryFixture.h"

#include <gtest/gtest.h>

namespace {

CZuMSChanges Renames(const char* from, const char* to)
{
    CZuMSChanges list;
    list.Add(std::make_unique<CZuMSChangeVarId>(from, to));
    return list;
}

TEST(SequenceChangesTest, RenameInOperationsCountsArgumentsToo)
{
    CZuMSActionOperations ops;
    ops.m_Ops.Add(flowtest::Op(0, "x", "x + 1"));
    CZuEngineRecords::CUDVarOp print = flowtest::Op(3, "", "");
    print.m_args.Add("x");
    print.m_args.Add("x * 2");
    print.m_args.Add("\"x\"");
    ops.m_Ops.Add(print);
    EXPECT_EQ(ZuApplyChanges(ops, Renames("x", "y"), 0), 1);
    EXPECT_STREQ(ops.m_Ops[0].m_strX, "y");
    EXPECT_STREQ(ops.m_Ops[0].m_strY, "y + 1");
    EXPECT_STREQ(ops.m_Ops[1].m_args[0], "y");
    EXPECT_STREQ(ops.m_Ops[1].m_args[1], "y * 2");
    EXPECT_STREQ(ops.m_Ops[1].m_args[2], "\"x\"");

    // An operation that names the variable only among its arguments still reports the change.
    CZuMSActionOperations argsOnly;
    argsOnly.m_Ops.Add(print);
    EXPECT_EQ(ZuApplyChanges(argsOnly, Renames("x", "z"), 0), 1);
    EXPECT_STREQ(argsOnly.m_Ops[0].m_args[0], "z");
    EXPECT_EQ(ZuApplyChanges(argsOnly, Renames("unused", "w"), 0), 0);
}

TEST(SequenceChangesTest, ProcessRenamesItsTextsAndProcedureCalls)
{
    CZuMSActionProcess p;
    p.m_Delay = "n * 10";
    p.m_Count = "n";
    p.m_Ops.Add(flowtest::Op(4, "Init", ""));
    EXPECT_EQ(ZuApplyChanges(p, Renames("n", "count"), 0), 1);
    EXPECT_STREQ(p.m_Delay, "count * 10");
    EXPECT_STREQ(p.m_Count, "count");
    EXPECT_STREQ(p.m_Period, "1000");
    CZuMSChanges procs;
    procs.Add(std::make_unique<CZuMSChangeProcIds>("Init", "Start"));
    EXPECT_EQ(ZuApplyChanges(p, procs, 0), 1);
    EXPECT_STREQ(p.m_Ops[0].m_strX, "Start");
    EXPECT_EQ(ZuApplyChanges(p, procs, 0), 0);
}

TEST(SequenceChangesTest, AssignmentsFollowVariableRenames)
{
    CZuMSActionReceive r;
    r.m_Assignments.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    r.m_InstanceKey.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    EXPECT_EQ(ZuApplyChanges(r, Renames("v", "w"), 0), 1);
    EXPECT_STREQ(r.m_Assignments[0].GetVarName(), "w");
    EXPECT_STREQ(r.m_InstanceKey[0].GetVarName(), "w");
    CZuMSActionSend s;
    s.m_Assignments.Add(flowtest::Ass("v", flowtest::Primitive(0), "x"));
    EXPECT_EQ(ZuApplyChanges(s, Renames("w", "v"), 0), 0);
    EXPECT_EQ(ZuApplyChanges(s, Renames("v", "w"), 0), 1);
    CZuMSActionSleep sleep(1);
    EXPECT_EQ(ZuApplyChanges(sleep, Renames("v", "w"), 0), 0);
}

TEST(SequenceChangesTest, RenamesOfTexts)
{
    CString name = "x";
    EXPECT_EQ(ZuApplyRenames(Renames("x", "y"), name, false), 1);
    EXPECT_STREQ(name, "y");
    CString formula = "y+yy";
    EXPECT_EQ(ZuApplyRenames(Renames("y", "z"), formula, false), 0);
    EXPECT_EQ(ZuApplyRenames(Renames("y", "z"), formula, true), 1);
    EXPECT_STREQ(formula, "z+yy");
    CZuMSChangeProcIds procs("A", "B");
    CString proc = "a";
    EXPECT_EQ(ZuApplyToProcName(procs, proc), 0);
}

TEST(SequenceChangesTest, ServicesCallTheStepsOwnOperations)
{
    const ZuMSActionServices old = ZuInstallMSActionServices();
    CZuMSActionSleep sleep(300);
    EXPECT_STREQ(ZuGetActionDescription(sleep, TRUE), "Sleep   (T = 300 ms)");
    CZuMSActionOperations ops;
    ops.m_Ops.Add(flowtest::Op(0, "x", "1"));
    ZuGetMSActionServices().applyChange(ops, CZuMSChangeVarId("x", "y"), 0);
    EXPECT_STREQ(ops.m_Ops[0].m_strX, "y");
    ZuSetMSActionServices(old);
}

} // namespace
