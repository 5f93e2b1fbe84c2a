// The arc-name tree of object identifiers.
#include "datatypes/encoding/OIDArcTree.h"

#include "datatypes/model/DV.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OIDArcTree, RegisteredNodesAreThere)
{
    CZuOIDArcTree* root = CZuOIDArcTree::Get();
    ASSERT_EQ(root->GetChildCount(), 3);
    CZuOIDArcTree* itu = root->FindChild(0);
    ASSERT_NE(itu, nullptr);
    EXPECT_STREQ(itu->Node().ident.GetIdText(), "itu-t");
    EXPECT_STREQ(itu->Node().ident.GetAliasText(), "ccitt");
    EXPECT_EQ(itu->Node().nRegisteredOnly, 1);
    CZuOIDArcTree* rec = itu->FindChild(0);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->FindChild(1), nullptr);
    EXPECT_STREQ(rec->FindChild(1)->Node().ident.GetIdText(), "a");
    EXPECT_STREQ(rec->FindChild(26)->Node().ident.GetIdText(), "z");
    EXPECT_EQ(rec->FindChild(27), nullptr);
    EXPECT_EQ(itu->FindChild(34)->Node().nClosed, 1);
    EXPECT_EQ(root->FindChildByName("joint-iso-ccitt")->Node().nArc, 2u);
    EXPECT_EQ(root->FindChild(1)->FindChild(2)->Node().nRegisteredOnly, 0);
}

TEST(OIDArcTree, ClosedNodeRefusesUnlessForced)
{
    CZuOIDArcTree tree;
    CZuOIDArcNode rootVal;
    rootVal.nRegisteredOnly = 1;
    tree.SetValue(rootVal);
    CZuOIDArcNode itu;
    itu.nRegisteredOnly = 1;
    CZuOIDArcTree* ituNode = tree.AddChild(itu);
    CZuOIDArcNode closed;
    closed.nArc = 34;
    closed.nClosed = 1;
    ituNode->AddChild(closed);

    const std::vector<CZuOIDArcTree::CArc> path = {{0, nullptr}, {34, nullptr}, {5, "five"}};
    try {
        tree.InsertPath(path, 0, FALSE);
        FAIL();
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61251);
    }
    tree.InsertPath(path, 0, TRUE);
    CZuOIDArcTree* five = ituNode->FindChild(34)->FindChild(5);
    ASSERT_NE(five, nullptr);
    EXPECT_STREQ(five->Node().ident.GetIdText(), "five");
    // Below a registered-only node a new arc is refused.
    EXPECT_THROW(tree.InsertPath({{0, nullptr}, {7, nullptr}}, 0, TRUE), CZuExceptionDV);
}
