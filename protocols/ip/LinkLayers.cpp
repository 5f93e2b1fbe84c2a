// The link layers of the IP family: Ethernet II with the EtherType type, MPLS, 802.1Q VLAN,
// 802.3/LLC with SNAP, Null/Loopback, Enc IP, SLL and Cisco MetaData, and the link bindings with
// which IPv4 and IPv6 are made.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/LinkFieldTypes.h"

#include "fieldtypes/addresses/MACAddress.h"
#include "fieldtypes/ip/IPFamilyTypes.h"
#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/sizes/PaddingFields.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/sizes/ValueConstraints.h"
#include "protocols/oui/VendorTable.h"
#include "transport/fieldtypes/EthernetFrame.h"

#include <mutex>

namespace {

struct CNameRow
{
    int64_t value;
    const char* id;
    const char* alias;
    const char* description;
};

const CNameRow kEtherTypes[] = {
    {0x0004, "SNA", nullptr, nullptr},
    {0x00FE, "OSI network layer", nullptr, nullptr},
    {0x0200, "XEROX PUP", nullptr, nullptr},
    {0x0600, "XEROX NS IDP", nullptr, nullptr},
    {0x0800, "IPv4", "Internet Protocol, Version 4", nullptr},
    {0x0801, "X.75 Internet", nullptr, nullptr},
    {0x0802, "NBS Internet", nullptr, nullptr},
    {0x0803, "ECMA Internet", nullptr, nullptr},
    {0x0804, "Chaosnet", nullptr, nullptr},
    {0x0805, "X.25 Level 3", nullptr, nullptr},
    {0x0806, "ARP", "Address Resolution Protocol", nullptr},
    {0x0808, "Frame Relay ARP", nullptr, nullptr},
    {0x0842, "Wake-on-LAN Magic Packet", nullptr, nullptr},
    {0x0BAD, "Banyan VINES", nullptr, nullptr},
    {0x1337, "SYNdog", "SYN-3 heartbeat protocol", nullptr},
    {0x2452, "Centrino promiscuous", "IEEE 802.11 Intel Centrino promiscuous packets", nullptr},
    {0x6558, "Transparent Ethernet Bridging", nullptr, nullptr},
    {0x6559, "Raw Frame Relay", nullptr, nullptr},
    {0x8035, "RARP", "Reverse Address Resolution Protocol", nullptr},
    {0x809B, "Ethertalk", "AppleTalk", nullptr},
    {0x80F3, "AARP", "AppleTalk Address Resolution Protocol", nullptr},
    {0x8100, "VLAN-tagged frame", "IEEE 802.1Q", nullptr},
    {0x8137, "Novell IPX (alt)", nullptr, nullptr},
    {0x8138, "Novell", nullptr, nullptr},
    {0x86DD, "IPv6", nullptr, nullptr},
    {0x876B, "TCP/IP Compression", nullptr, nullptr},
    {0x876C, "IP Autonomous Systems", nullptr, nullptr},
    {0x876D, "Secure Data", nullptr, nullptr},
    {0x8808, "MAC Control", nullptr, nullptr},
    {0x880B, "PPP", "Point-to-Point Protocol", nullptr},
    {0x880C, "GSMP", "General Switch Management Protocol", nullptr},
    {0x8819, "CobraNet", nullptr, nullptr},
    {0x8847, "MPLS (unicast)", "Multi-Protocol Label Switching", nullptr},
    {0x8848, "MPLS (multicast)", "Multi-Protocol Label Switching", nullptr},
    {0x8861, "MCAP", "Multicast Channel Allocation Protocol", nullptr},
    {0x8863, "PPPoE Discovery Stage", "PPP over Ethernet Discovery Stage", nullptr},
    {0x8864, "PPPoE Session Stage", "PPP over Ethernet Session Stage", nullptr},
    {0x886F, "Microsoft NLB heartbeat", nullptr, nullptr},
    {0x8881, "CDMA2000 A10 Unstructured Byte Stream", nullptr, nullptr},
    {0x888E, "EAPoL", "Extensible Authentication Protocol over LAN", "IEEE 802.1X"},
    {0x889A, "HyperSCSI", "SCSI over Ethernet", nullptr},
    {0x88A2, "AoE", "ATA over Ethernet", nullptr},
    {0x88A4, "EtherCAT", nullptr, nullptr},
    {0x88A8, "Provider Bridging", "IEEE 802.1ad", nullptr},
    {0x88AB, "Ethernet Powerlink", nullptr, nullptr},
    {0x88CC, "LLDP", "Link Layer Discovery Protocol", nullptr},
    {0x88CD, "SERCOS III", nullptr, nullptr},
    {0x88D2, "3GPP2 Packet", nullptr, "Interoperability Specification (IOS)"},
    {0x88D8, "MEF-8", "Circuit Emulation Services over Ethernet", nullptr},
    {0x88E1, "HomePlug", nullptr, nullptr},
    {0x88E5, "MAC security", "IEEE 802.1AE", nullptr},
    {0x88EF, "Cisco AN Protocol", nullptr, nullptr},
    {0x88F7, "PTP", "Precision Time Protocol", "IEEE 1588"},
    {0x8902, "CFM", "IEEE 802.1ag",
     "IEEE 802.1ag Connectivity Fault Management (CFM) Protocol / ITU-T Recommendation Y.1731 (OAM)"},
    {0x8906, "FCoE", "Fibre Channel over Ethernet", nullptr},
    {0x8909, "Cisco MetaData", "CMD", nullptr},
    {0x8914, "FCoE Initialization Protocol", nullptr, nullptr},
    {0x9100, "Q-in-Q", nullptr, nullptr},
    {0xCAFE, "LLT", "Veritas Low Latency Transport", nullptr},
    {0x9000, "Ethernet Configuration Testing Protocol", "Loopback", nullptr},
};

const CNameRow kHardwareTypes[] = {
    {0, "KA9Q NET/ROM pseudo", nullptr, nullptr},
    {1, "Ethernet 10/100 Mbps", nullptr, nullptr},
    {2, "Experimental Ethernet", nullptr, nullptr},
    {3, "AX.25 Level 2", nullptr, nullptr},
    {4, "PROnet token ring", nullptr, nullptr},
    {5, "Chaosnet", nullptr, nullptr},
    {6, "IEEE 802.2 Ethernet/TR/TB", nullptr, nullptr},
    {7, "ARCnet", nullptr, nullptr},
    {8, "APPLEtalk", nullptr, nullptr},
    {15, "Frame Relay DLCI", nullptr, nullptr},
    {19, "ATM", nullptr, nullptr},
    {23, "Metricom STRIP", nullptr, nullptr},
    {24, "IEEE 1394 IPv4 - RFC 2734", nullptr, nullptr},
    {27, "EUI-64", nullptr, nullptr},
    {32, "InfiniBand", nullptr, nullptr},
    {256, "SLIP", nullptr, nullptr},
    {257, "CSLIP", nullptr, nullptr},
    {258, "SLIP6", nullptr, nullptr},
    {259, "CSLIP6", nullptr, nullptr},
    {260, "Notional KISS type", nullptr, nullptr},
    {264, "ADAPT", nullptr, nullptr},
    {270, "ROSE", nullptr, nullptr},
    {271, "CCITT X.25", nullptr, nullptr},
    {272, "Boards with X.25 in firmware", nullptr, nullptr},
    {512, "PPP", nullptr, nullptr},
    {513, "Cisco HDLC", nullptr, nullptr},
    {516, "LAPB", nullptr, nullptr},
    {517, "Digital's DDCMP", nullptr, nullptr},
    {518, "Raw HDLC", nullptr, nullptr},
    {768, "IPIP tunnel", nullptr, nullptr},
    {769, "IPIP6 tunnel", nullptr, nullptr},
    {770, "Frame Relay Access Device", nullptr, nullptr},
    {771, "SKIP vif", nullptr, nullptr},
    {772, "Loopback device", nullptr, nullptr},
    {773, "Localtalk device", nullptr, nullptr},
    {774, "Fiber Distributed Data Interface", nullptr, nullptr},
    {775, "AP1000 BIF", nullptr, nullptr},
    {776, "sit0 device - IPv6-in-IPv4", nullptr, nullptr},
    {777, "IP-in-DDP tunnel", nullptr, nullptr},
    {778, "GRE over IP", nullptr, nullptr},
    {779, "PIMSM register interface", nullptr, nullptr},
    {780, "High Performance Parallel Interface", nullptr, nullptr},
    {781, "(Nexus Electronics) Ash", nullptr, nullptr},
    {782, "Acorn Econet", nullptr, nullptr},
    {783, "Linux-IrDA", nullptr, nullptr},
    {784, "Point to point fibrechanel", nullptr, nullptr},
    {785, "Fibrechanel arbitrated loop", nullptr, nullptr},
    {786, "Fibrechanel public loop", nullptr, nullptr},
    {787, "Fibrechanel fabric", nullptr, nullptr},
    {800, "Magic type ident for TR", nullptr, nullptr},
    {801, "IEEE 802.11", nullptr, nullptr},
    {802, "IEEE 802.11 + Prism2 header", nullptr, nullptr},
    {803, "IEEE 802.11 + radiotap header", nullptr, nullptr},
    {804, "IEEE 802.15.4 header", nullptr, nullptr},
    {805, "IEEE 802.15.4 PHY header", nullptr, nullptr},
    {65535, "Void type, nothing is known", nullptr, nullptr},
    {65534, "Zero header length", nullptr, nullptr},
};

const CNameRow kLoopbackFamilies[] = {
    {2, "IPv4", nullptr, nullptr},         {7, "OSI", nullptr, nullptr},
    {16, "Appletalk", nullptr, nullptr},   {23, "Netware IPX/SPX", nullptr, nullptr},
    {24, "IPv6 BSD", nullptr, nullptr},    {28, "IPv6 FREEBSD", nullptr, nullptr},
    {30, "IPv6 DARWIN", nullptr, nullptr}, {0, "NULL", nullptr, nullptr},
};

template <size_t N> void AddNames(CZuDTDInteger* t, const CNameRow (&rows)[N])
{
    for (const CNameRow& r : rows)
        t->AddNamedVal(r.value, CZuIdentified(r.id, r.alias, r.description));
}

const CArrayEx<CZuTypeDiscr*> kNoDiscrs;
const CArrayEx<CZuPCO::CTransformer*> kNoTransformers;
const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;

CZuDV* IntDefault(CZuDTD* owner, int64_t n)
{
    return owner->Adopt(new CZuDVInteger(n, nullptr));
}

CArrayEx<CZuPCO::CTransformer*> One(CZuPCO::CTransformer* t)
{
    CArrayEx<CZuPCO::CTransformer*> a;
    a.Add(t);
    return a;
}

} // namespace

