// The data-type registry: registration calls, lookups by name and by descriptor, type
// references, named values, encoding-context groups, the progress callback, pruning and the
// joined PCO list.
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class CurrentRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = std::make_unique<CTestProtocolSet>(reg);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }
    CZuDataTypeRegistry reg{1, 0};
    std::unique_ptr<CTestProtocolSet> set;
};

TEST_F(CurrentRegistry, EveryLayerAndTypeIsFoundByNameAndByDescriptor)
{
    const struct
    {
        const char* pco;
        const char* type;
        CZuDTD* dtd;
    } cases[] = {
        {"Ethernet II", "Frame", &set->ethFrame},
        {"802.1Q", "Tag", &set->vlanTag},
        {"IPv4", "Packet", &set->ipv4Packet},
        {"IPv6", "Packet", &set->ipv6Packet},
        {"UDP", "Datagram", &set->udpDatagram},
        {"TCP", "Segment", &set->tcpSegment},
        {"ICMP", "Message", &set->icmpMessage},
        {"DNS", "Message", &set->dnsMessage},
        {"TCP/IP Control", "Data Indication", &set->ctlDataIndication},
        {"TCP/IP Control", "Send Request", &set->ctlSendRequest},
    };
    for (const auto& c : cases) {
        CZuPCO* p = reg.FindPCO(c.pco);
        ASSERT_NE(p, nullptr) << c.pco;
        EXPECT_EQ(reg.GetPCO(reg.FindPCOIndex(c.pco)), p);
        EXPECT_EQ(p->FindRegisteredType(c.type)->GetType(), c.dtd);
        CZuPCO::CRegisteredType* r = reg.FindRegisteredType(c.dtd);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetPCO(), p);
        EXPECT_EQ(r->GetQualifiedName(), CString(c.pco) + "." + c.type);
        EXPECT_EQ(CZuDataTypeRef(static_cast<CZuDataTypeRegistry*>(nullptr)).Child(c.pco).Child(c.type).GetType(),
                  c.dtd);
        EXPECT_TRUE(c.dtd->IsDefFinished());
    }
    EXPECT_EQ(reg.FindPCO("ipv4"), set->ipv4);
    EXPECT_EQ(reg.FindPCO("tcp_ip_control"), set->control);
    EXPECT_EQ(reg.FindPCO("nothing"), nullptr);
    EXPECT_EQ(reg.FindPCOIndex("nothing"), -1);
    // Not registered, and a member descriptor of a registered type.
    CZuDTDStruct never;
    EXPECT_EQ(reg.FindRegisteredType(&never), nullptr);
    EXPECT_EQ(reg.FindRegisteredType(&set->ipv6Address), nullptr);
    EXPECT_EQ(reg.GetDecodeMode(&never), 0);
    EXPECT_EQ(reg.GetPCOsWithTransceivers().GetSize(), 1);
    EXPECT_EQ(set->dns->GetPCOsWithTransceivers().GetSize(), 1);
    EXPECT_EQ(reg.GetTypeMapBucketCount() >= 4000, true);
}

TEST_F(CurrentRegistry, TypeReferencesWalkDownAndStayEmptyOnceEmpty)
{
    const CZuDataTypeRef root(static_cast<CZuDataTypeRegistry*>(nullptr));
    EXPECT_EQ(root.GetRegistry(), &reg);
    const CZuDataTypeRef pco = root.Child("IPv4");
    EXPECT_EQ(pco.GetPCO(), set->ipv4);
    const CZuDataTypeRef type = pco.Child("Packet");
    EXPECT_EQ(type.GetStruct(), &set->ipv4Packet);
    EXPECT_EQ(type.GetOwningPCO(), set->ipv4);
    EXPECT_TRUE(type.HasMember("Total Length"));
    EXPECT_FALSE(type.HasMember("Nothing"));
    EXPECT_EQ(type.Child("Total Length").GetInteger(), &set->u16);
    EXPECT_EQ(type.Child("Total Length").GetOwningPCO(), nullptr);
    const CZuDataTypeRef missing = pco.Child("Nothing");
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_TRUE(missing.Child("Packet").IsEmpty());
    EXPECT_TRUE(root.Child("Nothing").Child("Packet").IsEmpty());
    CArrayEx<CString> path;
    for (const char* s : {"UDP", "Datagram", "Length"})
        path.Add(CString(s));
    EXPECT_EQ(root.FindByPath(path).GetType(), &set->u16);
    EXPECT_EQ(root.FindByPath(CArrayEx<CString>()).GetRegistry(), &reg);
    path[1] = "Nothing";
    EXPECT_TRUE(root.FindByPath(path).IsEmpty());
}

