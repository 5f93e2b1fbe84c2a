// PDU trees around the send encoder: the dry run, node deletion, the changed-node filter, several
// upper PDUs in one lower PDU, the send text tree, the PDU defaults and the normalisation of a
// Send action's tree.
#include "stack/pdutypes/PDUDefaults.h"
#include "tests/stack/support/SendFixture.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class SendTree : public ::testing::Test, public CSendFixture
{
protected:
    ~SendTree() override { ZuResetPDUDefaults(); }
    // Ethernet / IPv4 / UDP / DNS, all given.
    void Build(CZuObjectPDUTree& tree)
    {
        tree.SetValue(NewEth());
        auto* ip = new CZuPDUNode(NewIpv4(0x0A000001, 0x0A000002));
        tree.InsertChild(ip);
        auto* udp = new CZuPDUNode(NewUdp(40000, 53));
        ip->InsertChild(udp);
        udp->InsertChild(new CZuPDUNode(NewDnsQuery(1, "a.example")));
    }
    static void Send(CZuPDUNode* n, const CArrayEx<CZuPDUNode*>* changed = nullptr)
    {
        CZuProvider::EncodeForSend(n, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, changed);
    }
    std::string Pcos(const CZuPDUNode* n)
    {
        std::string s = n->GetValue()
                            ? std::string(set->reg.FindRegisteredType(n->GetValue()->GetDTD())->GetPCO()->GetIdText())
                            : "-";
        if (n->GetChildCount()) {
            s += "(";
            for (int64_t i = 0; i < n->GetChildCount(); ++i)
                s += (i ? "," : "") + Pcos(n->GetChild(i));
            s += ")";
        }
        return s;
    }
    static int64_t DnsIdInFrame(const std::vector<uint8_t>& f) { return f[42] << 8 | f[43]; }
};

TEST_F(SendTree, DryRunChecksACopyWithTheCandidate)
{
    CZuObjectPDUTree tree;
    Build(tree);
    EXPECT_EQ(ZuIsSendable(&tree, TRUE), 1);
    CArrayEx<int32_t> path;
    path.Add(0);
    path.Add(0);
    std::unique_ptr<CZuDV> dns(NewDnsQuery(2, "b.example"));
    // A DNS PDU in the place of UDP stands on IPv4 without a layer between: refused.
    EXPECT_EQ(ZuCheckSendable(&tree, path, dns.get(), TRUE), 0);
    path.Add(5); // out of the tree: the copy stays as it is
    EXPECT_EQ(ZuCheckSendable(&tree, path, dns.get(), TRUE), 1);
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(UDP(DNS)))");
    // A lone UDP PDU: fine without completion, refused with it (the dry run inserts nothing).
    CZuObjectPDUTree udp(TRUE, NewUdp(1, 2));
    EXPECT_EQ(ZuIsSendable(&udp, FALSE), 1);
    EXPECT_EQ(ZuIsSendable(&udp, TRUE), 0);
}

TEST_F(SendTree, ChangedNodesAndKeptEncodings)
{
    CZuObjectPDUTree tree;
    Build(tree);
    Send(&tree);
    CZuPDUNode* dnsNode = tree.GetChild(0)->GetChild(0)->GetChild(0);
    EXPECT_EQ(DnsIdInFrame(Bytes(tree.GetValue())), 1);
    SetMbr(dnsNode->GetValue(), "ID", 0x77);
    CArrayEx<CZuPDUNode*> none;
    Send(&tree, &none); // nothing listed: nothing is encoded again
    EXPECT_EQ(DnsIdInFrame(Bytes(tree.GetValue())), 1);
    CArrayEx<CZuPDUNode*> changed;
    changed.Add(dnsNode);
    Send(&tree, &changed);
    EXPECT_EQ(DnsIdInFrame(Bytes(tree.GetValue())), 0x77);
    // Deleting the DNS leaf with keep-encoding leaves its bytes in the UDP data.
    CZuObjectPDUTree::DeleteNode(&tree, dnsNode, TRUE, FALSE, 0);
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(UDP))");
    Send(&tree);
    const std::vector<uint8_t> frame = Bytes(tree.GetValue());
    ASSERT_GT(frame.size(), 44u);
    EXPECT_EQ(DnsIdInFrame(frame), 0x77);
}

