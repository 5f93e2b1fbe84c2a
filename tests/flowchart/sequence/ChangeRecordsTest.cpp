// The change records of one block edit applied to other steps: message types, additional PCOs,
// assignments and PDUs, on the small stack of the sequence tests.
#include "SmallStackFixture.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flowtest::CAss;
using flowtest::CPCOs;
using flowtest::Ids;

class ChangeRecordsTest : public flowtest::CSmallStackTest
{
protected:
    // The names of the types, for readable comparisons.
    static std::string Names(const CZuGnrlzdPDUTypes& types)
    {
        std::string out;
        for (int64_t i = 0; i < types.GetSize(); ++i)
            out += std::string(i ? "," : "") + types[i].GetName().GetString();
        return out;
    }
    // One step: the change alone in a list, offered with the flags.
    static int32_t Apply(CZuMSAction& step, std::unique_ptr<CZuMSChange> change, DWORD flags = 0,
                         CZuMSActionList* splitOff = nullptr)
    {
        CZuMSChanges list;
        list.Add(std::move(change));
        return ZuApplyChanges(step, list, flags, splitOff);
    }
    static CZuDV* WithX(CZuDV* v, int x)
    {
        ZuSetMbrInt(v, "x", x);
        return v;
    }
    static std::unique_ptr<CZuMSChangeVarAss> AssChange(int32_t forSend, const CAss& from, const CAss& to,
                                                        int32_t singleType = 0, int32_t keyList = 0)
    {
        auto c = std::make_unique<CZuMSChangeVarAss>(forSend, singleType, keyList);
        c->m_Old = from;
        c->m_New = to;
        return c;
    }
    // The PDUs of the tree in pre-order as "descriptor-name x" items.
    std::string Tree(const CZuPDUNode& node) const
    {
        std::string out;
        if (const CZuDV* v = node.GetValue()) {
            const CZuDTD* d = v->GetDTD();
            out = d == &frame ? "Frame" : d == &seg ? "Seg" : d == &seg2 ? "Seg2" : d == &query ? "Query" : "Other";
            CZuDVRef ref(v, 1);
            CZuValPath x("x");
            if (const CZuDV* f = ref.FindByPathReadOnly(x)) out += std::to_string(CZuDVRef(f, 1).GetVal64());
        }
        std::string children;
        for (int64_t i = 0; i < node.GetChildCount(); ++i)
            children += (i ? "," : "") + Tree(*node.GetChild(i));
        return children.empty() ? out : out + "(" + children + ")";
    }
    // A Send of Frame(L) carrying Seg(U) carrying Query(D), each with x = 1.
    CZuMSActionSend Stacked()
    {
        CZuMSActionSend s;
        s.m_PDUTree.SetValue(WithX(Value(&frame), 1));
        auto* seg1 = new CZuPDUNode(WithX(Value(&seg), 1));
        seg1->InsertChild(new CZuPDUNode(WithX(Value(&query), 1)));
        s.m_PDUTree.InsertChild(seg1);
        return s;
    }
};

TEST_F(ChangeRecordsTest, MessageTypesAreAddedReplacedAndRemoved)
{
    const CZuGnrlzdPDUType Q = Type(D, &query), S = Type(U, &seg), O = Type(X, &other), none;
    struct Case
    {
        std::vector<CZuGnrlzdPDUType> expected;
        CZuGnrlzdPDUType from, to;
        int32_t answer;
        std::string after;
    } cases[] = {
        // Removing A from a Receive that expects A and B leaves B; a Receive without A stays.
        {{Q, S}, Q, none, 1, "U.Seg"},      {{S}, Q, none, 0, "U.Seg"},         {{S}, none, Q, 1, "U.Seg,D.Query"},
        {{Q, S}, Q, O, 1, "X.Other,U.Seg"}, {{S, Q}, Q, O, 1, "U.Seg,X.Other"},
    };
    for (const Case& c : cases) {
        CZuGnrlzdPDUTypes types;
        for (const auto& t : c.expected)
            types.Add(t);
        CZuMSActionReceive r(types);
        SCOPED_TRACE(Names(types) + " -> " + c.after);
        EXPECT_EQ(Apply(r, std::make_unique<CZuMSChangeMsgType>(c.from, c.to)), c.answer);
        EXPECT_EQ(Names(r.m_ExpectedTypes), c.after);
        // Send steps do not expect types.
        CZuMSActionSend s;
        EXPECT_EQ(Apply(s, std::make_unique<CZuMSChangeMsgType>(c.from, c.to)), 0);
    }
}

