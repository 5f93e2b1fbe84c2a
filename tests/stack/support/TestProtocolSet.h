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

// A structure whose encoding fills in its length field and Internet checksum, as a sender does:
// the IPv4 header (Total Length, Header Checksum over the header) or UDP (Length, Checksum over the
// IPv4 pseudo header, which it reads through the current PDU node). Off until a test turns it on.
// It decodes as a CRestStruct (an unsized last octet-string member takes the rest of the data).
class CTestSendStruct : public CRestStruct
{
public:
    enum EKind
    {
        plain,
        ipv4Header,
        udpOverIpv4
    };
    EKind kind = plain;
    bool fillIn = false;
    // With fillIn, new values without parent start with these member values.
    std::vector<std::pair<const char*, int64_t>> defaults;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
};

// The Internet checksum (RFC 1071) of bytes with a start sum.
uint16_t InetChecksum(const uint8_t* bytes, size_t count, uint32_t sum);

class CTestProtocolSet
{
public:
    // Options. kForSending makes the send path complete (the IPv4 and UDP transformers
    // insertable, UDP the insertable carrier of DNS, Ethernet with a transceiver, lengths and
    // checksums filled in on encoding, one TCP segment able to carry several DNS messages).
    // kDnsOverTcp frames DNS over TCP as on the wire: the TCP byte stream is split by the
    // two-octet length of each message, and the DNS layer has a second PDU type ("TCP Message",
    // with that length first) that only the TCP transformer's upper-type constraints choose.
    // With kForSending alone, "TCP Message" is registered as a plain second DNS type.
    static constexpr DWORD kForSending = 0x1;
    static constexpr DWORD kDnsOverTcp = 0x2;

    // Builds every type and registers every layer in the registry (not finished).
    explicit CTestProtocolSet(CZuDataTypeRegistry& registry, DWORD options = 0);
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
    CTestSendStruct ethFrame;
    CRestStruct vlanTag;
    CTestSendStruct ipv4Packet;
    CZuDTDStruct ipv6Packet;
    CTestSendStruct udpDatagram;
    CRestStruct tcpSegment;
    CRestStruct icmpMessage;
    CRestStruct dnsMessage;
    CRestStruct ctlDataIndication;
    CRestStruct ctlSendRequest;
    CRestStruct dnsTcpMessage; // registered at DNS as "TCP Message" with kDnsOverTcp or kForSending
    CByteDiscr dnsUdpDiscr;    // answers type 0 (kDnsOverTcp only)
    CByteDiscr dnsTcpDiscr;    // answers type 1 (kDnsOverTcp only)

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
    CFakeTransceiver* ethTransceiver = nullptr; // with kForSending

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
    std::unique_ptr<CFakeTransceiver> m_ethTransceiver;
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