TEST_F(SendTree, SeveralUpperPdusNeedAPcoThatCarriesThem)
{
    CZuObjectPDUTree tree(TRUE, NewIpv4(1, 2));
    tree.InsertChild(new CZuPDUNode(NewUdp(1, 2)));
    tree.InsertChild(new CZuPDUNode(NewUdp(3, 4)));
    EXPECT_THROW(Send(&tree), COleException);
    // With the flag, the second datagram has no free host of its own and the transformer allows
    // no shared host.
    set->ipv4->AddFlags(CZuPCO::flagSeveralSDUs);
    try {
        Send(&tree);
        ADD_FAILURE() << "no error";
    } catch (const COleException& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.m_sc), 0x80020005u);
    }
    set->ipv4->ClearFlags(CZuPCO::flagSeveralSDUs);
}

TEST_F(SendTree, SendTextTreeFollowsTheInsertions)
{
    CZuObjectPDUTree tree(TRUE, NewDnsQuery(3, "c.example"));
    CZuSendTextNode text;
    CArrayEx<CZuDV*> created;
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendComplete, &created, 0, nullptr, nullptr, nullptr, &text,
                               nullptr);
    int depth = 0;
    for (const CZuSendTextNode* t = &text; t; t = t->GetChildCount() ? t->GetChild(0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, 4);
}

TEST_F(SendTree, DefaultsFallBackAsPcosAreHidden)
{
    CZuPDUDefaults d;
    d.BuildDefaults();
    EXPECT_EQ(d.GetLastLowerPCO(nullptr, 0), set->ipv4); // no HTTP: IPv4
    reg.HidePCO(set->ipv4);
    CZuPDUDefaults hidden;
    hidden.BuildDefaults();
    EXPECT_EQ(hidden.GetLastLowerPCO(nullptr, 0), set->dns); // IPv4 hidden: DNS
    // A stored PCO without a type of the mask gives way to the built-in default.
    hidden.SetPCOPair(nullptr, set->control);
    EXPECT_EQ(hidden.GetLastLowerPCO(nullptr, 0x10), set->control);
    EXPECT_EQ(hidden.GetLastLowerPCO(nullptr, 0x40), set->dns);
    // Types and values.
    hidden.SetType(set->control, &set->ctlDataIndication, FALSE);
    EXPECT_EQ(hidden.GetLastType(set->control, FALSE, 0x10), &set->ctlSendRequest);
    EXPECT_EQ(hidden.GetLastType(set->control, TRUE, 0x10), nullptr);
    std::unique_ptr<CZuDV> udp(NewUdp(1234, 53));
    hidden.SetValue(&set->udpDatagram, udp.get());
    std::unique_ptr<CZuDV> last(hidden.GetLastValue(&set->udpDatagram));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(MemberInt(last.get(), "Source Port"), 1234);
    std::unique_ptr<CZuDV> fresh(hidden.GetFreshValue(&set->udpDatagram));
    EXPECT_EQ(MemberInt(fresh.get(), "Source Port"), 1234);
    // Carrier types of a DNS PDU: the transceiver layer first.
    std::unique_ptr<CZuDV> dns(NewDnsQuery(1, "a.b"));
    const CArrayEx<CZuDTD*> carriers = ZuGetCarrierTypes(dns.get(), FALSE);
    ASSERT_GE(carriers.GetSize(), 2);
    EXPECT_EQ(carriers[0], &set->ctlSendRequest);
    EXPECT_EQ(carriers[1], &set->udpDatagram);
}