TEST_F(CurrentRegistry, RegisteredTypeConstraint)
{
    std::unique_ptr<CZuDV> udpVal(set->udpDatagram.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> dnsVal(set->dnsMessage.CreateDV(0, nullptr, -1));
    const CZuDCRegType atUdp(set->udp, "datagram", "", "Other");
    EXPECT_TRUE(atUdp.Check(udpVal.get(), 0));
    EXPECT_FALSE(atUdp.Check(dnsVal.get(), 0));
    EXPECT_EQ(atUdp.GetNames().GetSize(), 2);
    const CZuDCRegType anywhere(nullptr, "Message");
    EXPECT_TRUE(anywhere.Check(dnsVal.get(), 0));
    EXPECT_FALSE(anywhere.Check(udpVal.get(), 0));
    CZuFormattedList text;
    CZuDCRegType(nullptr, "A", "B").Describe(text);
    ASSERT_EQ(text.GetSize(), 1);
    EXPECT_EQ(text[0].GetText(), CString("A | B"));
}

TEST(Registry, FormatPcoList)
{
    CZuDataTypeRegistry reg;
    CZuPCO* a = AddTestPCO(reg, "A");
    CZuPCO* b = AddTestPCO(reg, "B");
    CZuPCO* c = AddTestPCO(reg, "C");
    const CArrayEx<CZuPCO*> abc = ListOf<CZuPCO*>({a, b, c});
    EXPECT_EQ(ZuFormatPCOList(abc, FALSE), CString("A, B or C"));
    EXPECT_EQ(ZuFormatPCOList(abc, TRUE), CString("A, B, C"));
    EXPECT_EQ(ZuFormatPCOList(ListOf<CZuPCO*>({a}), FALSE), CString("A"));
    EXPECT_EQ(ZuFormatPCOList(ListOf<CZuPCO*>({a, b}), FALSE), CString("A or B"));
    reg.HidePCO(c);
    EXPECT_TRUE(c->IsHidden());
    EXPECT_EQ(ZuFormatPCOList(abc, FALSE), CString("A, B"));
    EXPECT_EQ(ZuFormatPCOList(ListOf<CZuPCO*>({a, c, b}), FALSE), CString("A or B"));
    EXPECT_EQ(reg.FindPCO("C"), c); // hidden PCOs are found too
}

TEST(Registry, RegistrationRefusesNothing)
{
    CZuDataTypeRegistry reg;
    CZuPCO* first = AddTestPCO(reg, "Same");
    CZuPCO* second = AddTestPCO(reg, "same");
    EXPECT_EQ(reg.FindPCO("SAME"), second);
    EXPECT_EQ(reg.GetPCOCount(), 2);
    CZuDTDStruct t;
    reg.RegisterType(CZuIdentified("T"), &t, 0x30, first);
    reg.RegisterType(CZuIdentified("U"), &t, 0x30, second);
    EXPECT_EQ(reg.FindRegisteredType(&t)->GetPCO(), second);
    reg.RegisterType(CZuIdentified("V"), &t, 0x30, second);
    EXPECT_EQ(second->FindRegisteredTypeIndex(&t), 1);
    EXPECT_EQ(reg.FindRegisteredType(&t)->GetIdText(), CString("V"));
}

std::vector<std::string> g_progress;

TEST(Registry, ProgressCallbackOncePerTypeWithThePcoId)
{
    g_progress.clear();
    ZuSetRegistrationProgressHook([](const char* id) { g_progress.emplace_back(id); });
    {
        CZuDataTypeRegistry reg;
        CTestProtocolSet set(reg);
    }
    ZuSetRegistrationProgressHook(nullptr);
    EXPECT_EQ(g_progress, (std::vector<std::string>{"Ethernet II", "802.1Q", "IPv4", "IPv6", "ICMP", "UDP", "TCP",
                                                    "TCP/IP Control", "TCP/IP Control", "DNS"}));
}

TEST(Registry, EncodingContextGroupsJoinTheSideStructuresOnce)
{
    CZuDataTypeRegistry reg;
    CZuDTDStruct keys;
    const CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems =
        ListOf<CZuPCO::CEncocoGroupDescr::CElem>({{CZuIdentified("Keys"), &keys}, {CZuIdentified("Client"), &keys}});
    CZuPCO::CEncocoGroupDescr tls(CZuIdentified("TLS"), 0x3, elems, nullptr, nullptr);
    CZuPCO::CEncocoGroupDescr tlsAgain(CZuIdentified("TLS"), 0x3, elems, nullptr, nullptr);
    CZuPCO::CEncocoGroupDescr sendOnly(CZuIdentified("Send Only"), 0x1, elems, nullptr, nullptr);
    EXPECT_EQ(tls.GetGroupType()->GetMbrCount(), 2);
    CPcoArgs a;
    a.group = &tls;
    AddTestPCO(reg, "A", a);
    a.group = &tlsAgain;
    CZuPCO* b = AddTestPCO(reg, "B", a);
    EXPECT_EQ(b->GetEncocoGroupDescr(), &tlsAgain);
    a.group = &sendOnly;
    AddTestPCO(reg, "C", a);
    EXPECT_EQ(reg.GetEncocoGroups().GetSize(), 2);
    ASSERT_EQ(reg.GetSendSideStruct()->GetMbrCount(), 2);
    ASSERT_EQ(reg.GetReceiveSideStruct()->GetMbrCount(), 1);
    EXPECT_STREQ(reg.GetSendSideStruct()->GetMbr(0).ident.GetIdText(), "TLS");
    EXPECT_EQ(reg.GetSendSideStruct()->GetMbr(0).nKind, ZU_MBR_OPTIONAL);
    EXPECT_EQ(reg.GetSendSideStruct()->GetMbr(0).pDTD, tls.GetGroupType());
    EXPECT_STREQ(reg.GetSendSideStruct()->GetMbr(1).ident.GetIdText(), "Send Only");
}

TEST(Registry, NamedValues)
{
    CZuDataTypeRegistry reg;
    CZuDTDInteger u4(FALSE, 4, TRUE, 0);
    CZuDVInteger fine(int64_t{5}, &u4);
    fine.AddFlags(ZU_DV_READONLY);
    reg.AddNamedValue(CZuIdentified("Five Value"), &fine, 0x2);
    CZuDVInteger tooBig(int64_t{99}, &u4);
    tooBig.AddFlags(ZU_DV_READONLY);
    EXPECT_THROW(reg.AddNamedValue(CZuIdentified("Too Big"), &tooBig, 0), CException);
    EXPECT_EQ(reg.GetNamedValueCount(), 1);
    reg.AddNamedValue(CZuIdentified("Variable"), &tooBig, CZuDataTypeRegistry::CNamedValue::flagVariable);
    EXPECT_EQ(reg.GetNamedValueCount(), 2);
    EXPECT_EQ(reg.FindNamedValueIndex("five_value"), 0);
    EXPECT_EQ(reg.FindNamedValue("VARIABLE")->pVal, &tooBig);
    EXPECT_EQ(reg.GetNamedValue(0).dwFlags, 0x2u);
    EXPECT_EQ(reg.FindNamedValue("nothing"), nullptr);
    EXPECT_TRUE(u4.IsDefFinished());
}

TEST(Registry, RemovePcoRenumbersAndUnlinks)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.RemovePCO(set.udp);
    EXPECT_EQ(set.udp->GetRegistryIndex(), -1);
    EXPECT_EQ(reg.GetPCOCount(), 8);
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i) {
        EXPECT_EQ(reg.GetPCO(i)->GetRegistryIndex(), i);
        for (CZuPCO::CTransformer* t : reg.GetPCO(i)->GetTransformersUp())
            EXPECT_NE(t->GetUpper(), set.udp);
        for (CZuPCO::CTransformer* t : reg.GetPCO(i)->GetTransformersDown())
            EXPECT_NE(t->GetOwner(), set.udp);
    }
    EXPECT_EQ(reg.FindPCO("UDP"), nullptr);
    EXPECT_EQ(reg.FindPCO("DNS"), set.dns);
    EXPECT_EQ(reg.FindRegisteredType(&set.udpDatagram), nullptr);
    // The transceiver layer leaves DNS's set: DNS types are neither sendable nor receivable.
    reg.RemovePCO(set.control);
    EXPECT_TRUE(set.dns->GetPCOsWithTransceivers().IsEmpty());
    EXPECT_EQ(set.dns->GetRegisteredType(0)->GetRegFlags() & 0x30, 0u);
    EXPECT_TRUE(reg.GetPCOsWithTransceivers().IsEmpty());
    reg.Finish(0);
    EXPECT_EQ(set.dns->GetRelation(set.ipv4), CZuPCO::relBelow);
}

} // namespace
