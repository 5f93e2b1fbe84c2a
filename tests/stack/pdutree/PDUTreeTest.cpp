#include "datatypes/model/DVStrings.h"
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

class PDUTree : public ::testing::Test
{
protected:
    CZuDV* Int(int64_t v)
    {
        CZuDV* d = u16.CreateDV(0, nullptr, -1).release();
        CZuDVRef(d, 0).SetVal(v);
        return d;
    }
    // root(1) - {a(2) - {c(4)}, b(3)}
    void Fill(CZuObjectPDUTree& t)
    {
        t.SetValue(Int(1));
        auto* a = new CZuPDUNode(Int(2));
        t.InsertChild(a);
        t.InsertChild(new CZuPDUNode(Int(3)));
        a->InsertChild(new CZuPDUNode(Int(4)));
    }
    static std::string Shape(const CZuPDUNode& n)
    {
        std::string s = n.GetValue() ? std::to_string(CZuDVRef(n.GetValue(), 1).GetVal64()) : "-";
        if (n.GetChildCount()) {
            s += "(";
            for (int64_t i = 0; i < n.GetChildCount(); ++i)
                s += (i ? "," : "") + Shape(*n.GetChild(i));
            s += ")";
        }
        return s;
    }
    static bool AllFlags(const CZuPDUNode& n, DWORD flag, bool set)
    {
        if (n.GetValue() && ((n.GetValue()->GetFlags() & flag) != 0) != set) return false;
        for (int64_t i = 0; i < n.GetChildCount(); ++i)
            if (!AllFlags(*n.GetChild(i), flag, set)) return false;
        return true;
    }
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
};

TEST_F(PDUTree, CopiesUseTheCreationFlags)
{
    CZuObjectPDUTree zero(0u);
    Fill(zero);
    CZuObjectPDUTree copy(zero);
    EXPECT_EQ(copy.GetCreationFlags(), 0u);
    EXPECT_EQ(Shape(copy), "1(2(4),3)");
    EXPECT_NE(copy.GetValue(), zero.GetValue());
    EXPECT_TRUE(AllFlags(copy, ZU_DV_SAMPLE, false));
    CZuObjectPDUTree sixteen;
    sixteen = zero;
    EXPECT_EQ(sixteen.GetCreationFlags(), 16u);
    EXPECT_EQ(Shape(sixteen), "1(2(4),3)");
    EXPECT_TRUE(AllFlags(sixteen, ZU_DV_SAMPLE, true));
    CZuObjectPDUTree sub(*zero.GetChild(0), 0);
    EXPECT_EQ(Shape(sub), "2(4)");
}

TEST_F(PDUTree, SelfAndSubtreeAssignment)
{
    CZuObjectPDUTree t;
    Fill(t);
    t = t;
    EXPECT_EQ(Shape(t), "1(2(4),3)");
    t = *t.GetChild(0); // a node of its own
    EXPECT_EQ(Shape(t), "2(4)");
}

TEST_F(PDUTree, AdoptFreeAndOneNodeForms)
{
    CZuObjectPDUTree adopted(TRUE, Int(9)); // deleted with the tree (the sanitizer checks)
    EXPECT_EQ(Shape(adopted), "9");
    std::unique_ptr<CZuDV> v(Int(5));
    CZuObjectPDUTree copied(v.get());
    EXPECT_NE(copied.GetValue(), v.get());
    CZuObjectPDUTree none(static_cast<const CZuDV*>(nullptr));
    EXPECT_TRUE(none.IsEmptyTree());
    CZuObjectPDUTree t;
    Fill(t);
    t.FreePDUTreeValues();
    EXPECT_TRUE(t.IsEmptyTree());
    EXPECT_EQ(std::string(t.GetRuntimeClass()->m_lpszClassName), "CZuObjectPDUTree");
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CZuObjectPDUTree")->CreateObject());
    EXPECT_EQ(static_cast<CZuObjectPDUTree*>(made.get())->GetCreationFlags(), 16u);
}

TEST_F(PDUTree, ValueArrayCopyTakesFlags16)
{
    CZuObjectDVs a(0);
    a.Add(Int(1));
    a.Add(nullptr);
    CZuObjectDVs b(a);
    EXPECT_EQ(b.GetCreationFlags(), 16u);
    ASSERT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b[1], nullptr);
    EXPECT_NE(b[0], a[0]);
}

TEST_F(PDUTree, NodeOperations)
{
    CZuObjectPDUTree t;
    Fill(t);
    EXPECT_EQ(Shape(*ZuGetFirstLeaf(&t, 1)), "4");
    EXPECT_EQ(ZuGetFirstLeaf(&t, 0), &t);
    CZuPDUNode* level = t.GetChild(0)->InsertLevel(Int(7));
    EXPECT_EQ(Shape(t), "1(2(7(4)),3)");
    EXPECT_EQ(level->GetParent(), t.GetChild(0));
    // Siblings swap places; the parent (a plain integer here) has no transformer to prepare.
    CZuObjectPDUTree s;
    s.InsertChild(new CZuPDUNode(Int(2)));
    s.InsertChild(new CZuPDUNode(Int(3)));
    s.InsertChild(new CZuPDUNode(Int(4)));
    EXPECT_TRUE(ZuSwapSiblingPDUNodes(s.GetChild(2), s.GetChild(0)));
    EXPECT_EQ(Shape(s), "-(4,3,2)");
    EXPECT_FALSE(ZuSwapSiblingPDUNodes(s.GetChild(0), &t));
}

// Freeing a tree deletes its values in the order of the pre-order walk, whatever the shape (empty
// child slots, nodes without a value), and leaves the root without value and children.
TEST_F(PDUTree, FreeingDeletesTheValuesInPreOrder)
{
    static std::vector<int64_t> deleted;
    class CNoted : public CZuDVInteger
    {
    public:
        CNoted(CZuDTDInteger* dtd, int64_t n) : CZuDVInteger(dtd, 0, nullptr, -1) { StorePlainVal(n); }
        ~CNoted() override { deleted.push_back(m_nVal); }
    };
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        CZuObjectPDUTree t;
        int64_t next = 0;
        const auto value = [&]() -> CZuDV* { return rng() % 5 == 0 ? nullptr : new CNoted(&u16, next++); };
        t.SetValue(value());
        std::vector<CZuPDUNode*> nodes{&t};
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) {
            CZuPDUNode* parent = nodes[rng() % nodes.size()];
            auto* node = new CZuPDUNode(value());
            // Now and then past the end: the slots between stay empty.
            const int64_t at = rng() % 4 == 0 ? parent->GetChildCount() + static_cast<int64_t>(rng() % 3) : -1;
            parent->InsertChild(node, at);
            nodes.push_back(node);
        }
        std::vector<int64_t> expected;
        for (CZuPDUNode* pos = &t; pos;)
            if (CZuDV* v = CZuPDUNode::GetNext(pos, 0)->GetValue()) expected.push_back(CZuDVRef(v, 1).GetVal64());
        deleted.clear();
        t.FreePDUTreeValues();
        EXPECT_EQ(expected, deleted);
        EXPECT_TRUE(t.IsEmptyTree());
    }
}

} // namespace
