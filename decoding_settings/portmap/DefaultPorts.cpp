#include "decoding_settings/portmap/DefaultPorts.h"

namespace {

struct RowList
{
    IPTransport transport;
    const char* ports;
};

struct Row
{
    const char* name;
    RowList lists[4];
    int count;
};

// The table in IPProtocol order.
const Row kRows[kIPProtocolCount] = {
    {"SIP", {{IPT_UDP, "5060"}, {IPT_TCP, "5060"}, {IPT_SCTP, "5060"}, {IPT_TLS, "5061"}}, 4},
    {"H.248 (text) (obsolete)", {{IPT_UDP, "2944"}}, 1},
    {"H.323", {{IPT_UDP, "1719, 1720"}}, 1},
    {"MGCP", {{IPT_UDP, "2427, 2727"}}, 1},
    {"H.248 (ASN.1) (obsolete)", {{IPT_UDP, "2945"}}, 1},
    {"SIGTRAN (obsolete)", {{IPT_SCTP, "2904, 2905, 3565, 5675, 9900, 14001"}}, 1},
    {"H.248.1(text)", {{IPT_UDP, "2944"}, {IPT_SCTP, "2944"}}, 2},
    {"H.248.1(ASN.1)", {{IPT_UDP, "2945"}, {IPT_SCTP, "2945"}}, 2},
    {"CDMA A11", {{IPT_UDP, "699"}}, 1},
    {"RTCP", {{IPT_UDP, "0"}}, 1},
    {"RTP", {{IPT_UDP, "0"}}, 1},
    {"M3UA (obsolete)", {{IPT_SCTP, "2905"}}, 1},
    {"SUA (obsolete)", {{IPT_SCTP, "14001"}}, 1},
    {"IUA (obsolete)", {{IPT_SCTP, "9900"}}, 1},
    {"DUA (obsolete)", {{IPT_SCTP, "9900"}}, 1},
    {"V5UA (obsolete)", {{IPT_SCTP, "5675"}}, 1},
    {"M2PA (obsolete)", {{IPT_SCTP, "3565"}}, 1},
    {"All Packets", {{IPT_ANY, "1-65535"}}, 1},
    {"DIAMETER", {{IPT_TCP, "3868"}, {IPT_SCTP, "3868"}}, 2},
    {"RADIUS", {{IPT_UDP, "1812, 1813, 1645, 1646"}}, 1},
    {"BICC", {{IPT_SCTP, "3097"}}, 1},
    {"CDMA A9", {{IPT_UDP, "5603"}}, 1},
    {"SIP (obsolete)", {{IPT_UDP, "5060"}, {IPT_TCP, "5060"}}, 2},
    {"GTP", {{IPT_UDP, "2123, 2152"}}, 1},
    {"T.38", {{IPT_UDP, "56000"}}, 1},
    {"TELNET", {{IPT_TCP, "23"}, {IPT_TLS, "991"}}, 2},
    {"None (Disable)", {}, 0},
    {"HTTP", {{IPT_TCP, "80, 8080, 8081, 8088, 8443, 3128, 3132, 5985, 5986, 11371"}, {IPT_TLS, "443"}}, 2},
    {"FTP", {{IPT_TCP, "21"}, {IPT_TLS, "990"}}, 2},
    {"H.245", {{IPT_TCP, "0"}}, 1},
    {"H.225(Q.931)", {{IPT_TCP, "1720"}}, 1},
    {"H.323 RAS", {{IPT_UDP, "1719"}}, 1},
    {"GRE/CDMA A8/CDMA A10 (obsolete)", {{IPT_NONE, "0"}}, 1},
    {"SMB", {{IPT_TCP, "139, 445"}, {IPT_UDP, "138"}}, 2},
    {"CESoPSN", {{IPT_UDP, "2142"}}, 1},
    {"DNS", {{IPT_UDP, "53"}, {IPT_TCP, "53"}}, 2},
    {"Skinny", {{IPT_TCP, "2000"}}, 1},
    {"IuUP", {{IPT_UDP, "0"}}, 1},
    {"LDAP", {{IPT_TCP, "389"}, {IPT_TLS, "636"}}, 2},
    {"POP3", {{IPT_TCP, "110"}, {IPT_TLS, "995"}}, 2},
    {"DHCP", {{IPT_UDP, "67, 68"}}, 1},
    {"SSH", {{IPT_TCP, "22"}}, 1},
    {"IMAP", {{IPT_TCP, "143"}, {IPT_TLS, "993"}}, 2},
    {"MSRP", {{IPT_TCP, "2855"}}, 1},
    {"SGsAP", {{IPT_SCTP, "29118"}}, 1},
    {"SMPP", {{IPT_TCP, "2775, 9000"}}, 1},
    {"UCP", {{IPT_TCP, ""}}, 1},
    {"CIMD", {{IPT_TCP, ""}}, 1},
    {"Gb", {{IPT_UDP, "2157, 19999"}}, 1},
    {"GTP PRIME", {{IPT_UDP, "3386"}}, 1},
    {"XMPP", {{IPT_TCP, "5222, 5347, 5269"}, {IPT_TLS, "5223"}}, 2},
    {"iSCSI", {{IPT_TCP, "3260, 860"}}, 1},
    {"DHCPv6", {{IPT_UDP, "546, 547"}}, 1},
    {"NTP", {{IPT_UDP, "123"}}, 1},
    {"OpenFlow", {{IPT_TCP, "6653, 6633"}}, 1},
    {"NETBIOS (obsolete)", {{IPT_UDP, "138"}, {IPT_TCP, "139"}}, 2},
    {"VXLAN", {{IPT_UDP, "4789, 8472"}}, 1},
    {"BGP", {{IPT_TCP, "179"}}, 1},
    {"CAPWAP", {{IPT_UDP, "5246, 5247"}}, 1},
    {"HTTP2 (obsolete)", {{IPT_TCP, "80, 8080"}, {IPT_TLS, "443"}}, 2},
    {"TLS", {{IPT_TCP, "443"}}, 1},
    {"SNMP", {{IPT_UDP, "161, 162"}}, 1},
    {"L2TP", {{IPT_UDP, "1701"}}, 1},
    {"SOUPBINTCP", {{IPT_TCP, ""}}, 1},
    {"MODBUS", {{IPT_TCP, "502"}}, 1},
    {"FIX", {{IPT_TCP, "1024"}}, 1},
    {"GCP", {{IPT_TCP, "44248"}}, 1},
    {"HNCP", {{IPT_UDP, "8231"}}, 1},
    {"DNP3", {{IPT_TCP, "20000"}}, 1},
    {"Cisco AN AD", {{IPT_UDP, "4936"}}, 1},
    {"ISAKMP", {{IPT_UDP, "500"}}, 1},
    {"IKE2.0", {{IPT_UDP, "4500"}}, 1},
    {"TPKT", {{IPT_TCP, "102, 3389"}}, 1},
    {"BCM3216", {{IPT_UDP, "30134"}}, 1},
    {"TFTP", {{IPT_UDP, "69"}}, 1},
    {"TIME", {{IPT_UDP, "37"}, {IPT_TCP, "37"}}, 2},
    {"SMTP", {{IPT_TCP, "25, 587"}}, 1},
    {"SSDP", {{IPT_UDP, "1900"}}, 1},
    {"GIOP", {{IPT_UDP, "2481"}, {IPT_TCP, "2481"}}, 2},
    {"QUIC", {{IPT_UDP, "443"}}, 1},
    {"", {}, 0},
    {"RIP", {{IPT_UDP, "520"}}, 1},
    {"RIPng", {{IPT_UDP, "521"}}, 1},
    {"HSRPv2", {{IPT_UDP, "2029"}}, 1},
    {"HSRP", {{IPT_UDP, "1985"}}, 1},
    {"MDNS", {{IPT_UDP, "5353"}}, 1},
    {"WHOIS", {{IPT_TCP, "43"}}, 1},
    {"AODV", {{IPT_UDP, "654"}}, 1},
    {"MIPv4", {{IPT_UDP, "434"}}, 1},
    {"MIPv6", {{IPT_UDP, "5436"}}, 1},
    {"PTPv2", {{IPT_UDP, "319, 320"}}, 1},
    {"GSM TAP", {{IPT_UDP, "4729"}}, 1},
    {"StatefulDNS", {{IPT_TCP, "853"}}, 1},
    {"PFCP", {{IPT_UDP, "8805"}}, 1},
    {"tcpDNS (obsolete)", {{IPT_TCP, "53"}, {IPT_TLS, "853"}}, 2},
    {"X2AP", {{IPT_SCTP, ""}}, 1},
    {"LDP", {{IPT_UDP, "646"}, {IPT_TCP, "646"}}, 2},
    {"LPD", {{IPT_TCP, "515"}}, 1},
    {"BFD", {{IPT_UDP, "49152"}}, 1},
    {"TEREDO", {{IPT_UDP, "3544"}}, 1},
    {"NETBIOS Datagram Service", {{IPT_UDP, "138"}}, 1},
    {"NETBIOS Session Service", {{IPT_TCP, "139"}}, 1},
    {"NETBIOS Name Service", {{IPT_UDP, "137"}, {IPT_TCP, "137"}}, 2},
    {"GLBP", {{IPT_UDP, "3222"}}, 1},
    {"CFLOW", {{IPT_UDP, "2055, 9996"}}, 1},
    {"Syslog", {{IPT_UDP, "514"}, {IPT_TLS, "6514"}}, 2},
    {"FTP Data", {{IPT_TCP, "0"}}, 1},
    {"LLMNR", {{IPT_UDP, "5355"}, {IPT_TCP, "5355"}}, 2},
    {"DB-LSP-DISC", {{IPT_UDP, "17500"}}, 1},
};

// The protocols that never get default items (obsolete rows and "None (Disable)").
bool IsSkipped(int32_t p)
{
    switch (p) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 22:
    case 26:
    case 32:
    case 55:
    case 59:
    case 94: return true;
    default: return false;
    }
}

} // namespace