TEST_F(ChangeRecordsTest, AdditionalPCOsAndTheAmbiguityCheck)
{
    struct Case
    {
        CPCOs before;
        CZuPCO *from, *to;
        DWORD flags;
        int32_t answer;
        CPCOs after;
    } cases[] = {
        // T settles the choice between U and T; dropping it makes the set ambiguous again.
        {CPCOs(), nullptr, nullptr, 0, 0, CPCOs()},
        {List({T}), T, nullptr, 1, 0, List({T})},
        {List({T}), T, nullptr, 0, 1, CPCOs()},
        {List({T}), T, U, 1, 1, List({U})},
        {List({T}), X, U, 1, 0, List({T})},
        // Added when a candidate and not yet listed.
        {List({T}), nullptr, L, 1, 1, List({T, L})},
        {List({T}), nullptr, T, 1, 0, List({T})},
        {List({T}), nullptr, X, 1, 0, List({T})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ids(c.before) + " " + (c.from ? c.from->GetId().GetString() : "-") + " -> " +
                     (c.to ? c.to->GetId().GetString() : "-"));
        CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
        r.m_AdditionalPCOs = c.before;
        EXPECT_EQ(Apply(r, std::make_unique<CZuMSChangeXPCO>(c.from, c.to), c.flags), c.answer);
        EXPECT_EQ(Ids(r.m_AdditionalPCOs), Ids(c.after));
    }
}

TEST_F(ChangeRecordsTest, AssignmentChangesReachTheirOwnSide)
{
    const CAss vSeg = Ass(Type(U, &seg)), vOther = Ass(Type(X, &other));
    CAss wSeg = vSeg;
    wSeg.m_strVarName = "w";
    CAss added = Ass(Type(U, &seg), -1, "n");
    CAss removed = vSeg;
    removed.m_strVarName.Empty();
    CAss empty;
    struct Case
    {
        const char* what;
        int32_t forSend, singleType, keyList;
        CAss from, to;
        int32_t answer;
        std::string assignments, key;
    } cases[] = {
        {"rename", 0, 0, 0, vSeg, wSeg, 1, "w", "v"},
        {"in the key", 0, 0, 1, vSeg, wSeg, 1, "v", "w"},
        {"another type", 0, 0, 0, vOther, wSeg, 0, "v", "v"},
        // With a single expected type any entry of the name and path matches.
        {"single type", 0, 1, 0, vOther, wSeg, 1, "w", "v"},
        {"removed", 0, 0, 0, vSeg, removed, 1, "", "v"},
        {"added", 0, 0, 0, empty, added, 1, "v,n", "v"},
        {"added twice", 0, 0, 0, empty, vSeg, 0, "v", "v"},
        {"a Send's entry", 1, 0, 0, vSeg, wSeg, 0, "v", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(U, &seg)));
        r.m_Assignments.Add(vSeg);
        r.m_InstanceKey.Add(vSeg);
        EXPECT_EQ(Apply(r, AssChange(c.forSend, c.from, c.to, c.singleType, c.keyList)), c.answer);
        std::string names, key;
        for (int64_t i = 0; i < r.m_Assignments.GetSize(); ++i)
            names += (i ? "," : "") + std::string(r.m_Assignments[i].GetVarName().GetString());
        for (int64_t i = 0; i < r.m_InstanceKey.GetSize(); ++i)
            key += (i ? "," : "") + std::string(r.m_InstanceKey[i].GetVarName().GetString());
        EXPECT_EQ(names, c.assignments);
        EXPECT_EQ(key, c.key);
    }
    // A Send matches its entries by the PCO of the old entry's type and ignores Receive entries.
    CZuMSActionSend s;
    s.m_Assignments.Add(vSeg);
    EXPECT_EQ(Apply(s, AssChange(0, vSeg, wSeg)), 0);
    CAss wholeU = Ass(Whole(U));
    EXPECT_EQ(Apply(s, AssChange(1, wholeU, wSeg)), 1);
    EXPECT_STREQ(s.m_Assignments[0].GetVarName(), "w");
    EXPECT_EQ(Apply(s, AssChange(1, Ass(Type(X, &other), -1, "w"), vSeg)), 0);
}