// Ethernet II.
void CPr_IPFamily::BuildEthernet()
{
    m_pEthernet = m_registry.AddPCO(
        "IP",
        CZuIdentified("Ethernet II", nullptr, nullptr,
                      CZuDocReference("IEEE 802.3-2008\nIEEE Standard for Information technology-Specific "
                                      "requirements - Part 3: Carrier Sense Multiple Access with Collision "
                                      "Detection (CMSA/CD) Access Method and Physical Layer Specifications",
                                      nullptr)),
        0x1000000, ZuSingleValueRange(280), kNoDiscrs, kNoTransformers, kNoTransceivers, kNoEventSets, kNoMaps, nullptr,
        kNoRules, kNoExtenders);

    // The vendor names of MAC address prefixes, built once per process.
    static std::once_flag s_vendors;
    std::call_once(s_vendors, [] { ZuBuildVendorTable(); });

    const bool newNaming = ZuIPNewNaming() != 0;
    CEthernetFrame* frame = m_pEthernetFrame = Own(new CEthernetFrame("Type"));
    frame->AddMbr(CZuIdentified(newNaming ? "Destination" : "Dst"), CMACAddress::GetShared(), FALSE, nullptr);
    frame->AddMbr(CZuIdentified(newNaming ? "Source" : "Src"), CMACAddress::GetShared(), FALSE, nullptr);
    m_pEtherType = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    m_pEtherType->AddNamedRange(CZuRangeInt(0, kMaxPayloadLength), CZuIdentified("Payload Length"));
    AddNames(m_pEtherType, kEtherTypes);
    frame->AddMbr(CZuIdentified("Type"), m_pEtherType, FALSE, IntDefault(frame, kEtherTypeIPv4));
    frame->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    frame->AddMbr(CZuIdentified("FCS"), Own(new CFixedSizeOctetStr(4)), TRUE, nullptr);
    m_registry.RegisterType(CZuIdentified("Frame"), frame, 48, m_pEthernet);
}