const CArrayEx<CIPPortMapProtoDescr>& ZuGetPortTable()
{
    static const CArrayEx<CIPPortMapProtoDescr> table = [] {
        CArrayEx<CIPPortMapProtoDescr> t;
        t.SetSize(kIPProtocolCount);
        for (int32_t p = 0; p < kIPProtocolCount; ++p) {
            t[p].m_Name = kRows[p].name;
            for (int i = 0; i < kRows[p].count; ++i) {
                CIPPortMapProtoDescr::CTransportWithPorts e;
                e.m_Transport = kRows[p].lists[i].transport;
                e.m_PortList = kRows[p].lists[i].ports;
                t[p].m_Transports.Add(e);
            }
        }
        return t;
    }();
    return table;
}

CString ZuGetIPProtocolName(int32_t protocol)
{
    if (protocol < 0 || protocol >= kIPProtocolCount) return CString();
    return ZuGetPortTable()[protocol].m_Name;
}

void ZuResetPortMaps(IPPortMapSet& set, bool enable)
{
    for (int t = 0; t < kIPPortMapCount; ++t)
        set[t].Clear();
    for (int32_t p = 0; p < kIPProtocolCount; ++p)
        ZuAddDefaultPorts(set, p, enable);
}

void ZuAddDefaultPorts(IPPortMapSet& set, int32_t protocol, bool enable)
{
    if (protocol < 0 || protocol >= kIPProtocolCount) return;
    if (!ZuIsDecodableIPProtocol(protocol) || IsSkipped(protocol)) return;
    const CIPPortMapProtoDescr& row = ZuGetPortTable()[protocol];
    for (int64_t i = 0; i < row.m_Transports.GetSize(); ++i) {
        const auto& entry = row.m_Transports[i];
        if (entry.m_Transport < 0 || entry.m_Transport >= kIPPortMapCount) continue;
        IPPortMapItem item;
        item.proto = protocol;
        item.m_Priority = 0;
        item.m_Enabled = enable;
        if (!entry.m_PortList.IsEmpty()) {
            CString error;
            IPPortMapItem::ParsePorts(item, entry.m_PortList, error);
        }
        if (ZuFindPortConflict(set, entry.m_Transport, item)) item.m_Enabled = false;
        set[entry.m_Transport].SetItem(protocol, item, true);
    }
}

const IPPortMapSet& ZuGetDefaultPortMaps()
{
    static const IPPortMapSet defaults = [] {
        IPPortMapSet s;
        ZuResetPortMaps(s, true);
        return s;
    }();
    return defaults;
}
