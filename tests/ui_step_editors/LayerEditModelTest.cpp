// The Send editor's layer bookkeeping on the small stack of the sequence tests (L carries U and
// T, both carry D): list rows and tree items, the view a packet opens in, and the assignments
// that follow their layers through deletes and moves; and Safe Delete on the program's protocol set.
#include "ui/step_editors/model/LayerEditModel.h"
#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"
#include "flowchart/model/SDL.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"
#include "stack/send/SendPDUTree.h"
#include "tests/flowchart/sequence/SmallStackFixture.h"
#include "tests/ui_step_editors/ProtocolSetSends.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flowtest::CAss;

class LayerEditModelTest : public flowtest::CSmallStackTest
{
protected:
    CZuMSActionSend work;
    CZuMSChanges changes;
    CZuLayerEditModel Model(bool withVars = false)
    {
        return CZuLayerEditModel(work, changes, withVars ? &vars : nullptr, &defaults);
    }
    // Root L with the given children's descriptors, each child carrying the given top PDUs.
    CZuPDUNode* Add(CZuPDUNode* parent, const CZuDTD* dtd)
    {
        auto* n = new CZuPDUNode(Value(dtd));
        parent->InsertChild(n);
        return n;
    }
    void Frame() { work.m_PDUTree.SetValue(Value(&frame)); }
    std::string Texts(const std::vector<CZuPDUNode*>& nodes)
    {
        std::string out;
        for (CZuPDUNode* n : nodes)
            out += (out.empty() ? "" : "|") + std::string(CZuLayerEditModel::LayerText(*n).GetString());
        return out;
    }
    std::string Indexes()
    {
        std::string out;
        for (int64_t i = 0; i < work.m_Assignments.GetSize(); ++i) {
            const CAss& a = work.m_Assignments[i];
            out += (out.empty() ? "" : ",") + std::string(a.m_strVarName.GetString()) + ":" +
                   std::to_string(a.m_nSameTypeIdx) + (a.IsDisabled() ? "-off" : "");
        }
        return out;
    }
};

TEST_F(LayerEditModelTest, AChainOpensAsAListATreeAsATree)
{
    struct Case
    {
        const char* name;
        std::function<void(CZuPDUNode&)> build;
        bool tree;
        bool chain;
    };
    const std::vector<Case> cases = {
        {"one layer", [](CZuPDUNode&) {}, false, true},
        {"a chain", [&](CZuPDUNode& r) { Add(Add(&r, &seg), &query); }, false, true},
        {"two PDUs on the root",
         [&](CZuPDUNode& r) {
             Add(&r, &seg);
             Add(&r, &seg2);
         },
         true, false},
        {"two PDUs on the first child",
         [&](CZuPDUNode& r) {
             CZuPDUNode* u = Add(&r, &seg);
             Add(u, &query);
             Add(u, &query);
         },
         true, false},
        {"two PDUs off the first-child path",
         [&](CZuPDUNode& r) {
             Add(&r, &seg);
             CZuPDUNode* t = Add(&r, &seg2);
             Add(t, &query);
             Add(t, &query);
         },
         true, false},
    };
    for (const Case& c : cases) {
        ZuClearPDUTree(&work.m_PDUTree);
        Frame();
        c.build(work.m_PDUTree);
        EXPECT_EQ(CZuLayerEditModel::OpensInTreeView(work.m_PDUTree), c.tree) << c.name;
        EXPECT_EQ(CZuLayerEditModel::IsChain(work.m_PDUTree), c.chain) << c.name;
    }
}

TEST_F(LayerEditModelTest, ListRowsRunFromTheTopmostPDUToTheLowestLayer)
{
    Frame();
    Add(Add(&work.m_PDUTree, &seg), &query);
    CZuLayerEditModel m = Model();
    EXPECT_EQ(Texts(m.ListNodes()), "D.Query|U.Seg|L.Frame");
    EXPECT_EQ(m.NodeOfRow(2), &work.m_PDUTree);
    EXPECT_EQ(m.NodeOfRow(3), nullptr); // the blank row
    EXPECT_EQ(m.RowOfNode(work.m_PDUTree.GetChild(0)), 1);
    EXPECT_EQ(CZuLayerEditModel::PathOf(work.m_PDUTree.GetChild(0)->GetChild(0)), std::vector<int32_t>({0, 0}));
    EXPECT_EQ(m.NodeAt({0, 0}), work.m_PDUTree.GetChild(0)->GetChild(0));
    EXPECT_EQ(m.NodeAt({1}), nullptr);
}