// MPLS.
void CPr_IPFamily::BuildMPLS()
{
    CZuPCO::CTransformer* fromEthernet =
        NewTransformer(m_pEthernet, "Data", OwnDC(new CZuDCInnerMultiple("Type", kEtherTypeMPLS)), kBindFlags);
    m_pMPLS = m_registry.AddPCO("IP",
                                CZuIdentified("MPLS", nullptr, "Multiprotocol Label Switching",
                                              CZuDocReference("Multiprotocol Label Switching", nullptr)),
                                0, ZuSingleValueRange(7167), kNoDiscrs, One(fromEthernet), kNoTransceivers,
                                kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);

    auto* u20 = Own(new CZuDTDInteger(FALSE, 20, TRUE, 0));
    auto* u3 = Own(new CZuDTDInteger(FALSE, 3, TRUE, 0));
    auto* u1 = Own(new CZuDTDInteger(FALSE, 1, TRUE, 0));
    auto* u8 = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));

    auto* reserved = Own(new CZuDTDInteger(FALSE, 4, TRUE, 0));
    reserved->GetLastEntry()->AddNumber(0);
    auto* reserved2 = Own(new CZuDTDInteger(FALSE, 12, TRUE, 0));
    reserved2->GetLastEntry()->AddNumber(0);
    auto* sequence = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    sequence->AddNamedValStr(0, "sequence number check algorithm is not used");
    auto* controlWord = Own(new CZuDTDStruct());
    controlWord->AddMbr(CZuIdentified("Reserved"), reserved, FALSE, IntDefault(controlWord, 0));
    controlWord->AddMbr(CZuIdentified("Reserved 2"), reserved2, FALSE, IntDefault(controlWord, 0));
    controlWord->AddMbr(CZuIdentified("Sequence Number"), sequence, FALSE, nullptr);

    CZuDTDStruct* header = m_pMPLSHeader = Own(new CZuDTDStruct());
    header->AddMbr(CZuIdentified("Label"), u20, FALSE, nullptr);
    header->AddMbr(CZuIdentified("Traffic Class"), u3, FALSE, nullptr);
    header->AddMbr(CZuIdentified("Bottom-of-Stack"), u1, FALSE, nullptr);
    header->AddMbr(CZuIdentified("TTL"), u8, FALSE, nullptr);
    // Present at the bottom of the stack when its first four bits are 0 (an IP header has 4 or 6).
    header->AddConstrainedMbr(CZuIdentified("PW Ethernet Control Word"), controlWord,
                              header->Adopt(new CIPControlWordCondition()), TRUE);
    CZuDTD* data = CSpreadOctetStr::GetShared();
    header->AddMbr(CZuIdentified("Data"), data, FALSE, header->Adopt(data->CreateDV(0, nullptr, -1).release()));
    m_registry.RegisterType(CZuIdentified("MPLS Header"), header, 48, m_pMPLS);

    m_registry.AttachTransformer(
        m_pMPLS, NewTransformer(m_pMPLS, "Data", OwnDC(new CZuDCInnerMultiple("Bottom-of-Stack", 0)), kBindFlags));
}

