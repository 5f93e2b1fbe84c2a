#include "flowchart/model/SDL.h"

#include <gtest/gtest.h>

#include <memory>

// Backups, restores and clones of nodes and actions are independent of their sources.
TEST(NodeCopyTest, BackupRestoresOperationsWithEveryArgument)
{
    CZuSDLNodeOperations node;
    node.m_TID.Generate();
    node.m_Flags = 5;
    node.m_Action.m_Ops.SetSize(2);
    node.m_Action.m_Ops[1].m_nKind = 5;
    node.m_Action.m_Ops[1].m_strX = "Proc";
    node.m_Action.m_Ops[1].m_args.Add("a1");
    node.m_Action.m_Ops[1].m_args.Add("a2");
    const CZuSDLNodeOperations backup = node;
    node.m_Action.m_Ops[1].m_args[0] = "changed";
    node.m_Action.m_Ops.SetSize(1);
    node.m_Flags = 0;
    node = backup;
    ASSERT_EQ(node.m_Action.m_Ops.GetSize(), 2);
    EXPECT_EQ(node.m_Flags, 5u);
    ASSERT_EQ(node.m_Action.m_Ops[1].m_args.GetSize(), 2);
    EXPECT_STREQ(node.m_Action.m_Ops[1].m_args[0], "a1");
    EXPECT_STREQ(node.m_Action.m_Ops[1].m_strX, "Proc");
    node = node; // self-assignment changes nothing
    EXPECT_EQ(node.m_Action.m_Ops.GetSize(), 2);
}

TEST(NodeCopyTest, ClonedReceiveOutlivesItsNode)
{
    std::unique_ptr<CZuMSAction> clone;
    {
        auto node = std::make_unique<CZuSDLNodeReceive>();
        node->m_Action.m_AuxText = "expect";
        node->m_Action.m_AuxTexts.Add("s");
        node->m_Action.m_InstanceKey.SetSize(2);
        node->m_Action.m_State = 2;
        clone = node->m_Action.Clone();
    }
    auto* r = dynamic_cast<CZuMSActionReceive*>(clone.get());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->m_AuxText, "expect");
    EXPECT_STREQ(r->m_AuxTexts[0], "s");
    EXPECT_EQ(r->m_InstanceKey.GetSize(), 2);
    EXPECT_EQ(r->GetEditState(), 2);
}

TEST(NodeCopyTest, ProcStartCloneKeepsOwnerAndAssignmentKeepsOwnOwner)
{
    CZuSDLNodeProcStart a, b;
    a.m_Name = "P";
    a.m_Action.m_Aux2 = 7;
    auto clone = a.m_Action.Clone();
    EXPECT_EQ(dynamic_cast<CZuMSActionProcStart*>(clone.get())->m_Node, &a);
    b = a;
    EXPECT_STREQ(b.m_Name, "P");
    EXPECT_EQ(b.m_Action.m_Node, &b);
    EXPECT_EQ(b.m_Action.m_Aux2, 7);
}
