// The PCOs of the IP family: their order, identification, flags, registered types, the
// transformers that bind them (which link layers exist when each binding is made), both namings,
// the shared types and the start-up progress texts.
#include "tests/ip/IPTestSupport.h"

#include "transport/fieldtypes/EthernetFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iptest;

namespace {

struct CDown
{
    const char* lower;
    DWORD flags;
};

std::vector<std::string> Lowers(const CZuPCO* pco)
{
    std::vector<std::string> ids;
    for (const CZuPCO::CTransformer* t : pco->GetTransformersDown())
        ids.emplace_back(t->GetOwner()->GetIdText());
    return ids;
}

std::vector<DWORD> DownFlags(const CZuPCO* pco)
{
    std::vector<DWORD> flags;
    for (const CZuPCO::CTransformer* t : pco->GetTransformersDown())
        flags.push_back(t->GetFlags());
    return flags;
}

std::vector<std::string> MemberNames(const CZuDTD* type)
{
    std::vector<std::string> names;
    const CZuDTDMembered* m = const_cast<CZuDTD*>(type)->AsMembered();
    for (int32_t i = 0; m && i < m->GetMbrCount(); ++i)
        names.emplace_back(static_cast<const char*>(m->GetMbr(i).GetId()));
    return names;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(IPFamilyConstruction, PCOsInOrderWithTheirIdentification)
{
    CFamily f;
    struct CRow
    {
        const char* id;
        const char* alias;
        const char* description;
        DWORD flags;
        const char* type;
        DWORD typeFlags;
        int32_t typeCount = 1;
    };
    const CRow rows[] = {
        {"Ethernet II", "", "", 0x1000000, "Frame", 48},
        {"MPLS", "", "Multiprotocol Label Switching", 0, "MPLS Header", 48},
        {"802.1Q VLAN", "", "IEEE 802.1Q VLAN", 0, "Frame", 48},
        {"802.3/LLC", "Logical Link Control Protocol", "", 0, "Packet", 48},
        {"Null/Loopback", "Linux loopback device",
         "Pseudo-protocol used by libpcap on Linux to capture from the 'loopback' device", 0x1000000, "Packet", 0},
        {"Enc IP", "", "OpenBSD enc(4) encapsulating interface", 0x1000000, "Packet", 0},
        {"SLL", "Linux cooked capture", nullptr, 0x1000000, "Packet", 0},
        {"Cisco MetaData", "CMD", "", 0, "Frame", 48},
        {"IPv4", "Internet Protocol v4", "", 0x1000000, "Frame", 48},
        {"IPv6", "Internet Protocol v6", "", 0x1000000, "Frame", 48},
        {"AH", "Authentication Header", "", 0, "Packet", 48},
        {"ESP", "IP Encapsulating Security Payload", "", 0, "Packet", 48},
        {"UDP", "User Datagram Protocol", "", 0, "Frame", 48},
        {"TCP", "Transmission Control Protocol", "", 0, "Frame", 48},
        {"TCP/IP Control", "", nullptr, 0, "Open Request", 16, 16},
    };
    // The PCOs of the later steps follow (their own tests).
    ASSERT_GE(f.reg.GetPCOCount(), static_cast<int32_t>(std::size(rows)));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(rows)); ++i) {
        const CRow& r = rows[i];
        CZuPCO* p = f.reg.GetPCO(i);
        SCOPED_TRACE(r.id);
        EXPECT_STREQ(p->GetIdText(), r.id);
        EXPECT_EQ(std::string(static_cast<const char*>(p->GetAlias())), r.alias);
        if (r.description) {
            EXPECT_EQ(std::string(static_cast<const char*>(p->GetDescription())), r.description);
        }
        EXPECT_STREQ(static_cast<const char*>(p->GetDomain()), "IP");
        EXPECT_EQ(p->GetFlags() & 0x1000000, r.flags);
        if (r.type) {
            ASSERT_EQ(p->GetRegisteredTypeCount(), r.typeCount);
            EXPECT_STREQ(p->GetRegisteredType(0)->GetIdText(), r.type);
            EXPECT_EQ(p->GetRegisteredType(0)->GetRegFlags(), r.typeFlags);
        } else {
            EXPECT_EQ(p->GetRegisteredTypeCount(), 0);
        }
    }
    EXPECT_EQ(f.ip.m_pEthernet, f.reg.GetPCO(0));
    EXPECT_EQ(f.ip.m_pIPv6, f.reg.GetPCO(9));
    EXPECT_STREQ(static_cast<const char*>(f.ip.m_pEthernet->GetDocName()),
                 "IEEE 802.3-2008\nIEEE Standard for Information technology-Specific requirements - Part 3: Carrier "
                 "Sense Multiple Access with Collision Detection (CMSA/CD) Access Method and Physical Layer "
                 "Specifications");
    EXPECT_STREQ(static_cast<const char*>(f.ip.m_pIPv4->GetDocName()), "RFC 791 - Internet Protocol");
    // The registry finishes with these PCOs.
    f.reg.Finish();
    EXPECT_TRUE(f.reg.IsFinished());
}