TEST_F(LayerEditModelTest, LayersOfOneTypeCarryTheirNumbers)
{
    Frame();
    CZuPDUNode* u1 = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* u2 = Add(&work.m_PDUTree, &seg);
    Add(u1, &query);
    std::vector<std::string> items;
    for (const ZuLayerItem& item : Model().TreeItems())
        items.push_back(std::to_string(item.depth) + " " + item.text.GetString());
    EXPECT_EQ(items, std::vector<std::string>({"0 L.Frame", "1 U.Seg (1)", "2 D.Query", "1 U.Seg (2)"}));
    EXPECT_TRUE(CZuLayerEditModel::HasSiblingAfter(u1));
    EXPECT_FALSE(CZuLayerEditModel::HasSiblingBefore(u1));
    EXPECT_TRUE(CZuLayerEditModel::HasSiblingBefore(u2));
    EXPECT_FALSE(CZuLayerEditModel::HasSiblingAfter(&work.m_PDUTree));
}

// Assignments to layers of one type name their layer by the same-type index; when a layer goes,
// each remaining assignment follows its own layer, not the index it had.
TEST_F(LayerEditModelTest, AssignmentsFollowTheirLayersThroughADelete)
{
    struct Case
    {
        const char* name;
        int32_t layers;  // U layers on the root
        int32_t deleted; // which of them goes
        const char* before;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"the second of two follows to -1", 2, 0, "a:0,b:1", "b:-1"},
        {"the first of two stays alone", 2, 1, "a:0,b:1", "a:-1"},
        {"three: the later ones move up", 3, 0, "a:0,b:1,c:2", "b:0,c:1"},
        {"three: the middle one goes", 3, 1, "a:0,b:1,c:2", "a:0,c:1"},
    };
    for (const Case& c : cases) {
        ZuClearPDUTree(&work.m_PDUTree);
        work.m_Assignments.RemoveAll();
        changes.m_Items.clear();
        Frame();
        std::vector<CZuPDUNode*> layers;
        for (int32_t i = 0; i < c.layers; ++i)
            layers.push_back(Add(&work.m_PDUTree, &seg));
        const char* names[] = {"a", "b", "c"};
        for (int32_t i = 0; i < c.layers; ++i)
            work.m_Assignments.Add(Ass(Type(U, &seg), GetSameTypePDUIndex(layers[static_cast<size_t>(i)]), names[i]));
        ASSERT_EQ(Indexes(), c.before) << c.name;
        CZuLayerEditModel m = Model();
        ASSERT_TRUE(m.CanDelete(layers[static_cast<size_t>(c.deleted)], false)) << c.name;
        m.DeleteLayer(layers[static_cast<size_t>(c.deleted)], false, true);
        EXPECT_EQ(Indexes(), c.after) << c.name;
        ASSERT_EQ(changes.m_Items.size(), 1u) << c.name;
        auto* record = dynamic_cast<CZuMSChangePDU*>(changes.m_Items[0].get());
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->GetOld(), nullptr);
        EXPECT_EQ(record->GetNew(), nullptr);
        EXPECT_EQ(record->m_TreeMode, 1);
    }
}

TEST_F(LayerEditModelTest, DeletingTheOnlyLayerOfATypeDisablesItsOtherAssignments)
{
    Frame();
    CZuPDUNode* u = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* d = Add(u, &query);
    work.m_Assignments.Add(Ass(Type(D, &query), -1, "a")); // the layer's own: goes with it
    work.m_Assignments.Add(Ass(Type(D, &query), 3, "b"));  // to the type, no such layer
    work.m_Assignments.Add(Ass(Type(U, &seg), -1, "c"));
    CZuLayerEditModel m = Model();
    const CZuPDUNode* select = m.DeleteLayer(d, false, true);
    EXPECT_EQ(Indexes(), "b:3-off,c:-1");
    EXPECT_EQ(select, u); // the parent, which has no child left
    EXPECT_EQ(Texts(m.ListNodes()), "U.Seg|L.Frame");
}

TEST_F(LayerEditModelTest, TheSelectionAfterADeleteStaysAtThePlace)
{
    Frame();
    CZuPDUNode* a = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* b = Add(&work.m_PDUTree, &seg2);
    CZuPDUNode* c = Add(&work.m_PDUTree, &seg);
    CZuLayerEditModel m = Model();
    EXPECT_EQ(m.DeleteLayer(b, false, true), c); // the child now at its index
    EXPECT_EQ(m.DeleteLayer(c, false, true), a); // the last child when fewer are left
    EXPECT_EQ(m.DeleteLayer(a, false, false), nullptr);
}