// 802.1Q VLAN.
void CPr_IPFamily::BuildVLAN()
{
    const bool newNaming = ZuIPNewNaming() != 0;
    constexpr DWORD kVLANFlags = kBindFlags | kEthernetBindFlag;
    CZuPCO::CTransformer* fromEthernet =
        NewTransformer(m_pEthernet, "Data", OwnDC(new CZuDCInnerMultiple("Type", kEtherTypeVLAN)), kVLANFlags);
    m_pVLAN = m_registry.AddPCO("IP",
                                CZuIdentified(newNaming ? "802.1Q VLAN" : "IEEE 802.1Q", nullptr, "IEEE 802.1Q VLAN",
                                              CZuDocReference("IEEE 802.1Q", nullptr)),
                                0, ZuSingleValueRange(6451), kNoDiscrs, One(fromEthernet), kNoTransceivers,
                                kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);

    CEthernetFrame* frame = m_pVLANFrame = Own(new CEthernetFrame("Type"));
    auto* pcp = Own(new CZuDTDInteger(FALSE, 3, TRUE, 0));
    auto* dei = Own(new CZuDTDInteger(FALSE, 1, TRUE, 0));
    auto* vid = Own(new CZuDTDInteger(FALSE, 12, TRUE, 0));
    if (newNaming) {
        frame->AddMbr(CZuIdentified("PCP", "Priority code point"), pcp, FALSE, nullptr);
        frame->AddMbr(CZuIdentified("DEI", "Drop eligible indicator"), dei, FALSE, nullptr);
    } else {
        dei->AddNamedValStr(0, "canonical MAC address format");
        dei->AddNamedValStr(1, "noncanonical MAC address format");
        frame->AddMbr(CZuIdentified("Priority", "User priority"), pcp, FALSE, nullptr);
        frame->AddMbr(CZuIdentified("CFI", "Canonical Format Indicator"), dei, FALSE, nullptr);
    }
    frame->AddMbr(CZuIdentified("VID", "VLAN Identifier"), vid, FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Type"), m_pEtherType, FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Frame"), frame, 48, m_pVLAN);

    m_registry.AttachTransformer(
        m_pVLAN, NewTransformer(m_pVLAN, "Data", OwnDC(new CZuDCInnerMultiple("Type", kEtherTypeVLAN)), kVLANFlags));
}

