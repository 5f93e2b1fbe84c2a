#include "tests/stack/support/TestProtocolSet.h"

namespace stacktest {

namespace {

void Add(CZuDTDStruct& s, const char* name, CZuDTD& t)
{
    s.AddMbr(CZuIdentified(name), &t, FALSE, nullptr);
}

void AddSized(CZuDTDStruct& s, const char* name, CZuDTD& t, const char* holder, int64_t mul, int64_t add)
{
    s.AddSizedMbr(CZuIdentified(name), &t, holder, s.Adopt(new CZuDTDMembered::CSizeDepLinear(mul, 1, add)));
}

CZuEventCodeRange Codes(int64_t first, int64_t last)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, first, last);
}

const CArrayEx<CZuTypeDiscr*> kNoDiscrs;
const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;

} // namespace

CZuDC* CTestProtocolSet::Own(CZuDC* dc)
{
    m_dcs.emplace_back(dc);
    return dc;
}

CZuDC* CTestProtocolSet::Equals(const char* path, int64_t number)
{
    return Own(new CZuDCInnerMultiple(path, number));
}

CZuPCO::CTransformer* CTestProtocolSet::NewTransformer(CZuPCO* owner, const char* sduPath, CZuDC* check, DWORD flags)
{
    m_transformers.push_back(
        std::make_unique<CZuPCO::CTransformer>(owner, CZuValPath(sduPath), check, flags, CArrayEx<CZuValPath>(),
                                               CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr));
    return m_transformers.back().get();
}

CArrayEx<CZuPCO::CTransformer*> CTestProtocolSet::List(std::initializer_list<CZuPCO::CTransformer*> ts)
{
    CArrayEx<CZuPCO::CTransformer*> list;
    for (CZuPCO::CTransformer* t : ts)
        list.Add(t);
    return list;
}

int32_t CTestProtocolSet::DnsOverTcpLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(stream.GetLengthInBits()) - pos;
    if (left < 16) return 0;
    const int64_t need = (2 + static_cast<int64_t>(stream.GetBits(static_cast<UINT>(pos), 16, 0))) * 8;
    if (left < need) return 0;
    pos += static_cast<int32_t>(need);
    return 2;
}