TEST_F(LayerEditModelTest, WhatMayBeDeleted)
{
    Frame();
    EXPECT_FALSE(Model().CanDelete(&work.m_PDUTree, false)); // the packet keeps a PDU
    CZuPDUNode* u = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* d = Add(u, &query);
    CZuLayerEditModel m = Model();
    EXPECT_TRUE(m.CanDelete(d, true));
    EXPECT_TRUE(m.CanDelete(u, false));
    EXPECT_FALSE(m.CanDelete(u, true)); // no payload below keeps a layer that carries others
    EXPECT_FALSE(m.CanDelete(nullptr, false));
}

// Moving a PDU gives its assignments its new same-type index; a sibling of the same type that
// trades places with it keeps its own assignments too.
TEST_F(LayerEditModelTest, AssignmentsFollowTheirLayersThroughAMove)
{
    Frame();
    CZuPDUNode* first = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* second = Add(&work.m_PDUTree, &seg);
    CZuPDUNode* other = Add(&work.m_PDUTree, &seg2);
    work.m_Assignments.Add(Ass(Type(U, &seg), 0, "a"));
    work.m_Assignments.Add(Ass(Type(U, &seg), 1, "b"));
    work.m_Assignments.Add(Ass(Type(T, &seg2), -1, "c"));
    CZuLayerEditModel m = Model();
    ASSERT_TRUE(m.MoveLayer(second, true));
    EXPECT_EQ(work.m_PDUTree.GetChild(0), second);
    EXPECT_EQ(Indexes(), "a:1,b:0,c:-1");
    EXPECT_EQ(GetSameTypePDUIndex(first), 1);
    ASSERT_TRUE(m.MoveLayer(other, true));
    EXPECT_EQ(Indexes(), "a:1,b:0,c:-1");
    EXPECT_FALSE(m.MoveLayer(second, true)); // first already
    EXPECT_TRUE(changes.m_Items.empty());
}

TEST_F(LayerEditModelTest, TheFirstAssignmentStartsAtTheFirstLeaf)
{
    Frame();
    CZuPDUNode* u = Add(&work.m_PDUTree, &seg);
    Add(u, &query);
    CZuLayerEditModel m = Model();
    const CAss first = m.InitialRecord(0);
    EXPECT_TRUE(first.m_pduType == Type(D, &query));
    EXPECT_EQ(first.m_nSameTypeIdx, -1);
    EXPECT_EQ(first.m_path.ToStr(), "x");
    EXPECT_EQ(m.CommitRecord(0, Ass(Type(D, &query), -1, "v")), ZuRecordCommit::stored);
    EXPECT_EQ(m.CommitRecord(1, Ass(Type(D, &query), -1, "v")), ZuRecordCommit::duplicate);
    auto* change = dynamic_cast<CZuMSChangeVarAss*>(changes.m_Items.back().get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_ForSend, 1);
    // Disabled assignments mark no field in the wizard.
    CAss off = Ass(Type(D, &query), -1, "v");
    off.m_path.RemoveAll();
    off.m_path.AddStep("data");
    off.m_dwFlags = 1;
    work.m_Assignments.Add(off);
    const std::vector<CZuValPath> paths = m.AssignedPaths(u->GetChild(0));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].ToStr(), "x");
    EXPECT_TRUE(m.AssignedPaths(u).empty());
}