// 802.3/LLC.
void CPr_IPFamily::BuildLLC()
{
    auto* lengths = new CZuDCInteger();
    lengths->AddRange(CZuRangeInt(0, kMaxPayloadLength));
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeEtherTypeTransformers(down, OwnDC(lengths), kBindFlags);
    m_pLLC = m_registry.AddPCO(
        "IP",
        CZuIdentified("802.3/LLC", "Logical Link Control Protocol", nullptr, CZuDocReference("IEEE 802.3", nullptr)), 0,
        ZuSingleValueRange(6447), kNoDiscrs, down, kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules,
        kNoExtenders);

    CZuDTDStruct* packet = m_pLLCPacket = Own(new CZuDTDStruct());
    for (const char* sap : {"DSAP", "SSAP"}) {
        auto* t = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
        t->AddNamedValStr(170, "SNAP");
        packet->AddMbr(CZuIdentified(sap), t, FALSE, IntDefault(packet, 170));
    }
    packet->AddMbr(CZuIdentified("Control Field"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);

    auto* snap = Own(new CZuDTDStruct());
    auto* org = Own(new CZuDTDInteger(FALSE, 24, TRUE, 0));
    org->AddNamedValStr(0, "Default");
    org->AddNamedValStr(12, "Cisco");
    snap->AddMbr(CZuIdentified("Organization Code"), org, FALSE, IntDefault(snap, 0));
    // The EtherType names as they are now, plus CDP.
    auto* pid = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    pid->CopyNamedVals(m_pEtherType);
    pid->AddNamedVal(0x2000, CZuIdentified("CDP", "Cisco Discovery Protocol"));
    snap->AddMbr(CZuIdentified("PID"), pid, FALSE, IntDefault(snap, 0x88EF));
    packet->AddCondMbrIfVal(CZuIdentified("SNAP"), snap, "DSAP", 170, nullptr);
    packet->AddMbr(CZuIdentified("Payload"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Packet"), packet, 48, m_pLLC);

    m_registry.AttachTransformer(m_pVLAN, NewTransformer(m_pLLC, "Payload",
                                                         OwnDC(new CZuDCInnerMultiple("SNAP.PID", kEtherTypeVLAN)),
                                                         kBindFlags | 0x80 | kEthernetBindFlag));
}

// Null/Loopback.
void CPr_IPFamily::BuildNullLoopback()
{
    m_pNullLoopback = m_registry.AddPCO(
        "IP",
        CZuIdentified("Null/Loopback", "Linux loopback device",
                      "Pseudo-protocol used by libpcap on Linux to capture from the 'loopback' device"),
        0x1000000, ZuSingleValueRange(-1), kNoDiscrs, kNoTransformers, kNoTransceivers, kNoEventSets, kNoMaps, nullptr,
        kNoRules, kNoExtenders);
    CZuDTDStruct* packet = m_pNullPacket = Own(new CZuDTDStruct());
    auto* family = Own(new CZuDTDInteger(FALSE, 32, TRUE, 0));
    AddNames(family, kLoopbackFamilies);
    packet->AddMbr(CZuIdentified("Family"), family, FALSE, nullptr);
    packet->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Packet"), packet, 0, m_pNullLoopback);
}

// Enc IP.
void CPr_IPFamily::BuildEncIP()
{
    m_pEncIP = m_registry.AddPCO("IP", CZuIdentified("Enc IP", nullptr, "OpenBSD enc(4) encapsulating interface"),
                                 0x1000000, ZuSingleValueRange(-1), kNoDiscrs, kNoTransformers, kNoTransceivers,
                                 kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    CZuDTDStruct* packet = m_pEncPacket = Own(new CZuDTDStruct());
    auto* family = Own(new CZuDTDInteger(FALSE, 32, TRUE, 1));
    family->AddNamedValStr(2, "IPv4");
    family->AddNamedValStr(24, "IPv6");
    packet->AddMbr(CZuIdentified("Address Family"), family, FALSE, nullptr);
    // The SPI is copied from the security association in network byte order.
    packet->AddMbr(CZuIdentified("SPI", "Security Parameter Index"), Own(new CZuDTDInteger(FALSE, 32, TRUE, 0)), FALSE,
                   nullptr);
    auto* flags = Own(new CZuDTDStruct());
    auto* bit = Own(new CZuDTDInteger(FALSE, 1, TRUE, 0));
    flags->AddMbr(CZuIdentified("Reserved 1"), Own(new CZuDTDInteger(FALSE, 10, TRUE, 0)), FALSE, nullptr);
    for (const char* name :
         {"header authenticated", "payload compressed", "payload authenticated", "payload encrypted"})
        flags->AddMbr(CZuIdentified(name), bit, FALSE, nullptr);
    flags->AddMbr(CZuIdentified("Reserved 2"), Own(new CZuDTDInteger(FALSE, 18, TRUE, 0)), FALSE, nullptr);
    packet->AddMbr(CZuIdentified("Flags"), flags, FALSE, nullptr);
    packet->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Packet"), packet, 0, m_pEncIP);
}

// SLL.
void CPr_IPFamily::BuildSLL()
{
    m_pSLL = m_registry.AddPCO(
        "IP",
        CZuIdentified("SLL", "Linux cooked capture",
                      "AKA 'sockaddr_ll'. Pseudo-protocol used by libpcap on Linux to capture from the 'any' device "
                      "and to capture on some devices where the native link layer header isn't available or can't "
                      "be used."),
        0x1000000, ZuSingleValueRange(-1), kNoDiscrs, kNoTransformers, kNoTransceivers, kNoEventSets, kNoMaps, nullptr,
        kNoRules, kNoExtenders);

    CEthernetFrame* packet = m_pSLLPacket = Own(new CEthernetFrame("Protocol"));
    auto* packetType = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    packetType->AddNamedValStr(0, "sent to us by somebody else");
    packetType->AddNamedValStr(1, "broadcast by somebody else");
    packetType->AddNamedValStr(2, "multicast, but not broadcast, by somebody else");
    packetType->AddNamedValStr(3, "sent by somebody else to somebody else");
    packetType->AddNamedValStr(4, "sent by us");
    packet->AddMbr(CZuIdentified("Packet type"), packetType, FALSE, nullptr);
    auto* hardware = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    AddNames(hardware, kHardwareTypes);
    packet->AddMbr(CZuIdentified("Link-layer address type"), hardware, FALSE, nullptr);
    packet->AddMbr(CZuIdentified("Link-layer address length"), Own(new CZuDTDInteger(FALSE, 16, TRUE, 0)), FALSE,
                   nullptr);
    auto* source = Own(new CZuDTDOctetStr());
    source->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(0, 8));
    packet->AddSizedMbr(CZuIdentified("Source"), source, "Link-layer address length",
                        packet->Adopt(new CSLLAddrSizeDep()));
    packet->AddMbr(CZuIdentified("Padding"), Own(new CPaddingOctets(14, TRUE, TRUE, 0)), FALSE, nullptr);
    packet->AddMbr(CZuIdentified("Protocol"), m_pEtherType, FALSE, IntDefault(packet, kEtherTypeIPv4));
    packet->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Packet"), packet, 0, m_pSLL);

    m_registry.AttachTransformer(
        m_pVLAN, NewTransformer(m_pSLL, "Data", OwnDC(new CZuDCInnerMultiple("Protocol", kEtherTypeVLAN)), kBindFlags));
}

// Cisco MetaData.
void CPr_IPFamily::BuildCiscoMetaData()
{
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeEtherTypeTransformers(down, kEtherTypeCiscoMetaData, kBindFlags);
    m_pCiscoMetaData =
        m_registry.AddPCO("IP", CZuIdentified("Cisco MetaData", "CMD"), 0, ZuSingleValueRange(-1), kNoDiscrs, down,
                          kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    CEthernetFrame* frame = m_pCiscoMetaDataFrame = Own(new CEthernetFrame("Type"));
    frame->AddMbr(CZuIdentified("Version"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Length"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Options"), Own(new CZuDTDInteger(FALSE, 16, TRUE, 0)), FALSE, nullptr);
    frame->AddMbr(CZuIdentified("SGT"), Own(new CZuDTDInteger(FALSE, 16, TRUE, 0)), FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Type"), m_pEtherType, FALSE, nullptr);
    frame->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    m_registry.RegisterType(CZuIdentified("Frame"), frame, 48, m_pCiscoMetaData);

    m_registry.AttachTransformer(
        m_pCiscoMetaData, NewTransformer(m_pCiscoMetaData, "Data",
                                         OwnDC(new CZuDCInnerMultiple("Type", kEtherTypeCiscoMetaData)), kBindFlags));
}

// The link bindings of IPv4 and IPv6: the EtherType-coded link layers, then Null/Loopback,
// Enc IP and MPLS below the bottom of the label stack, each only when it exists.
CArrayEx<CZuPCO::CTransformer*> CPr_IPFamily::MakeIPLinkTransformers(int32_t version)
{
    const bool v4 = version == 4;
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeEtherTypeTransformers(down, v4 ? kEtherTypeIPv4 : kEtherTypeIPv6, kBindFlags);
    if (m_pNullLoopback) {
        auto* families = v4 ? new CZuDCInteger(2, 0x02000000) : new CZuDCInteger(24, 0x18000000, 28);
        if (!v4)
            for (int64_t f : {0x1C000000LL, 30LL, 0x1E000000LL})
                families->AddNumber(f);
        down.Add(NewTransformer(m_pNullLoopback, "Data",
                                OwnDC(new CZuDCInnerMultiple(CZuDCInnerMultiple::CComponents("Family", families))),
                                kBindFlags));
    }
    if (m_pEncIP)
        down.Add(
            NewTransformer(m_pEncIP, "Data", OwnDC(new CZuDCInnerMultiple("Address Family", v4 ? 2 : 24)), kBindFlags));
    if (m_pMPLS) {
        CZuDCInnerMultiple::CComponents comps("Bottom-of-Stack", 1);
        comps.AddPath({CString("Data")}, std::make_shared<CConstrOnEncodedInt>(4, 0, v4 ? 4 : 6, 0));
        down.Add(NewTransformer(m_pMPLS, "Data", OwnDC(new CZuDCInnerMultiple(comps)), kBindFlags));
    }
    return down;
}

void CPr_IPFamily::BuildIPv4()
{
    const CArrayEx<CZuPCO::CTransformer*> down = MakeIPLinkTransformers(4);
    m_segStreamIdExtenders.Add(CZuSegStreamIdExtender(m_pVLAN, CZuValPath("VID")));
    const bool newNaming = ZuIPNewNaming() != 0;
    m_segStreamIdExtenders.Add(CZuSegStreamIdExtender(m_pEthernet, CZuValPath(newNaming ? "Source" : "Src"),
                                                      CZuValPath(newNaming ? "Destination" : "Dst")));
    m_pIPv4 = m_registry.AddPCO(
        "IP",
        CZuIdentified("IPv4", "Internet Protocol v4", nullptr, CZuDocReference("RFC 791 - Internet Protocol", nullptr)),
        0x1000000, ZuSingleValueRange(272), kNoDiscrs, down, kNoTransceivers, kNoEventSets, kNoMaps, nullptr,
        MakeIPv4SegRules(), m_segStreamIdExtenders);
    m_segStreamIdExtenders.Add(
        CZuSegStreamIdExtender(m_pIPv4, CZuValPath("Source Address"), CZuValPath("Destination Address")));
}

void CPr_IPFamily::BuildIPv6()
{
    const CArrayEx<CZuPCO::CTransformer*> down = MakeIPLinkTransformers(6);
    m_pIPv6 =
        m_registry.AddPCO("IP",
                          CZuIdentified("IPv6", "Internet Protocol v6", nullptr,
                                        CZuDocReference("RFC 2460 - Internet Protocol, Version 6 (IPv6)", nullptr)),
                          0x1000000, ZuSingleValueRange(284), kNoDiscrs, down, kNoTransceivers, kNoEventSets, kNoMaps,
                          nullptr, MakeIPv6SegRules(), m_segStreamIdExtenders);
    m_segStreamIdExtenders.Add(
        CZuSegStreamIdExtender(m_pIPv6, CZuValPath("Source Address"), CZuValPath("Destination Address")));
}
