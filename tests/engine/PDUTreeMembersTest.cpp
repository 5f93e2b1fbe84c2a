// The late-binding members of the PDU-tree accessor, called through its script face as a script
// calls them, on a tree with branches (the decoder's trees from the wire are in the IP tests).
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/TypePaths.h"
#include "engine/run/PDUTreeAccessor.h"

#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// R carries A and B; A carries C and D.
//
//          C   D
//           \ /
//            A   B
//             \ /
//              R
struct CBranchedTree
{
    CBranchedTree()
    {
        for (const char* name : {"R", "A", "B", "C", "D"}) {
            values.push_back(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
            CZuPDUNode* node = std::string(name) == "R" ? &root : new CZuPDUNode;
            node->SetValue(values.back().get());
            nodes[name] = node;
            names[node] = name;
        }
        root.InsertChild(nodes["A"]);
        root.InsertChild(nodes["B"]);
        nodes["A"]->InsertChild(nodes["C"]);
        nodes["A"]->InsertChild(nodes["D"]);
    }
    // The name of the node behind an accessor's face, "-" for Null, "?" for anything else.
    std::string NameOf(const VARIANT& v) const
    {
        if (v.vt == VT_NULL) return "-";
        auto* acc = v.vt == VT_DISPATCH
                        ? dynamic_cast<CZuPDUTreeAccessor*>(CZuIDispatchImplWoTI::FromIDispatch(v.pdispVal))
                        : nullptr;
        if (!acc) return "?";
        auto it = names.find(acc->GetTree());
        return it == names.end() ? "?" : it->second;
    }
    // The names of a list member's elements, read by For Each and again by index.
    std::string ListOf(ScriptHost& host, const char* member) const
    {
        ScriptCall list = host.Get(member);
        if (!list.Ok() || !list.result.Dispatch()) return "failed";
        ScriptHost items(list.result.Dispatch());
        std::vector<ScriptVariant> each;
        if (FAILED(items.Enumerate(each))) return "no enumeration";
        std::string byEach, byIndex;
        for (const ScriptVariant& v : each)
            byEach += NameOf(v);
        const int64_t size = items.Call("getsize").result.Int();
        for (int32_t i = 0; i < size; ++i)
            byIndex += NameOf(items.Get("", {i}).result);
        return byEach == byIndex ? byEach : byEach + " vs " + byIndex;
    }

    std::vector<std::unique_ptr<CZuDV>> values;
    CZuPDUNode root;
    std::map<std::string, CZuPDUNode*> nodes;
    std::map<const CZuPDUNode*, std::string> names;
};

TEST(PDUTreeMembers, WalkTheTreeFromEveryNode)
{
    CBranchedTree t;
    struct CCase
    {
        const char* at;
        const char* bottom;
        const char* lower;
        const char* uppers;
        const char* allBelow;
        const char* allAbove;
    };
    // Lists are written as the names of their elements in order; "-" is Null.
    const CCase cases[] = {
        {"R", "R", "-", "AB", "", "ACDB"},
        {"A", "R", "R", "CD", "R", "CD"},
        {"B", "R", "R", "", "R", ""},
        {"D", "R", "A", "", "AR", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.at);
        CZuPDUTreeAccessor* acc = CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), t.nodes[c.at]);
        ScriptHost host(acc->GetIDispatch(false));
        ScriptCall pdu = host.Get("PDU");
        ASSERT_TRUE(pdu.Ok());
        EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(pdu.result.Dispatch()), t.nodes[c.at]->GetValue());
        EXPECT_EQ(t.NameOf(host.Get("BOTTOM").result), c.bottom);
        EXPECT_EQ(t.NameOf(host.Get("LOWER").result), c.lower);
        EXPECT_EQ(t.ListOf(host, "UPPERS"), c.uppers);
        EXPECT_EQ(t.ListOf(host, "ALL_BELOW"), c.allBelow);
        EXPECT_EQ(t.ListOf(host, "ALL_ABOVE"), c.allAbove);
    }
}

TEST(PDUTreeMembers, NamesCompareAsScriptIdentifiers)
{
    CBranchedTree t;
    ScriptHost host(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), t.nodes["A"])->GetIDispatch(false));
    EXPECT_EQ(host.Id("pdu"), CZuPDUTreeAccessor::dispidPDU);
    EXPECT_EQ(host.Id("all below"), CZuPDUTreeAccessor::dispidAllBelow);
    EXPECT_EQ(host.Id("All_Above"), CZuPDUTreeAccessor::dispidAllAbove);
    EXPECT_EQ(host.Id("Uppers"), CZuPDUTreeAccessor::dispidUppers);
    EXPECT_EQ(host.Id("UPPER"), DISPID_UNKNOWN);
    // A property with an argument indexes the list it answers: UPPERS(1) is D.
    EXPECT_EQ(t.NameOf(host.Get("UPPERS", {1}).result), "D");
    EXPECT_FALSE(host.Get("UPPERS", {2}).Ok());
}

TEST(PDUTreeMembers, MembersAreReadOnly)
{
    CBranchedTree t;
    ScriptHost host(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), t.nodes["A"])->GetIDispatch(false));
    for (const char* member : {"PDU", "BOTTOM", "LOWER", "UPPERS", "ALL_BELOW", "ALL_ABOVE"}) {
        SCOPED_TRACE(member);
        EXPECT_FALSE(host.Put(member, ScriptVariant(7)).Ok());
    }
    // The tree is as it was.
    EXPECT_EQ(t.root.GetChildCount(), 2);
    EXPECT_EQ(t.nodes["A"]->GetValue(), t.values[1].get());
}

