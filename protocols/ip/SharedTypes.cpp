// The IP protocol number type, the socket address forms and the counters shared by the
// 'TCP/IP Control' and 'DNS Service' primitives, the IP headers and the TLS connection state.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

#include "transport/fieldtypes/ConsistentTypes.h"

namespace {

const char* const kScopeIdDescr =
    "This is an IPv6 specific field that is equivalent to sin6_scope_id field in the socket address. For link-local "
    "addresses (fe80::/10 prefix), the Scope ID field is an interface number. For site-local addresses (fec0::/10 "
    "prefix), the Scope ID field is a site identifier. If you are sending or connecting to an IPv6 address, then "
    "Scope ID can be left unspecified (zero). If you are binding, then Scope Id must contain a nonzero value and "
    "specify a valid interface number or site identifier.";
const char* const kLocalIPDescr = "If this member is not included, any available local IP address is used instead.";
const char* const kBindPortDescr = "If this member is not included, or set to zero, port is allocated by the system.";

struct CProtocolName
{
    int64_t number;
    const char* id;
    const char* alias;
};

const CProtocolName kProtocolNames[] = {
    {0, "Reserved", nullptr},
    {1, "ICMP", nullptr},
    {2, "IGMP", nullptr},
    {3, "Gateway-to-Gateway", nullptr},
    {4, "IPv4 encapsulation", nullptr},
    {5, "ST", nullptr},
    {6, "TCP", nullptr},
    {7, "UCL", nullptr},
    {9, "Secure", nullptr},
    {10, "BBN RCC Monitoring", nullptr},
    {11, "NVP", nullptr},
    {12, "PUP", nullptr},
    {13, "Pluribus", nullptr},
    {14, "Telenet", nullptr},
    {15, "XNET", nullptr},
    {16, "Chaos", nullptr},
    {17, "User Datagram", nullptr},
    {18, "Multiplexing", nullptr},
    {19, "DCN", nullptr},
    {20, "TAC Monitoring", nullptr},
    {41, "IPv6 encapsulation", nullptr},
    {47, "GRE", nullptr},
    {50, "ESP", "Encapsulating Security Payload"},
    {51, "AH", "Authentication Header"},
    {58, "ICMPv6", nullptr},
    {64, "SATNET and Backroom EXPAK", nullptr},
    {65, "MIT Subnet Support", nullptr},
    {69, "SATNET Monitoring", nullptr},
    {71, "Internet Packet Core Utility", nullptr},
    {76, "Backroom SATNET Monitoring", nullptr},
    {78, "WIDEBAND Monitoring", nullptr},
    {79, "WIDEBAND EXPAK", nullptr},
    {88, "EIGRP", nullptr},
    {89, "OSPF", nullptr},
    {115, "L2TP", nullptr},
    {132, "SCTP", nullptr},
};

} // namespace

void CPr_IPFamily::BuildSharedTypes()
{
    const bool newNaming = ZuIPNewNaming() != 0;

    m_pIPProtocolNumber = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    for (const CProtocolName& p : kProtocolNames)
        m_pIPProtocolNumber->AddNamedVal(p.number, CZuIdentified(p.id, p.alias));

    const CZuIdentified scopeId("ScopeID", nullptr, kScopeIdDescr);
    const CZuIdentified family("Family", nullptr, "Protocol family: IPv4 or IPv6.");

    m_pAddressFamily = Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
    m_pAddressFamily->AddNamedValStr(2, "IPv4");
    m_pAddressFamily->AddNamedValStr(23, "IPv6");

    m_pPort = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    m_pScopeId = Own(new CZuDTDInteger(FALSE, 32, TRUE, 0));
    CZuDTD* ipAddress = CConsistentIPv46Address::GetShared();

    // Members in every form: Family with its default; ScopeID by the naming (new: optional
    // without default; legacy: default 0, optional only in the bind address).
    auto addFamily = [&](CZuDTDStruct* s) {
        s->AddMbr(family, m_pAddressFamily, FALSE, s->Adopt(new CZuDVInteger(2)));
    };
    auto addScope = [&](CZuDTDStruct* s, bool legacyOptional) {
        if (newNaming)
            s->AddMbr(scopeId, m_pScopeId, TRUE, nullptr);
        else
            s->AddMbr(scopeId, m_pScopeId, legacyOptional ? TRUE : FALSE, s->Adopt(new CZuDVInteger(0)));
    };

    m_pFullSocketAddress = newNaming ? Own<CZuDTDStruct>(new CConsistentStruct()) : Own(new CZuDTDStruct());
    addFamily(m_pFullSocketAddress);
    m_pFullSocketAddress->AddMbr(CZuIdentified("IP Address"), ipAddress, FALSE, nullptr);
    m_pFullSocketAddress->AddMbr(CZuIdentified("Port"), m_pPort, FALSE, nullptr);
    addScope(m_pFullSocketAddress, false);

    m_pBindAddress = Own<CZuDTDStruct>(new CConsistentStruct());
    addFamily(m_pBindAddress);
    m_pBindAddress->AddMbr(CZuIdentified("IP Address", nullptr, kLocalIPDescr), ipAddress, TRUE, nullptr);
    m_pBindAddress->AddMbr(CZuIdentified("Port", nullptr, kBindPortDescr), m_pPort, TRUE, nullptr);
    addScope(m_pBindAddress, true);

    m_pTCPLocalAddress = Own<CZuDTDStruct>(new CConsistentStruct());
    addFamily(m_pTCPLocalAddress);
    m_pTCPLocalAddress->AddMbr(CZuIdentified("IP Address", nullptr, kLocalIPDescr), ipAddress, TRUE, nullptr);
    m_pTCPLocalAddress->AddMbr(CZuIdentified("Port"), m_pPort, FALSE, nullptr);
    addScope(m_pTCPLocalAddress, false);

    m_pPeerAddress = Own<CZuDTDStruct>(new CConsistentStruct());
    addFamily(m_pPeerAddress);
    m_pPeerAddress->AddMbr(CZuIdentified("IP Address"), ipAddress, FALSE, nullptr);
    m_pPeerAddress->AddMbr(CZuIdentified("Port"), m_pPort, TRUE, nullptr);
    addScope(m_pPeerAddress, false);

    m_pHostAddress = newNaming ? Own<CZuDTDStruct>(new CConsistentStruct()) : Own(new CZuDTDStruct());
    addFamily(m_pHostAddress);
    m_pHostAddress->AddMbr(CZuIdentified("IP Address"), ipAddress, FALSE, nullptr);
    addScope(m_pHostAddress, false);

    m_pSequenceNumber = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    m_pRequestId = Own(new CZuDTDInteger(FALSE, 32, TRUE, 0));
    m_pSocketError = Own(new CZuDTDInteger(FALSE, 32, TRUE, 0));
    m_pSocketError->AddNamedValStr(10055, "No buffer space available");
    m_pSocketError->AddNamedValStr(10060, "Connection timed out");
    m_pSocketError->AddNamedValStr(10061, "Connection refused");

    ZuPublishIPSharedTypes(this);
}