TEST_F(ChangeRecordsTest, PDUChangesEditDeleteReplaceAndAdd)
{
    std::unique_ptr<CZuDV> seg1(WithX(Value(&seg), 1)), seg5(WithX(Value(&seg), 5)), seg2v(WithX(Value(&seg2), 2)),
        frame1(WithX(Value(&frame), 1)), other3(WithX(Value(&other), 3)), query7(WithX(Value(&query), 7)),
        query1(WithX(Value(&query), 1));
    struct Case
    {
        const char* what;
        int32_t treeMode;
        const CZuDV *from, *to, *anchor;
        int32_t answer;
        std::string after;
        size_t splitOff;
    } cases[] = {
        {"edit in tree mode", 1, seg1.get(), seg5.get(), nullptr, 1, "Frame1(Seg5(Query1))", 0},
        // The PDU already holds the new value: nothing to change.
        {"edit to the same value", 1, seg5.get(), seg1.get(), nullptr, 0, "Frame1(Seg1(Query1))", 0},
        // A leaf goes from its parent; a PDU with PDUs above gives way to them (the tree's node
        // deletion).
        {"delete a leaf", 0, query1.get(), nullptr, nullptr, 1, "Frame1(Seg1)", 0},
        {"delete a carrier", 0, seg1.get(), nullptr, nullptr, 1, "Query1", 0},
        {"no such PDU", 1, other3.get(), seg5.get(), nullptr, 0, "Frame1(Seg1(Query1))", 0},
        // A layer replaced in list mode keeps the PDUs that can stand on the new layer...
        {"layer kept above", 0, seg1.get(), seg2v.get(), nullptr, 1, "Frame1(Seg22(Query1))", 0},
        // ...and splits off those that cannot, each as a new Send.
        {"layer split off", 0, frame1.get(), other3.get(), nullptr, 1, "Other3", 1},
        {"added under the anchor", 1, nullptr, seg2v.get(), frame1.get(), 1, "Frame1(Seg1(Query1),Seg22)", 0},
        {"anchor not in the tree", 1, nullptr, seg2v.get(), other3.get(), 0, "Frame1(Seg1(Query1))", 0},
        {"anchor cannot carry it", 1, nullptr, other3.get(), frame1.get(), 0, "Frame1(Seg1(Query1))", 0},
        {"added in list mode", 0, nullptr, query7.get(), nullptr, 1, "Frame1(Seg1(Query1,Query7))", 0},
        {"nowhere to stand", 0, nullptr, other3.get(), nullptr, 0, "Frame1(Seg1(Query1))", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZuMSActionSend s = Stacked();
        CZuMSActionList splitOff;
        EXPECT_EQ(Apply(s, std::make_unique<CZuMSChangePDU>(c.treeMode, c.from, c.to, c.anchor), 0, &splitOff),
                  c.answer);
        EXPECT_EQ(Tree(s.m_PDUTree), c.after);
        ASSERT_EQ(splitOff.size(), c.splitOff);
        if (c.splitOff) {
            auto* split = dynamic_cast<CZuMSActionSend*>(splitOff[0].get());
            ASSERT_NE(split, nullptr);
            EXPECT_EQ(Tree(split->m_PDUTree), "Seg1(Query1)");
        }
        // Receive steps carry no packet to edit.
        CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(U, &seg)));
        EXPECT_EQ(Apply(r, std::make_unique<CZuMSChangePDU>(c.treeMode, c.from, c.to, c.anchor)), 0);
    }
    // A layer put in list mode keeps the editor's text for the new PDU; the texts of PDUs that
    // left the tree go with them.
    CZuMSActionSend texts = Stacked();
    texts.m_ValueMap.emplace_back(texts.m_PDUTree.GetChild(0)->GetValue(), "old text");
    auto replace = std::make_unique<CZuMSChangePDU>(0, seg1.get(), seg2v.get(), nullptr);
    replace->m_Text = "typed";
    EXPECT_EQ(Apply(texts, std::move(replace)), 1);
    ASSERT_EQ(texts.m_ValueMap.size(), 1u);
    EXPECT_EQ(texts.m_ValueMap[0].first, texts.m_PDUTree.GetChild(0)->GetValue());
    EXPECT_STREQ(texts.m_ValueMap[0].second, "typed");
    // The only PDU of a tree is not deleted.
    CZuMSActionSend single;
    single.m_PDUTree.SetValue(WithX(Value(&frame), 1));
    EXPECT_EQ(Apply(single, std::make_unique<CZuMSChangePDU>(0, frame1.get(), nullptr, nullptr)), 0);
    EXPECT_EQ(Tree(single.m_PDUTree), "Frame1");
}