TEST(PDUTreeMembers, AccessorWithoutTreeAnswersNullAndEmptyLists)
{
    CZuPDUTreeAccessorType type;
    CZuDV* made = type.CreateDV(CZuIDispatchImplWoTI::flagOwnedByFace, nullptr, -1).release();
    ScriptHost host(made->GetIDispatch(false));
    for (const char* member : {"PDU", "BOTTOM", "LOWER"}) {
        SCOPED_TRACE(member);
        ScriptCall r = host.Get(member);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.result.Type(), VT_NULL);
    }
    CBranchedTree t;
    for (const char* member : {"UPPERS", "ALL_BELOW", "ALL_ABOVE"})
        EXPECT_EQ(t.ListOf(host, member), "") << member;
}

TEST(PDUTreeMembers, EmptyChildSlotsAreSkipped)
{
    CBranchedTree t;
    // A child placed past the end leaves empty slots between.
    auto* far = new CZuPDUNode;
    t.names[far] = "F";
    t.nodes["B"]->InsertChild(far, 3);
    ScriptHost host(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), t.nodes["B"])->GetIDispatch(false));
    EXPECT_EQ(t.ListOf(host, "UPPERS"), "F");
    ScriptHost fromRoot(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), &t.root)->GetIDispatch(false));
    EXPECT_EQ(t.ListOf(fromRoot, "ALL_ABOVE"), "ACDBF");
    // A node without a value: its PDU is Null.
    ScriptHost atFar(CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), far)->GetIDispatch(false));
    EXPECT_EQ(atFar.Get("PDU").result.Type(), VT_NULL);
    EXPECT_EQ(t.NameOf(atFar.Get("LOWER").result), "B");
}

TEST(PDUTreeMembers, RootWithoutValueIsAnAnchor)
{
    // A captured frame's record: the PDUs hang under a root without a value.
    CBranchedTree t;
    CZuPDUNode anchor;
    anchor.InsertChild(new CZuPDUNode(t.root));
    CZuPDUNode* bottom = anchor.GetChild(0);
    t.names[bottom] = "R";
    t.names[bottom->GetChild(0)] = "A";
    t.names[bottom->GetChild(0)->GetChild(1)] = "D";
    t.names[&anchor] = "anchor";
    ScriptHost atD(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), bottom->GetChild(0)->GetChild(1))
            ->GetIDispatch(false));
    EXPECT_EQ(t.NameOf(atD.Get("BOTTOM").result), "R");
    EXPECT_EQ(t.ListOf(atD, "ALL_BELOW"), "AR");
    ScriptHost atR(CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), bottom)->GetIDispatch(false));
    EXPECT_EQ(t.NameOf(atR.Get("LOWER").result), "-");
    EXPECT_EQ(t.NameOf(atR.Get("BOTTOM").result), "R");
    EXPECT_EQ(t.ListOf(atR, "ALL_BELOW"), "");
    // The anchor itself: no PDU, its PDUs above it.
    ScriptHost atAnchor(
        CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), &anchor)->GetIDispatch(false));
    EXPECT_EQ(atAnchor.Get("PDU").result.Type(), VT_NULL);
    EXPECT_EQ(t.ListOf(atAnchor, "UPPERS"), "R");
}

TEST(PDUTreeMembers, PDUsThatScriptsWouldDeleteAreHandedOutAsCopies)
{
    // A value owned by its script face, as the decoder makes the upper PDUs of a packet.
    std::unique_ptr<CZuDV> owned(
        CZuDTDInteger::Default()->CreateDV(CZuIDispatchImplWoTI::flagOwnedByFace, nullptr, -1));
    ZuAsIntegerDV(owned.get())->SetVal(42);
    CZuPDUNode tree;
    tree.SetValue(owned.get());
    for (int round = 0; round < 2; ++round) {
        ScriptHost host(
            CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType::GetShared(), &tree)->GetIDispatch(false));
        ScriptCall pdu = host.Get("PDU");
        ASSERT_TRUE(pdu.Ok());
        auto* seen = dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(pdu.result.Dispatch()));
        ASSERT_NE(seen, nullptr);
        EXPECT_NE(seen, owned.get());
        EXPECT_TRUE(seen->IsEqualTo(owned.get(), 0));
        // Releasing the script's reference frees the copy only: the tree's value stays usable.
    }
    EXPECT_EQ(ZuAsIntegerDV(owned.get())->GetVal(), 42);
}

TEST(PDUTreeMembers, TypePathsStopAtTheAccessorType)
{
    CZuPDUTreeAccessorType type;
    type.AddMbr(CZuIdentified("n"), CZuDTDInteger::Default(), FALSE, nullptr);
    int32_t stopped = 0;
    EXPECT_EQ(ZuGetSubDTDByPath(&type, CZuValPath("PDU", "x"), ZU_TYPEPATH_STOP_AT_OPEN, &stopped), &type);
    EXPECT_EQ(stopped, 1);
    stopped = 0;
    EXPECT_EQ(ZuGetSubDTDByPath(&type, CZuValPath("n"), ZU_TYPEPATH_STOP_AT_OPEN, &stopped), CZuDTDInteger::Default());
    EXPECT_EQ(stopped, 0);
}

} // namespace