TEST(IPFamilyConstruction, TransformersBindOnlyTheLinkLayersThatExist)
{
    CFamily f;
    EXPECT_EQ(Lowers(f.ip.m_pMPLS), (Strings{"Ethernet II", "MPLS"}));
    EXPECT_EQ(DownFlags(f.ip.m_pMPLS), (std::vector<DWORD>{32, 32}));
    EXPECT_EQ(Lowers(f.ip.m_pVLAN), (Strings{"Ethernet II", "802.1Q VLAN", "802.3/LLC", "SLL"}));
    EXPECT_EQ(DownFlags(f.ip.m_pVLAN), (std::vector<DWORD>{544, 544, 672, 32}));
    // Made before SLL, 802.3/LLC and Cisco MetaData: two transformers.
    EXPECT_EQ(Lowers(f.ip.m_pLLC), (Strings{"Ethernet II", "802.1Q VLAN"}));
    EXPECT_EQ(DownFlags(f.ip.m_pLLC), (std::vector<DWORD>{544, 32}));
    EXPECT_EQ(Lowers(f.ip.m_pCiscoMetaData),
              (Strings{"Ethernet II", "802.1Q VLAN", "SLL", "802.3/LLC", "Cisco MetaData"}));
    EXPECT_EQ(DownFlags(f.ip.m_pCiscoMetaData), (std::vector<DWORD>{544, 32, 32, 32, 32}));
    const Strings ipLinks{"Ethernet II",    "802.1Q VLAN",   "SLL",    "802.3/LLC",
                          "Cisco MetaData", "Null/Loopback", "Enc IP", "MPLS"};
    // The link bindings, then IP in IP (tunnels through ESP and AH, and IPv6 in IPv4, marked 0x80).
    Strings v4 = ipLinks, v6 = ipLinks;
    v4.insert(v4.end(), {"IPv4", "ESP", "AH", "TCP/IP Control", "IPv6"});
    v6.insert(v6.end(), {"IPv4", "IPv6", "ESP", "AH", "TCP/IP Control"});
    EXPECT_EQ(Lowers(f.ip.m_pIPv4), v4);
    EXPECT_EQ(DownFlags(f.ip.m_pIPv4), (std::vector<DWORD>{544, 32, 32, 32, 32, 32, 32, 32, 32, 160, 160, 32, 32}));
    EXPECT_EQ(Lowers(f.ip.m_pIPv6), v6);
    EXPECT_EQ(DownFlags(f.ip.m_pIPv6), (std::vector<DWORD>{544, 32, 32, 32, 32, 32, 32, 32, 160, 32, 160, 160, 32}));
    for (CZuPCO* root : {f.ip.m_pNullLoopback, f.ip.m_pEncIP, f.ip.m_pSLL, f.ip.m_pEthernet})
        EXPECT_TRUE(root->GetTransformersDown().IsEmpty()) << root->GetIdText();
}

TEST(IPFamilyConstruction, EtherTypeBinderGivesTwoOrFiveTransformers)
{
    CZuDataTypeRegistry reg(1);
    CPr_IPFamily ip(reg);
    ZuSetTextStyle(1);
    ip.BuildSharedTypes();
    ip.BuildEthernet();
    ip.BuildMPLS();
    ip.BuildVLAN();
    CArrayEx<CZuPCO::CTransformer*> early;
    ip.MakeEtherTypeTransformers(early, 0x88B5, 32);
    ASSERT_EQ(early.GetSize(), 2);
    EXPECT_EQ(early[0]->GetFlags(), 544u);
    EXPECT_EQ(early[1]->GetFlags(), 32u);
    ip.BuildLLC();
    ip.BuildNullLoopback();
    ip.BuildEncIP();
    ip.BuildSLL();
    ip.BuildCiscoMetaData();
    CArrayEx<CZuPCO::CTransformer*> late;
    ip.MakeEtherTypeTransformers(late, 0x88B5, 4);
    ASSERT_EQ(late.GetSize(), 5);
    EXPECT_EQ(late[0]->GetFlags(), 0x204u);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_EQ(late[i]->GetFlags(), 4u);
    // The 802.3/LLC transformer reads the SNAP PID and needs a SNAP.
    EXPECT_STREQ(late[3]->GetOwner()->GetIdText(), "802.3/LLC");
}