TEST_F(SendTree, AdjustDropsUnsendablePdusAndCompletesTheBottom)
{
    BOOL kept = TRUE;
    // A receive-only primitive over a frame whose PCO has a transceiver: the frame becomes the root.
    CZuObjectPDUTree a(TRUE, set->ctlDataIndication.CreateDV(16, nullptr, -1).release());
    a.InsertChild(new CZuPDUNode(NewEth()));
    ZuAdjustSendPDUTree(&a, ZuGetPDUDefaults(), kept, TRUE);
    EXPECT_FALSE(kept);
    EXPECT_EQ(Pcos(&a), "Ethernet II");
    // Over a DNS PDU: the DNS PDU stays and gets the transceiver layer below it.
    CZuObjectPDUTree b(TRUE, set->ctlDataIndication.CreateDV(16, nullptr, -1).release());
    b.InsertChild(new CZuPDUNode(NewDnsQuery(1, "a.b")));
    kept = TRUE;
    ZuAdjustSendPDUTree(&b, ZuGetPDUDefaults(), kept, TRUE);
    EXPECT_EQ(Pcos(&b), "TCP/IP Control(DNS)");
    EXPECT_EQ(ZuIsSendable(&b, TRUE), 1);
    // A sendable tree is left alone, also with the kept flag.
    kept = TRUE;
    ZuAdjustSendPDUTree(&b, ZuGetPDUDefaults(), kept, TRUE);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Pcos(&b), "TCP/IP Control(DNS)");
}

TEST_F(SendTree, RestackingReplacesLowerPdusThatNoLongerFit)
{
    CZuObjectPDUTree tree;
    Build(tree);
    CZuPDUNode* udpNode = tree.GetChild(0)->GetChild(0);
    // UDP becomes TCP: IPv4 still carries it (its protocol number follows).
    CZuDV* tcp = set->tcpSegment.CreateDV(16, nullptr, -1).release();
    CArrayEx<CZuObjectPDUTree*> cut;
    ZuRestackPDUTree(&tree, udpNode, tcp, ZuGetPDUDefaults(), TRUE, &cut);
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(TCP(DNS)))");
    EXPECT_EQ(MemberInt(tree.GetChild(0)->GetValue(), "Protocol"), 6);
    // The DNS PDU of a transceiver primitive becomes an IPv4 packet: the primitive gives way to a
    // frame.
    CZuObjectPDUTree b(TRUE, set->ctlSendRequest.CreateDV(16, nullptr, -1).release());
    b.InsertChild(new CZuPDUNode(NewDnsQuery(1, "a.b")));
    ZuRestackPDUTree(&b, b.GetChild(0), NewIpv4(1, 2), ZuGetPDUDefaults(), TRUE, &cut);
    EXPECT_EQ(Pcos(&b), "Ethernet II(IPv4)");
    EXPECT_TRUE(cut.IsEmpty());
    // Predicates of the editors.
    EXPECT_TRUE(ZuCanAddUpperPDU(b.GetChild(0)));
    EXPECT_TRUE(ZuMayLeaveNode(&b, 0, nullptr, FALSE));
    EXPECT_FALSE(ZuMayLeaveNode(&b, 1, nullptr, FALSE));
    EXPECT_TRUE(ZuMayLeaveNode(b.GetChild(0), 0, nullptr, TRUE));
    CArrayEx<CZuDTD*> types;
    types.Add(&set->udpDatagram);
    EXPECT_TRUE(ZuCanCarryChildrenWith(nullptr, types));
}