TEST_F(ChangeRecordsTest, ThePDUChangeOwnsCopiesAndTheListClonesThem)
{
    std::unique_ptr<CZuDV> seg1(WithX(Value(&seg), 1)), seg5(WithX(Value(&seg), 5));
    auto change = std::make_unique<CZuMSChangePDU>(1, seg1.get(), nullptr, nullptr);
    ASSERT_NE(change->GetOld(), nullptr);
    EXPECT_NE(change->GetOld(), seg1.get());
    EXPECT_EQ(change->GetNew(), nullptr);
    change->SetNewValue(seg5.get());
    ASSERT_NE(change->GetNew(), nullptr);
    EXPECT_NE(change->GetNew(), seg5.get());
    seg5.reset(); // the change keeps its own copy
    CZuMSChanges list;
    list.Add(std::move(change));
    list.Add(std::make_unique<CZuMSChangeVarId>("a", "b"));
    CZuMSChanges copy;
    copy = list;
    copy.AppendClones(copy);
    ASSERT_EQ(copy.m_Items.size(), 4u);
    auto* cloned = dynamic_cast<const CZuMSChangePDU*>(copy.m_Items[2].get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned->GetNew(), dynamic_cast<const CZuMSChangePDU*>(list.m_Items[0].get())->GetNew());
    CZuMSActionSend s = Stacked();
    EXPECT_EQ(ZuApplyChanges(s, copy, 0), 1);
    EXPECT_EQ(Tree(s.m_PDUTree), "Frame1(Seg5(Query1))");
}

TEST_F(ChangeRecordsTest, SleepAndProcedureStartsFollowNoChange)
{
    std::unique_ptr<CZuDV> seg1(WithX(Value(&seg), 1));
    CZuMSChanges all;
    all.Add(std::make_unique<CZuMSChangeMsgType>(CZuGnrlzdPDUType(), Type(U, &seg)));
    all.Add(std::make_unique<CZuMSChangeXPCO>(nullptr, L));
    all.Add(std::make_unique<CZuMSChangePDU>(0, nullptr, seg1.get(), nullptr));
    all.Add(AssChange(1, CAss(), Ass(Type(U, &seg))));
    all.Add(std::make_unique<CZuMSChangeVarId>("v", "w"));
    all.Add(std::make_unique<CZuMSChangeProcIds>("P", "Q"));
    CZuMSActionSleep sleep(10);
    CZuMSActionProcStart start(nullptr);
    EXPECT_EQ(ZuApplyChanges(sleep, all, 1), 0);
    EXPECT_EQ(ZuApplyChanges(start, all, 1), 0);
}

} // namespace