TEST(IPFamilyConstruction, NamingsChooseNames)
{
    CFamily legacy(false);
    EXPECT_STREQ(legacy.reg.GetPCO(2)->GetIdText(), "IEEE 802.1Q");
    EXPECT_EQ(MemberNames(legacy.ip.m_pEthernetFrame), (Strings{"Dst", "Src", "Type", "Data", "FCS"}));
    EXPECT_EQ(MemberNames(legacy.ip.m_pVLANFrame), (Strings{"Priority", "CFI", "VID", "Type", "Data"}));
    EXPECT_EQ(MemberNames(legacy.ip.m_pFullSocketAddress), (Strings{"Family", "IP Address", "Port", "ScopeID"}));
    EXPECT_EQ(legacy.ip.m_pFullSocketAddress->GetMbr(3).nKind, ZU_MBR_MANDATORY);
    EXPECT_EQ(legacy.ip.m_pBindAddress->GetMbr(3).nKind, ZU_MBR_OPTIONAL);
    const auto& ext = legacy.ip.m_pIPv4->GetSegStreamIdExtenders();
    ASSERT_EQ(ext.GetSize(), 2);
    EXPECT_STREQ(static_cast<const char*>(ext[1].GetPaths()[0].ToStr()), "Src");
    EXPECT_EQ(ZuIPLegacyNaming(), 1);
    EXPECT_EQ(ZuIPNewNaming(), 0);

    CFamily modern(true);
    EXPECT_STREQ(modern.reg.GetPCO(2)->GetIdText(), "802.1Q VLAN");
    EXPECT_EQ(MemberNames(modern.ip.m_pEthernetFrame), (Strings{"Destination", "Source", "Type", "Data", "FCS"}));
    EXPECT_EQ(MemberNames(modern.ip.m_pVLANFrame), (Strings{"PCP", "DEI", "VID", "Type", "Data"}));
    EXPECT_EQ(modern.ip.m_pFullSocketAddress->GetMbr(3).nKind, ZU_MBR_OPTIONAL);
    EXPECT_EQ(ZuGetIPFullSocketAddressType(), modern.ip.m_pFullSocketAddress);
    const auto& ext2 = modern.ip.m_pIPv6->GetSegStreamIdExtenders();
    ASSERT_EQ(ext2.GetSize(), 3);
    EXPECT_EQ(ext2[2].GetPCO(), modern.ip.m_pIPv4);
    EXPECT_EQ(ext2[0].GetPCO(), modern.ip.m_pVLAN);
    EXPECT_STREQ(static_cast<const char*>(ext2[0].GetPaths()[0].ToStr()), "VID");
    EXPECT_EQ(ext2[1].GetPaths().GetSize(), 2);
    EXPECT_STREQ(static_cast<const char*>(ext2[1].GetPaths()[1].ToStr()), "Destination");
}

TEST(IPFamilyConstruction, LinkTypesAndNamedValues)
{
    CFamily f;
    // The SNAP PID copies the EtherType names and adds CDP; the EtherType type is not confined.
    const CZuDTDInteger* et = f.ip.m_pEtherType;
    EXPECT_FALSE(et->IsConfinedToNamed());
    EXPECT_EQ(et->GetNamedValCount(), 60);
    EXPECT_NE(et->FindNamedRange(1500), nullptr);
    EXPECT_EQ(et->FindNamedRange(1501), nullptr);
    const CZuDTD* pid = f.ip.m_pLLCPacket->GetSubDTDByPath(CZuValPath("SNAP", "PID"), 0);
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->GetNamedValCount(), 61);
    EXPECT_STREQ(pid->GetNamedVal(60).ident.GetIdText(), "CDP");
    EXPECT_EQ(f.ip.m_pLLCPacket->GetMbr(3).nKind, ZU_MBR_CONDITIONAL);
    // IP protocol numbers: named, not confined; the address family is confined to 2 and 23.
    EXPECT_EQ(ZuGetIPProtocolNumberType(), f.ip.m_pIPProtocolNumber);
    EXPECT_FALSE(f.ip.m_pIPProtocolNumber->IsConfinedToNamed());
    EXPECT_EQ(f.ip.m_pIPProtocolNumber->GetNamedValCount(), 36);
    EXPECT_TRUE(f.ip.m_pAddressFamily->IsConfinedToNamed());
    CZuDVInteger two(2, f.ip.m_pAddressFamily), seven(7, f.ip.m_pAddressFamily);
    EXPECT_TRUE(f.ip.m_pAddressFamily->GetAt(0)->Check(&two, 0));
    EXPECT_FALSE(f.ip.m_pAddressFamily->GetAt(0)->Check(&seven, 0));
    EXPECT_EQ(f.ip.m_pSocketError->GetNamedValCount(), 3);
    // The socket address forms.
    EXPECT_EQ(MemberNames(f.ip.m_pBindAddress), (Strings{"Family", "IP Address", "Port", "ScopeID"}));
    EXPECT_EQ(f.ip.m_pBindAddress->GetMbr(1).nKind, ZU_MBR_OPTIONAL);
    EXPECT_EQ(f.ip.m_pPeerAddress->GetMbr(2).nKind, ZU_MBR_OPTIONAL);
    EXPECT_EQ(f.ip.m_pTCPLocalAddress->GetMbr(2).nKind, ZU_MBR_MANDATORY);
    EXPECT_EQ(MemberNames(f.ip.m_pHostAddress), (Strings{"Family", "IP Address", "ScopeID"}));
}