// The remembered field values of a type keep leaf fields by path: members of nested structures,
// the chosen alternative's members and the fields of a fielded string, not only top-level
// primitive members.
TEST_F(SendTree, RememberedFieldValuesKeepLeafFieldsByPath)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u4(FALSE, 4, TRUE, 0);
    CZuDTDStruct inner;
    inner.AddMbr(CZuIdentified("Low"), &u8, FALSE, nullptr);
    inner.AddMbr(CZuIdentified("High"), &u8, FALSE, nullptr);
    CZuDTDUnion choice;
    choice.AddAlt(CZuIdentified("Number"), &u8);
    choice.AddAlt(CZuIdentified("Pair"), &inner);
    CZuDTDOctetStr flags;
    flags.AddField(CZuIdentified("Hi"), &u4);
    flags.AddField(CZuIdentified("Lo"), &u4);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("Top"), &u8, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("Inner"), &inner, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("Choice"), &choice, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("Flags"), &flags, FALSE, nullptr);
    std::unique_ptr<CZuDV> v(outer.CreateDV(16, nullptr, -1));
    auto set = [&](const char* path, const char* text) {
        CZuValPath steps;
        ASSERT_TRUE(ZuSplitValPathText(path, steps)) << path;
        CZuDV* m = CZuDVRef(v.get(), 0).FindByPath(steps, ZU_FIND_FIRST);
        ASSERT_NE(m, nullptr) << path;
        m->SetValueFromText(text, nullptr, TRUE);
    };
    set("Top", "1");
    set("Inner.Low", "2");
    set("Inner.High", "3");
    set("Choice.Pair.Low", "4");
    set("Choice.Pair.High", "5");
    static_cast<CZuDVOctetStr*>(CZuDVRef(v.get(), 0).GetSubValByName("Flags").GetVal())->SetSize(1);
    set("Flags.Hi", "6");
    set("Flags.Lo", "7");
    CZuPDUDefaults d;
    d.SetValue(&outer, v.get());
    std::unique_ptr<CZuDV> fresh(d.GetFreshValue(&outer));
    ASSERT_NE(fresh, nullptr);
    auto num = [&](const char* path) -> int64_t {
        CZuValPath steps;
        if (!ZuSplitValPathText(path, steps)) return -1;
        CZuDV* m = CZuDVRef(fresh.get(), 1).FindByPathReadOnly(steps);
        return m ? CZuDVRef(m, 1).GetVal64() : -1;
    };
    EXPECT_EQ(num("Top"), 1);
    EXPECT_EQ(num("Inner.Low"), 2);
    EXPECT_EQ(num("Inner.High"), 3);
    EXPECT_EQ(num("Choice.Pair.Low"), 4);
    EXPECT_EQ(num("Choice.Pair.High"), 5);
    EXPECT_EQ(num("Flags.Hi"), 6);
    EXPECT_EQ(num("Flags.Lo"), 7);
}

// Setting one node's value: in the assigned state the carrier checks of the node and of the PDU
// below it run again and the upper PDUs stay; outside it the upper PDUs are discarded; a node
// added under another is checked with its siblings.
TEST_F(SendTree, SettingOneNodesValueChecksTheCarriersAgain)
{
    CZuObjectPDUTree tree;
    Build(tree);
    CZuPDUNode* ipNode = tree.GetChild(0);
    CZuPDUNode* udpNode = ipNode->GetChild(0);
    // A new UDP value carries the DNS query (its port follows) and IPv4 carries it.
    EXPECT_TRUE(ZuSetPDUNodeValue(udpNode, NewUdp(40001, 53), TRUE));
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(UDP(DNS)))");
    EXPECT_EQ(MemberInt(udpNode->GetValue(), "Source Port"), 40001);
    EXPECT_EQ(MemberInt(udpNode->GetValue(), "Destination Port"), 53);
    EXPECT_EQ(MemberInt(ipNode->GetValue(), "Protocol"), 17);
    // An ICMP message cannot carry the query: the check fails, the query stays (assigned state).
    EXPECT_FALSE(ZuSetPDUNodeValue(udpNode, set->icmpMessage.CreateDV(16, nullptr, -1).release(), TRUE));
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(ICMP(DNS)))");
    // Outside the assigned state the upper PDUs are discarded and IPv4 carries the ICMP message.
    EXPECT_TRUE(ZuSetPDUNodeValue(udpNode, set->icmpMessage.CreateDV(16, nullptr, -1).release(), FALSE));
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(ICMP))");
    EXPECT_EQ(MemberInt(ipNode->GetValue(), "Protocol"), 1);
    // A node added under another: a UDP datagram and a DNS query in it.
    CZuPDUNode* added = nullptr;
    EXPECT_TRUE(ZuSetPDUNodeValue(udpNode, NewUdp(1, 53), TRUE));
    EXPECT_TRUE(ZuSetPDUNodeValue(udpNode, NewDnsQuery(7, "c.d"), TRUE, TRUE, &added));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), udpNode);
    EXPECT_EQ(Pcos(&tree), "Ethernet II(IPv4(UDP(DNS)))");
    // A second query in the same datagram: UDP carries one message only.
    EXPECT_FALSE(ZuSetPDUNodeValue(udpNode, NewDnsQuery(8, "e.f"), TRUE, TRUE));
}

} // namespace