CTestProtocolSet::CTestProtocolSet(CZuDataTypeRegistry& registry, bool dnsOverTcp) : reg(registry)
{
    // ---- types ----
    Add(ipv6Address, "High", u64);
    Add(ipv6Address, "Low", u64);

    Add(ethFrame, "Destination", u48);
    Add(ethFrame, "Source", u48);
    Add(ethFrame, "EtherType", u16);
    Add(ethFrame, "Data", octets);

    Add(vlanTag, "Priority", u3);
    Add(vlanTag, "DEI", u1);
    Add(vlanTag, "VID", u12);
    Add(vlanTag, "EtherType", u16);
    Add(vlanTag, "Data", octets);

    Add(ipv4Packet, "Version", u4);
    Add(ipv4Packet, "IHL", u4);
    Add(ipv4Packet, "DSCP", u6);
    Add(ipv4Packet, "ECN", u2);
    Add(ipv4Packet, "Total Length", u16);
    Add(ipv4Packet, "Identification", u16);
    Add(ipv4Packet, "Flags", u3);
    Add(ipv4Packet, "Fragment Offset", u13);
    Add(ipv4Packet, "TTL", u8);
    Add(ipv4Packet, "Protocol", u8);
    Add(ipv4Packet, "Header Checksum", u16);
    Add(ipv4Packet, "Source Address", u32);
    Add(ipv4Packet, "Destination Address", u32);
    AddSized(ipv4Packet, "Options", octets, "IHL", 4, -20);
    AddSized(ipv4Packet, "Data", octets, "Total Length", 1, -20);

    Add(ipv6Packet, "Version", u4);
    Add(ipv6Packet, "Traffic Class", u8);
    Add(ipv6Packet, "Flow Label", u20);
    Add(ipv6Packet, "Payload Length", u16);
    Add(ipv6Packet, "Next Header", u8);
    Add(ipv6Packet, "Hop Limit", u8);
    Add(ipv6Packet, "Source Address", ipv6Address);
    Add(ipv6Packet, "Destination Address", ipv6Address);
    AddSized(ipv6Packet, "Data", octets, "Payload Length", 1, 0);

    Add(udpDatagram, "Source Port", u16);
    Add(udpDatagram, "Destination Port", u16);
    Add(udpDatagram, "Length", u16);
    Add(udpDatagram, "Checksum", u16);
    AddSized(udpDatagram, "Data", octets, "Length", 1, -8);

    for (const char* f : {"AE", "CWR", "ECE", "URG", "ACK", "PSH", "RST", "SYN", "FIN"})
        Add(tcpFlags, f, u1);
    tcpFlags.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("Reserved"), &u3, ZU_MBR_MANDATORY), 0);
    Add(tcpSegment, "Source Port", u16);
    Add(tcpSegment, "Destination Port", u16);
    Add(tcpSegment, "Sequence Number", u32);
    Add(tcpSegment, "Acknowledgment Number", u32);
    Add(tcpSegment, "Data Offset", u4);
    Add(tcpSegment, "Flags", tcpFlags);
    Add(tcpSegment, "Window", u16);
    Add(tcpSegment, "Checksum", u16);
    Add(tcpSegment, "Urgent Pointer", u16);
    AddSized(tcpSegment, "Options", octets, "Data Offset", 4, -20);
    Add(tcpSegment, "Data", octets);

    Add(icmpMessage, "Type", u8);
    Add(icmpMessage, "Code", u8);
    Add(icmpMessage, "Checksum", u16);
    Add(icmpMessage, "Rest", octets);

    dnsOpcode.AddNamedValStr(0, "Query");
    dnsOpcode.AddNamedValStr(1, "IQuery");
    dnsOpcode.AddNamedValStr(2, "Status");
    dnsOpcode.AddNamedValStr(4, "Notify");
    dnsOpcode.AddNamedValStr(5, "Update");
    Add(dnsFlags, "QR", u1);
    Add(dnsFlags, "Opcode", dnsOpcode);
    Add(dnsFlags, "AA", u1);
    Add(dnsFlags, "TC", u1);
    Add(dnsFlags, "RD", u1);
    Add(dnsFlags, "RA", u1);
    Add(dnsFlags, "Z", u3);
    Add(dnsFlags, "RCODE", u4);
    Add(dnsMessage, "ID", u16);
    Add(dnsMessage, "Flags", dnsFlags);
    Add(dnsMessage, "QDCOUNT", u16);
    Add(dnsMessage, "ANCOUNT", u16);
    Add(dnsMessage, "NSCOUNT", u16);
    Add(dnsMessage, "ARCOUNT", u16);
    Add(dnsMessage, "Body", octets);

    Add(ctlDataIndication, "Local Port", u16);
    Add(ctlDataIndication, "Remote Port", u16);
    Add(ctlDataIndication, "Data", octets);
    Add(ctlSendRequest, "Local Port", u16);
    Add(ctlSendRequest, "Remote Port", u16);
    Add(ctlSendRequest, "Data", octets);

    // ---- layers, lower ones first ----
    eth = reg.AddPCO("IP", CZuIdentified("Ethernet II"), CZuPCO::flagBottom, Codes(300, 300), kNoDiscrs,
                     CArrayEx<CZuPCO::CTransformer*>(), kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules,
                     kNoExtenders);
    reg.RegisterType(CZuIdentified("Frame"), &ethFrame, 0x30, eth);

    ethToVlan = NewTransformer(eth, "Data", Equals("EtherType", 0x8100), 0);
    vlan = reg.AddPCO("IP", CZuIdentified("802.1Q"), 0, Codes(301, 301), kNoDiscrs, List({ethToVlan}), kNoTransceivers,
                      kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    reg.RegisterType(CZuIdentified("Tag"), &vlanTag, 0x30, vlan);

    ethToIpv4 = NewTransformer(eth, "Data", Equals("EtherType", 0x0800), 0);
    vlanToIpv4 = NewTransformer(vlan, "Data", Equals("EtherType", 0x0800), 0);
    ipv4 = reg.AddPCO("IP", CZuIdentified("IPv4"), CZuPCO::flagBottom, Codes(310, 310), kNoDiscrs,
                      List({ethToIpv4, vlanToIpv4}), kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules,
                      kNoExtenders);
    reg.RegisterType(CZuIdentified("Packet"), &ipv4Packet, 0x30, ipv4);

    ethToIpv6 = NewTransformer(eth, "Data", Equals("EtherType", 0x86DD), 0);
    vlanToIpv6 = NewTransformer(vlan, "Data", Equals("EtherType", 0x86DD), 0);
    ipv6 = reg.AddPCO("IP", CZuIdentified("IPv6"), CZuPCO::flagBottom, Codes(320, 320), kNoDiscrs,
                      List({ethToIpv6, vlanToIpv6}), kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules,
                      kNoExtenders);
    reg.RegisterType(CZuIdentified("Packet"), &ipv6Packet, 0x30, ipv6);

    ipv4ToIcmp = NewTransformer(ipv4, "Data", Equals("Protocol", 1), 0);
    icmp = reg.AddPCO("IP", CZuIdentified("ICMP"), 0, Codes(330, 330), kNoDiscrs, List({ipv4ToIcmp}), kNoTransceivers,
                      kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    reg.RegisterType(CZuIdentified("Message"), &icmpMessage, 0x30, icmp);

    ipv4ToUdp = NewTransformer(ipv4, "Data", Equals("Protocol", 17), 0);
    ipv6ToUdp = NewTransformer(ipv6, "Data", Equals("Next Header", 17), 0);
    udp = reg.AddPCO("IP", CZuIdentified("UDP"), CZuPCO::flagTransport, Codes(340, 340), kNoDiscrs,
                     List({ipv4ToUdp, ipv6ToUdp}), kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules,
                     kNoExtenders);
    reg.RegisterType(CZuIdentified("Datagram"), &udpDatagram, 0x30, udp);

    ipv4ToTcp = NewTransformer(ipv4, "Data", Equals("Protocol", 6), 0);
    ipv6ToTcp = NewTransformer(ipv6, "Data", Equals("Next Header", 6), 0);
    m_eventSets.push_back(std::make_unique<CZuPCO::CEventSetFlags>(0, Codes(8257, 8269), CZuIdentified("TCP Flags"),
                                                                   CZuValPath("Flags"), &tcpFlags, 1, 1));
    tcpFlagsEvents = static_cast<CZuPCO::CEventSetFlags*>(m_eventSets.back().get());
    CArrayEx<CZuPCO::CEventSet*> tcpSets;
    tcpSets.Add(tcpFlagsEvents);
    CArrayEx<CZuSegRules> tcpRules;
    tcpRules.Add(CZuSegRules(nullptr, nullptr, Own(new CZuDCTrue()), CZuValPath("Sequence Number"), 9,
                             CZuValPath("Source Port"), CZuValPath("Destination Port")));
    tcp = reg.AddPCO("IP", CZuIdentified("TCP"), CZuPCO::flagTransport, Codes(8256, 8256), kNoDiscrs,
                     List({ipv4ToTcp, ipv6ToTcp}), kNoTransceivers, tcpSets, kNoMaps, nullptr, tcpRules, kNoExtenders);
    reg.RegisterType(CZuIdentified("Segment"), &tcpSegment, 0x30, tcp);

    // The transceiver layer: its primitives carry socket data.
    m_transceiver = std::make_unique<CFakeTransceiver>();
    transceiver = m_transceiver.get();
    CArrayEx<CZuPCO::CTransceiver*> xs;
    xs.Add(transceiver);
    control = reg.AddPCO("IP", CZuIdentified("TCP/IP Control"), 0, Codes(350, 351), kNoDiscrs,
                         CArrayEx<CZuPCO::CTransformer*>(), xs, kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    reg.RegisterType(CZuIdentified("Data Indication"), &ctlDataIndication, 0x20, control);
    reg.RegisterType(CZuIdentified("Send Request"), &ctlSendRequest, 0x10, control);

    // The DNS-like layer over UDP, TCP and the transceiver layer.
    udpToDns =
        NewTransformer(udp, "Data", Own(new CZuDCOr(Equals("Source Port", 53), Equals("Destination Port", 53))), 0);
    CZuDC* port53 = Own(new CZuDCOr(Equals("Source Port", 53), Equals("Destination Port", 53)));
    if (dnsOverTcp) {
        CArrayEx<CZuDC*> onlyTcpMessage;
        onlyTcpMessage.Add(Own(new CZuDCFalse()));
        onlyTcpMessage.Add(nullptr);
        m_transformers.push_back(std::make_unique<CZuPCO::CTransformer>(
            tcp, CZuValPath("Data"), port53, 0, CArrayEx<CZuValPath>(), onlyTcpMessage,
            CArrayEx<CZuPCO::CTransformer::CDirMap>(), &DnsOverTcpLength, nullptr, nullptr, nullptr, nullptr,
            CZuBitString(), nullptr));
        tcpToDns = m_transformers.back().get();
    } else {
        tcpToDns = NewTransformer(tcp, "Data", port53, 0);
    }
    controlToDns = NewTransformer(control, "Data", Equals("Remote Port", 53), 0);
    m_eventSets.push_back(std::make_unique<CZuPCO::CEventSetNamedConsts>(
        0, Codes(22100, 22109), CZuIdentified("DNS Opcode"), CZuValPath("Flags", "Opcode"), &dnsOpcode, 0, 0, 0));
    dnsOpcodeEvents = static_cast<CZuPCO::CEventSetNamedConsts*>(m_eventSets.back().get());
    CArrayEx<CZuPCO::CEventSet*> dnsSets;
    dnsSets.Add(dnsOpcodeEvents);
    CArrayEx<CZuTypeDiscr*> dnsDiscrs;
    if (dnsOverTcp) {
        dnsUdpDiscr.fixed = 0;
        dnsTcpDiscr.fixed = 1;
        dnsDiscrs.Add(&dnsUdpDiscr);
        dnsDiscrs.Add(&dnsTcpDiscr);
    }
    dns =
        reg.AddPCO("IP", CZuIdentified("DNS"), 0, Codes(360, 360), dnsDiscrs, List({udpToDns, tcpToDns, controlToDns}),
                   kNoTransceivers, dnsSets, kNoMaps, nullptr, kNoRules, kNoExtenders);
    reg.RegisterType(CZuIdentified("Message"), &dnsMessage, 0x30, dns);
    if (dnsOverTcp) {
        Add(dnsTcpMessage, "Length", u16);
        Add(dnsTcpMessage, "ID", u16);
        Add(dnsTcpMessage, "Flags", dnsFlags);
        Add(dnsTcpMessage, "QDCOUNT", u16);
        Add(dnsTcpMessage, "ANCOUNT", u16);
        Add(dnsTcpMessage, "NSCOUNT", u16);
        Add(dnsTcpMessage, "ARCOUNT", u16);
        Add(dnsTcpMessage, "Body", octets);
        reg.RegisterType(CZuIdentified("TCP Message"), &dnsTcpMessage, 0x30, dns, 1);
    }

    // IPv4 over UDP: a tunnel, attached after both layers exist.
    udpToIpv4 = NewTransformer(udp, "Data", Equals("Destination Port", kTunnelPort), CZuPCO::CTransformer::flagWeak);
    reg.AttachTransformer(ipv4, udpToIpv4);
}

CTestProtocolSet::~CTestProtocolSet() = default;

std::unique_ptr<CZuDV> DecodePDU(const CZuDTD* type, const CZuBitString& bits)
{
    std::unique_ptr<CZuDV> val(type->CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(val.get(), bits, pos, 0);
    const CZuDTDStructured* st = type->AsStructured();
    if (!st || st->GetMbrCount() == 0) return val;
    const int32_t last = st->GetMbrCount() - 1;
    const CZuDTDMembered::CMbr& m = st->GetMbr(last);
    if (!m.pDTD->AsOctetStr() || m.GetAttrs().nSizeHolder >= 0) return val;
    auto* rest = dynamic_cast<CZuDVOctetStr*>(static_cast<CZuDVStructured*>(val.get())->GetSubVal(last));
    if (!rest) return val;
    const int32_t left = static_cast<int32_t>(bits.GetLengthInBits()) - pos;
    rest->SetSize(left > 0 ? left / 8 : 0);
    ZuDecodeSpecific(rest, bits, pos, 0);
    return val;
}

std::vector<CDecodedLayer> WalkFrame(CZuPCO* bottom, const uint8_t* bytes, size_t count, std::string* problem)
{
    std::vector<CDecodedLayer> layers;
    const CZuBitString frame(bytes, static_cast<int>(count));
    CDecodedLayer first;
    first.pco = bottom;
    first.bitSize = static_cast<int32_t>(frame.GetLengthInBits());
    try {
        first.val = DecodePDU(bottom->ChooseTypeOfData(frame), frame);
    } catch (const CException& e) {
        if (problem) *problem = "bottom decode failed";
        return layers;
    }
    layers.push_back(std::move(first));
    for (int depth = 0; depth < 16; ++depth) {
        CDecodedLayer& low = layers.back();
        CZuPCO::CTransformer* chosen = nullptr;
        CArrayEx<CArrayEx<CZuDV*>> sdus;
        for (CZuPCO::CTransformer* t : low.pco->GetTransformersUp()) {
            if (!t->AppliesTo(low.val.get(), nullptr)) continue;
            if (chosen) {
                if (problem) *problem = std::string("two transformers apply above ") + low.pco->GetIdText();
                return layers;
            }
            chosen = t;
        }
        if (!chosen) break;
        chosen->GetSDUs(low.val.get(), nullptr, sdus);
        if (sdus.GetSize() != 1 || sdus[0].GetSize() != 1) {
            if (problem) *problem = "not one SDU";
            break;
        }
        const CZuDV* part = sdus[0][0];
        const CZuBitString sdu = JoinParts(sdus[0]);
        CDecodedLayer up;
        up.pco = const_cast<CZuPCO*>(chosen->GetUpper());
        up.via = chosen;
        up.bitPos = low.bitPos + part->GetEncPos().valuePos.first;
        up.bitSize = static_cast<int32_t>(sdu.GetLengthInBits());
        try {
            CZuDTD* type = up.pco->ChooseTypeOfData(sdu);
            if (!type) break;
            up.val = DecodePDU(type, sdu);
        } catch (const CException&) {
            if (problem) *problem = std::string("decode failed at ") + up.pco->GetIdText();
            break;
        }
        layers.push_back(std::move(up));
    }
    return layers;
}

CZuBitString JoinParts(const CArrayEx<CZuDV*>& parts)
{
    CZuBitString bits;
    for (CZuDV* p : parts) {
        // String parts are their bits; other kinds are encoded (which also renews their position).
        if (const auto* b = dynamic_cast<const CZuBitString*>(p))
            bits.Append(*b, 0);
        else
            ZuEncodeSpecific(p, bits, 0xFF000001);
    }
    return bits;
}

CZuDV* Member(const CZuDV* val, const char* name)
{
    const auto* s = dynamic_cast<const CZuDVStructured*>(val);
    return s ? s->GetSubValByName(name) : nullptr;
}

int64_t MemberInt(const CZuDV* val, const char* name)
{
    CZuDV* m = Member(val, name);
    return m ? CZuDVRef(m, 1).GetVal64() : -1;
}

} // namespace stacktest