namespace {
std::vector<std::string> g_splash;
}

TEST(IPFamilyConstruction, SplashTextChangesOnlyWithThePCO)
{
    g_splash.clear();
    ZuSetIPSplashTextHook([](const char* text) { g_splash.emplace_back(text); });
    {
        CFamily f;
    }
    ZuSetIPSplashTextHook(nullptr);
    const Strings expected{"Ethernet II",
                           "MPLS",
                           "802.1Q VLAN",
                           "802.3/LLC",
                           "Null/Loopback",
                           "Enc IP",
                           "SLL",
                           "Cisco MetaData",
                           "AH",
                           "ESP",
                           "IPv4",
                           "IPv6",
                           "UDP",
                           "TCP",
                           "TCP/IP Control",
                           "DNS Service",
                           "TLS 1.0",
                           "TLS 1.1",
                           "TLS 1.2",
                           "TLS Handshake",
                           "EAPoL",
                           "EAP"};
    EXPECT_EQ(g_splash, expected);
}

// The whole family: 22 PCOs in the order of their creation, the TLS layers after 'DNS Service' and
// EAP last, each with its dedicated event codes (the single code -1 where it has none).
TEST(IPFamilyConstruction, TwentyTwoPCOsWithTheirEventCodes)
{
    CFamily f;
    struct CRow
    {
        const char* id;
        int64_t first;
        int64_t last;
    };
    const CRow rows[] = {
        {"Ethernet II", 280, 280},
        {"MPLS", 7167, 7167},
        {"802.1Q VLAN", 6451, 6451},
        {"802.3/LLC", 6447, 6447},
        {"Null/Loopback", -1, -1},
        {"Enc IP", -1, -1},
        {"SLL", -1, -1},
        {"Cisco MetaData", -1, -1},
        {"IPv4", 272, 272},
        {"IPv6", 284, 284},
        {"AH", 7028, 7028},
        {"ESP", 6984, 6984},
        {"UDP", 273, 273},
        {"TCP", 274, 274},
        {"TCP/IP Control", -1, -1},
        {"DNS Service", -1, -1},
        {"TLS 1.0", 8327, 8330},
        {"TLS 1.1", 8331, 8335},
        {"TLS 1.2", 8336, 8340},
        {"TLS Handshake", 8295, 8326},
        {"EAPoL", 8289, 8294},
        {"EAP", 984562, 984566},
    };
    ASSERT_EQ(f.reg.GetPCOCount(), 22);
    for (int32_t i = 0; i < 22; ++i) {
        SCOPED_TRACE(rows[i].id);
        const CZuPCO* p = f.reg.GetPCO(i);
        EXPECT_STREQ(p->GetIdText(), rows[i].id);
        ASSERT_FALSE(p->GetEventSets().IsEmpty());
        EXPECT_EQ(p->GetEventSets()[0]->GetRange().min, rows[i].first);
        EXPECT_EQ(p->GetEventSets()[0]->GetRange().max, rows[i].last);
    }
    // The usage text of 'TCP/IP Control' is built at run time (with a tail in the legacy naming);
    // the PCO keeps it after the construction.
    EXPECT_NE(std::string(f.ip.m_pTCPIPControl->GetDescriptionRaw()).find("'Open Request' primitive."),
              std::string::npos);
    EXPECT_EQ(f.ip.m_pEAPoL, f.reg.GetPCO(20));
    EXPECT_EQ(f.ip.m_pEAP, f.reg.GetPCO(21));
    // EAPoL over all five EtherType link layers; EAP over EAPoL only.
    EXPECT_EQ(Lowers(f.ip.m_pEAPoL), (Strings{"Ethernet II", "802.1Q VLAN", "SLL", "802.3/LLC", "Cisco MetaData"}));
    EXPECT_EQ(DownFlags(f.ip.m_pEAPoL), (std::vector<DWORD>{544, 32, 32, 32, 32}));
    EXPECT_EQ(Lowers(f.ip.m_pEAP), (Strings{"EAPoL"}));
    // Each TLS record layer: its two bindings (socket data and TCP), then EAP-TLS and PEAP.
    for (CZuPCO* tls : {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12})
        EXPECT_EQ(Lowers(tls), (Strings{"TCP/IP Control", "TCP", "EAP", "EAP"})) << tls->GetIdText();
    f.reg.Finish();
    EXPECT_TRUE(f.reg.IsFinished());
}
