// A small protocol set made only with the definition-building calls of the data-type system and
// the registration calls of the stack model: Ethernet II, 802.1Q, IPv4, IPv6, UDP, TCP, ICMP, a
// DNS-like layer and a transceiver layer ("TCP/IP Control" with a fake transceiver). Later stack
// tests extend it. UDP also carries IPv4 (a tunnel transformer with flag 0x80), so the stack
// graph has a cycle.
//
// Limits of these test types: IPv4 headers take options by IHL, but the data length is Total
// Length - 20 (frames with IPv4 options are not used); IPv6 extension headers are not modelled.
#pragma once

#include "stack/stack.h"
#include "tests/stack/support/DecodeSupport.h"

#include <memory>
#include <vector>

namespace stacktest {

// A transceiver that does nothing (the transceiver layer needs one).
class CFakeTransceiver : public CZuPCO::CTransceiver
{
};

class CTestProtocolSet
{
public:
    // Builds every type and registers every layer in the registry (not finished). With
    // dnsOverTcp, DNS over TCP is framed as on the wire: the TCP byte stream is split by the
    // two-octet length of each message, and the DNS layer has a second PDU type ("TCP Message",
    // with that length first) that only the TCP transformer's upper-type constraints choose.
    explicit CTestProtocolSet(CZuDataTypeRegistry& registry, bool dnsOverTcp = false);
    CTestProtocolSet(const CTestProtocolSet&) = delete;
    CTestProtocolSet& operator=(const CTestProtocolSet&) = delete;
    ~CTestProtocolSet();

    CZuDataTypeRegistry& reg;

    // Field types.
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u6{FALSE, 6, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u12{FALSE, 12, TRUE, 0};
    CZuDTDInteger u13{FALSE, 13, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u20{FALSE, 20, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDInteger u48{FALSE, 48, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDInteger dnsOpcode{FALSE, 4, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct ipv6Address;
    CZuDTDStruct tcpFlags;
    CZuDTDStruct dnsFlags;

    // PDU types.
    CRestStruct ethFrame;
    CRestStruct vlanTag;
    CZuDTDStruct ipv4Packet;
    CZuDTDStruct ipv6Packet;
    CZuDTDStruct udpDatagram;
    CRestStruct tcpSegment;
    CRestStruct icmpMessage;
    CRestStruct dnsMessage;
    CRestStruct ctlDataIndication;
    CRestStruct ctlSendRequest;
    CRestStruct dnsTcpMessage; // registered with dnsOverTcp only
    CByteDiscr dnsUdpDiscr;    // answers type 0 (dnsOverTcp only)
    CByteDiscr dnsTcpDiscr;    // answers type 1 (dnsOverTcp only)

    // Layers.
    CZuPCO* eth = nullptr;
    CZuPCO* vlan = nullptr;
    CZuPCO* ipv4 = nullptr;
    CZuPCO* ipv6 = nullptr;
    CZuPCO* icmp = nullptr;
    CZuPCO* udp = nullptr;
    CZuPCO* tcp = nullptr;
    CZuPCO* control = nullptr;
    CZuPCO* dns = nullptr;

    // Transformers by name (lower to upper).
    CZuPCO::CTransformer* ethToVlan = nullptr;
    CZuPCO::CTransformer* ethToIpv4 = nullptr;
    CZuPCO::CTransformer* ethToIpv6 = nullptr;
    CZuPCO::CTransformer* vlanToIpv4 = nullptr;
    CZuPCO::CTransformer* vlanToIpv6 = nullptr;
    CZuPCO::CTransformer* ipv4ToIcmp = nullptr;
    CZuPCO::CTransformer* ipv4ToUdp = nullptr;
    CZuPCO::CTransformer* ipv6ToUdp = nullptr;
    CZuPCO::CTransformer* ipv4ToTcp = nullptr;
    CZuPCO::CTransformer* ipv6ToTcp = nullptr;
    CZuPCO::CTransformer* udpToDns = nullptr;
    CZuPCO::CTransformer* tcpToDns = nullptr;
    CZuPCO::CTransformer* controlToDns = nullptr;
    CZuPCO::CTransformer* udpToIpv4 = nullptr; // tunnel, flag 0x80

    CZuPCO::CEventSetFlags* tcpFlagsEvents = nullptr;
    CZuPCO::CEventSetNamedConsts* dnsOpcodeEvents = nullptr;
    CFakeTransceiver* transceiver = nullptr;

    // The length callback of DNS over TCP: a two-octet length, then the message.
    static int32_t DnsOverTcpLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos);

    // The port of the IPv4-over-UDP tunnel.
    static constexpr int64_t kTunnelPort = 4789;

private:
    CZuDC* Own(CZuDC* dc);
    CZuDC* Equals(const char* path, int64_t number);
    CZuPCO::CTransformer* NewTransformer(CZuPCO* owner, const char* sduPath, CZuDC* check, DWORD flags);
    CArrayEx<CZuPCO::CTransformer*> List(std::initializer_list<CZuPCO::CTransformer*> ts);

    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> m_transformers;
    std::vector<std::unique_ptr<CZuPCO::CEventSet>> m_eventSets;
    std::unique_ptr<CFakeTransceiver> m_transceiver;
};

// One layer of a frame walked up through the transformers.
struct CDecodedLayer
{
    CZuPCO* pco = nullptr;
    std::unique_ptr<CZuDV> val;
    int32_t bitPos = 0;  // where the PDU starts in the frame
    int32_t bitSize = 0; // the length of the SDU that carried it (the frame's length at the bottom)
    CZuPCO::CTransformer* via = nullptr;
};

// Decodes a frame at the bottom PCO and climbs: at each level the transformers up that apply to
// the PDU give its SDU, which the upper PCO decodes. problem gets a text when a level has more
// than one applicable transformer or a decode fails.
std::vector<CDecodedLayer> WalkFrame(CZuPCO* bottom, const uint8_t* bytes, size_t count, std::string* problem);

// Decodes a PDU of a type from bits: members in order; the last member, an octet string that no
// other member sizes, takes the octets that remain. Raises what the decoder raises.
std::unique_ptr<CZuDV> DecodePDU(const CZuDTD* type, const CZuBitString& bits);

// The bits of the SDU parts joined (the SDU as the upper layer receives it).
CZuBitString JoinParts(const CArrayEx<CZuDV*>& parts);

// A member of a structured value by name (null when absent).
CZuDV* Member(const CZuDV* val, const char* name);
int64_t MemberInt(const CZuDV* val, const char* name);

} // namespace stacktest
