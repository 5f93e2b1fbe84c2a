#include "datatypes/datatypes.h"
#include "flowchart/model/Actions.h"
#include "stack/pdutree/PDUTree.h"

#include <gtest/gtest.h>

// An assigned Send action keeps its value texts, keyed by the values of its own tree.
TEST(SendActionTextsTest, AssignmentReKeysTextsIntoItsOwnTree)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct type;
    type.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
    type.AddMbr(CZuIdentified("B"), &u8, FALSE, nullptr);
    std::unique_ptr<CZuDV> v(type.CreateDV(0, nullptr, -1));
    CZuDVRef(v.get(), 0).GetSubValByName("A").SetVal(1);
    CZuDVRef(v.get(), 0).GetSubValByName("B").SetVal(2);

    CZuMSActionSend src;
    src.m_PDUTree = CZuObjectPDUTree(v.get());
    src.m_PDUTree.InsertChild(new CZuPDUNode(v->Clone(0, 0).release()));
    const CZuDV* root = src.m_PDUTree.GetValue();
    const CZuDV* deep = src.m_PDUTree.GetChild(0)->GetValue()->GetSubValAt(1);
    ASSERT_NE(deep, nullptr);
    src.m_ValueMap.emplace_back(root, "root text");
    src.m_ValueMap.emplace_back(deep, "deep text");
    src.m_ValueMap.emplace_back(v.get(), "a key outside the tree");

    CZuMSActionSend dst;
    dst = src;
    ASSERT_EQ(dst.m_ValueMap.size(), 2u);
    EXPECT_EQ(dst.m_ValueMap[0].first, dst.m_PDUTree.GetValue());
    EXPECT_STREQ(dst.m_ValueMap[0].second, "root text");
    EXPECT_EQ(dst.m_ValueMap[1].first, dst.m_PDUTree.GetChild(0)->GetValue()->GetSubValAt(1));
    EXPECT_STREQ(dst.m_ValueMap[1].second, "deep text");
    EXPECT_NE(dst.m_ValueMap[1].first, deep);

    // The source may go: the copy's keys stay valid.
    CZuMSActionSend again;
    {
        CZuMSActionSend tmp;
        tmp = dst;
        again = tmp;
    }
    ASSERT_EQ(again.m_ValueMap.size(), 2u);
    EXPECT_EQ(again.m_ValueMap[1].first, again.m_PDUTree.GetChild(0)->GetValue()->GetSubValAt(1));

    dst = dst; // self-assignment changes nothing
    EXPECT_EQ(dst.m_ValueMap.size(), 2u);
}