TEST_F(LayerEditModelTest, EditedValuesGoToTheirPlaceWithAChangeRecord)
{
    Frame();
    CZuPDUNode* u = Add(&work.m_PDUTree, &seg);
    CZuLayerEditModel m = Model();
    // Tree view: the value is replaced, the node keeps its place.
    std::unique_ptr<CZuDV> edited(Value(&seg));
    const CZuDV* before = u->GetValue();
    m.SetLayerValue(u, *edited, true, before);
    EXPECT_EQ(work.m_PDUTree.GetChild(0), u);
    EXPECT_NE(u->GetValue(), edited.get());
    // Adding a PDU under a layer puts it last among the children.
    std::unique_ptr<CZuDV> top(Value(&query));
    CZuPDUNode* added = m.AddUnder(u, *top);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), u);
    EXPECT_EQ(Texts(m.ListNodes()), "D.Query|U.Seg|L.Frame");
    ASSERT_EQ(changes.m_Items.size(), 2u);
    auto* add = dynamic_cast<CZuMSChangePDU*>(changes.m_Items[1].get());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetOld(), nullptr);
    EXPECT_NE(add->GetNew(), nullptr);
    EXPECT_NE(add->GetAnchor(), nullptr);
    // An empty packet takes the first value as its root.
    ZuClearPDUTree(&work.m_PDUTree);
    EXPECT_TRUE(m.HasBlankRow());
    std::unique_ptr<CZuDV> lowest(Value(&frame));
    m.SetLayerValue(nullptr, *lowest, false, nullptr);
    EXPECT_EQ(Texts(m.ListNodes()), "L.Frame");
}

} // namespace

// On the program's protocol set: the NTP example's request is a 'TCP/IP Control' data request
// carrying an NTP message. Safe Delete of the NTP layer leaves its 48 bytes in the request's
// data; a plain Delete leaves the data without them.

namespace {

TEST(LayerEditModelOnTheProtocolSet, SafeDeleteKeepsTheBytesInTheLowerLayer)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&provider.GetRegistry());
    for (bool safe : {true, false}) {
        CZuSDL example;
        ZuBuildNTPPollExample(example, provider);
        CZuMSActionSend send(example.m_Nodes.m_Sends[0]->m_Action);
        ASSERT_EQ(send.m_PDUTree.GetChildCount(), 1);
        CZuMSChanges changes;
        CZuLayerEditModel model(send, changes, nullptr);
        EXPECT_EQ(CZuLayerEditModel::LayerText(*send.m_PDUTree.GetChild(0)), "NTP.NTP Regular Message");
        CZuPDUNode* ntp = send.m_PDUTree.GetChild(0);
        ASSERT_TRUE(model.CanDelete(ntp, true));
        model.DeleteLayer(ntp, safe, false);
        EXPECT_EQ(send.m_PDUTree.GetChildCount(), 0);
        const CZuDVOctetStr* data = ZuAsOctetStrDV(ZuMbr(send.m_PDUTree.GetValue(), "Data"));
        const int32_t bytes = data ? data->GetSize() : 0;
        if (safe)
            EXPECT_EQ(bytes, 48);
        else
            EXPECT_EQ(bytes, 0);
    }
    ZuSetCurrentRegistry(old);
}

} // namespace

// The types offered below a layer that carries a PDU: for a DNS query imported from a capture and
// for the NTP message of a drawn Send. Among the carriers tried for the query are the TLS records,
// whose value check holds a registered-type condition that has no conform rule of its own: the
// search answers, in the carriers' order.

namespace {

std::string TypeNames(const CArrayEx<const CZuDTD*>& types)
{
    std::string out;
    for (const CZuDTD* t : types)
        out += (out.empty() ? "" : "|") + std::string(CZuGnrlzdPDUType(t).GetName().GetString());
    return out;
}

TEST(LayerEditModelOnTheProtocolSet, TheCarriersOfImportedAndDrawnSendsAreFound)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&provider.GetRegistry());
    int32_t decoded = 0;
    sendtest::DecodedDigQuery(provider.GetRegistry(), &decoded);
    EXPECT_EQ(decoded, static_cast<int32_t>(sendtest::DigQueryOctets().size() * 8));
    struct Case
    {
        const char* name;
        std::function<void(CZuMSActionSend&)> build;
        const char* carriers;
    };
    const std::vector<Case> cases = {
        {"imported DNS query", [&](CZuMSActionSend& s) { sendtest::ImportedDNSSend(provider.GetRegistry(), s); },
         "TCP/IP Control.Data Request|UDP.Frame"},
        {"drawn NTP message", [&](CZuMSActionSend& s) { sendtest::DrawnNTPSend(provider, s); },
         "TCP/IP Control.Data Request|UDP.Frame"},
    };
    for (const Case& c : cases) {
        CZuMSActionSend send;
        c.build(send);
        ASSERT_EQ(send.m_PDUTree.GetChildCount(), 1) << c.name;
        CZuMSChanges changes;
        CZuLayerEditModel model(send, changes, nullptr);
        EXPECT_EQ(TypeNames(model.AllowedTypes(&send.m_PDUTree, false)), c.carriers) << c.name;
    }
    ZuSetCurrentRegistry(old);
}

} // namespace
