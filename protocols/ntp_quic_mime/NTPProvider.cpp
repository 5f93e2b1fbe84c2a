#include "protocols/ntp_quic_mime/NTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "protocols/ip/PrecomputedDiscr.h"

namespace {

struct CNamed
{
    int64_t value;
    const char* id;
    const char* description = nullptr;
};

struct CNamedRange
{
    int64_t low;
    int64_t high;
    const char* id;
};

template <size_t N> void AddNames(CZuDTDInteger* t, const CNamed (&rows)[N])
{
    for (const CNamed& r : rows)
        t->AddNamedVal(r.value, CZuIdentified(r.id, nullptr, r.description));
}

void AddRange(CZuDTDInteger* t, int64_t low, int64_t high, const char* id)
{
    t->AddNamedRange(CZuRangeInt(low, high), CZuIdentified(id));
}

const CArrayEx<CZuPCO::CTransceiver*> kNoTransceivers;
const CArrayEx<CZuPCO::CEventSet*> kNoEventSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExtenders;

constexpr DWORD kRegFlags = 0x30;
constexpr int64_t kUDPProtocol = 17;

std::unique_ptr<CPr_NTP> g_provider;

const CNamed kRequestCodes[] = {
    {0, "REQ_PEER_LIST", "return list of peers"},
    {1, "REQ_PEER_LIST_SUM", "return summary info for all peers"},
    {2, "REQ_PEER_INFO", "get standard information on peer"},
    {3, "REQ_PEER_STATS", "get statistics for peer"},
    {4, "REQ_SYS_INFO", "get system information"},
    {5, "REQ_SYS_STATS", "get system stats"},
    {6, "REQ_IO_STATS", "get I/O stats"},
    {7, "REQ_MEM_STATS", "stats related to peer list maint"},
    {8, "REQ_LOOP_INFO", "info from the loop filter"},
    {9, "REQ_TIMER_STATS", "get timer stats"},
    {10, "REQ_CONFIG", "configure a new peer"},
    {11, "REQ_UNCONFIG", "unconfigure an existing peer"},
    {12, "REQ_SET_SYS_FLAG", "set system flags"},
    {13, "REQ_CLR_SYS_FLAG", "clear system flags"},
    {14, "REQ_MONITOR", "(not used)"},
    {15, "REQ_NOMONITOR", "(not used)"},
    {16, "REQ_GET_RESTRICT", "return restrict list"},
    {17, "REQ_RESADDFLAGS", "add flags to restrict list"},
    {18, "REQ_RESSUBFLAGS", "remove flags from restrict list"},
    {19, "REQ_UNRESTRICT", "remove entry from restrict list"},
    {20, "REQ_MON_GETLIST", "return data collected by monitor"},
    {21, "REQ_RESET_STATS", "reset stat counters"},
    {22, "REQ_RESET_PEER", "reset peer stat counters"},
    {23, "REQ_REREAD_KEYS", "reread the encryption key file"},
    {24, "REQ_DO_DIRTY_HACK", "(not used)"},
    {25, "REQ_DONT_DIRTY_HACK", "(not used)"},
    {26, "REQ_TRUSTKEY", "add a trusted key"},
    {27, "REQ_UNTRUSTKEY", "remove a trusted key"},
    {28, "REQ_AUTHINFO", "return authentication info"},
    {29, "REQ_TRAPS", "return currently set traps"},
    {30, "REQ_ADD_TRAP", "add a trap"},
    {31, "REQ_CLR_TRAP", "clear a trap"},
    {32, "REQ_REQUEST_KEY", "define a new request keyid"},
    {33, "REQ_CONTROL_KEY", "define a new control keyid"},
    {34, "REQ_GET_CTLSTATS", "get stats from the control module"},
    {35, "REQ_GET_LEAPINFO", "(not used)"},
    {36, "REQ_GET_CLOCKINFO", "get clock information"},
    {37, "REQ_SET_CLKFUDGE", "set clock fudge factors"},
    {38, "REQ_GET_KERNEL", "get kernel pll/pps information"},
    {39, "REQ_GET_CLKBUGINFO", "get clock debugging info"},
    {40, "REQ_UNDEF", "undefined"},
    {41, "REQ_SET_PRECISION", "(not used)"},
    {42, "REQ_MON_GETLIST_1", "return collected v1 monitor data"},
    {43, "REQ_HOSTNAME_ASSOCID", "Here is a hostname + assoc_id"},
    {44, "REQ_IF_STATS", "get interface statistics"},
    {45, "REQ_IF_RELOAD", "reload interface list"},
};

// The message type from "Mode", the low three bits of the first octet. The owner type's decode
// takes its leading plain fields, "Mode" among them, from the first octet before anything else,
// and nothing decoded after them writes "Mode" again: the first octet decides.
std::unique_ptr<CZuTypeDiscr> MakeModeDiscr()
{
    return std::make_unique<CZuFirstOctetDiscr<CZuTypeDiscrBySubval>>(
        CZuValPath("Mode"), 5, CArrayEx<CZuValPath>(), CArrayEx<int64_t>(), nullptr, 1, CArrayEx<int64_t>());
}

} // namespace

CPr_NTP::~CPr_NTP() = default;

CZuDTDInteger* CPr_NTP::Int(int32_t width, BOOL confined)
{
    return Own(new CZuDTDInteger(confined, width, TRUE, 0));
}

void CPr_NTP::BuildDefinitions()
{
    // 1: the message type follows from "Mode" (the low three bits of the first octet).
    m_pModeDiscr = MakeModeDiscr();

    // 2: datagrams of UDP and UDP primitives of 'TCP/IP Control'; no port is bound here.
    CArrayEx<CZuPCO::CTransformer*> transformers;
    if (m_ip.m_pTCPIPControl)
        transformers.Add(m_ip.NewTransformer(m_ip.m_pTCPIPControl, "Data",
                                             m_ip.OwnDC(new CZuDCInnerMultiple("Protocol", kUDPProtocol)), 0));
    if (m_ip.m_pUDP) transformers.Add(m_ip.NewTransformer(m_ip.m_pUDP, "Data", nullptr, 0));

    // 3: the PCO.
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(m_pModeDiscr.get());
    m_pNTP = m_ip.GetRegistry().AddPCO("IP",
                                       CZuIdentified("NTP", "Network Time Protocol", "Network Time Protocol v3",
                                                     CZuDocReference("RFC 958 - Network Time Protocol (NTP)", nullptr)),
                                       0, CZuEventCodeRange(ZU_RANGE_CLOSED, 22021, 22030), discrs, transformers,
                                       kNoTransceivers, kNoEventSets, kNoMaps, nullptr, kNoRules, kNoExtenders);

    m_pLeap = Int(2);
    AddNames(m_pLeap, {{0, "no warning"},
                       {1, "last minute has 61 seconds"},
                       {2, "last minute has 59 seconds"},
                       {3, "alarm condition"}});
    m_pVersion = Int(3, TRUE);
    AddNames(m_pVersion, {{1, "NTP Version 1"}, {2, "NTP Version 2"}, {3, "NTP Version 3"}, {4, "NTP Version 4"}});

    // 4 to 6: the message types, each registered when complete.
    CZuDataTypeRegistry& reg = m_ip.GetRegistry();
    reg.RegisterType(CZuIdentified("NTP Regular Message"), BuildRegularMessage(), kRegFlags, m_pNTP);
    reg.RegisterType(CZuIdentified("NTP Private Message"), BuildPrivateMessage(), kRegFlags, m_pNTP);
    reg.RegisterType(CZuIdentified("NTP Control Message"), BuildControlMessage(), kRegFlags, m_pNTP);
}

CZuDTD* CPr_NTP::BuildExtensionField()
{
    auto* field = Own(new CNTPExtensionField());
    CZuDTDInteger* response = Int(1, TRUE);
    AddNames(response, {{0, "Request"}, {1, "Response"}});
    CZuDTDInteger* error = Int(1, TRUE);
    AddNames(error, {{0, "No Error"}, {1, "Error"}});
    CZuDTDInteger* fieldType = Int(6, TRUE);
    AddNames(fieldType, {{0, "No-Operation"},
                         {1, "Association Message"},
                         {2, "Certificate Message"},
                         {3, "Cookie Message"},
                         {4, "Autokey Message"},
                         {5, "Leapseconds Value Message"},
                         {6, "Sign Message"},
                         {7, "IFF Identity Message"},
                         {8, "GQ Identity Message"},
                         {9, "MV Identity Message"}});
    CZuDTDInteger* version = Int(8, TRUE);
    AddNames(version, {{0, "NTPv0", "Version 0"},
                       {1, "NTPv1", "Version 1"},
                       {2, "NTPv2", "Version 2"},
                       {3, "NTPv3", "Version 3"},
                       {4, "NTPv4", "Version 4"}});
    field->AddMbr(CZuIdentified("Response Flag"), response, FALSE, nullptr);
    field->AddMbr(CZuIdentified("Error Flag"), error, FALSE, nullptr);
    field->AddMbr(CZuIdentified("Field Type"), fieldType, FALSE, nullptr);
    field->AddMbr(CZuIdentified("Version"), version, FALSE, nullptr);
    // The length counts the field's own 4-octet header.
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(8, 1, -32));
    field->AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, m_sizeDeps.back().get(), 0);

    auto* autokey = Own(new CZuDTDStruct(TRUE));
    autokey->AddMbr(CZuIdentified("Association ID"), Int(32), FALSE, nullptr);
    autokey->AddMbr(CZuIdentified("Timestamp"), CNTPTimeStamp::GetShared(), FALSE, nullptr);
    autokey->AddMbr(CZuIdentified("Filestamp"), CNTPTimeStamp::GetShared(), FALSE, nullptr);
    autokey->AddMbr(CZuIdentified("Value Length"), Int(32), FALSE, nullptr);
    autokey->AddMbr(CZuIdentified("Value"), CSpreadOctetStr::GetShared(), FALSE, nullptr);

    field->AddCondMbr(CZuIdentified("Ext Data"), CSpreadOctetStr::GetShared(), "Version",
                      OwnDC(new CZuDCNot(OwnDC(new CZuDCInteger(2)))), nullptr);
    field->AddCondMbrIfVal(CZuIdentified("Autokey Data"), autokey, "Version", 2, nullptr);
    field->AddMbr(CZuIdentified("Padding"), Own(new CPaddingOctets(4, TRUE, TRUE, 0)), FALSE, nullptr);
    return field;
}

CZuDTD* CPr_NTP::BuildRegularMessage()
{
    auto* msg = Own(new CNTPRegularMsg());
    CZuDTDInteger* mode = Int(3, TRUE);
    AddNames(mode, {{0, "reserved"},
                    {1, "symmetric active"},
                    {2, "symmetric passive"},
                    {3, "client"},
                    {4, "server"},
                    {5, "broadcast"}});
    CZuDTDInteger* stratum = Int(8);
    AddNames(stratum, {{0, "unspecified"}, {1, "primary reference"}});
    AddRange(stratum, 2, 255, "secondary reference");

    msg->AddMbr(CZuIdentified("Leap Indicator"), m_pLeap, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Version Number"), m_pVersion, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Mode"), mode, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Stratum"), stratum, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Poll Interval"), Int(8), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Precision"), Int(8), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Root Delay"), Int(32), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Root Dispersion"), Int(32), FALSE, nullptr);
    msg->AddCondMbr(CZuIdentified("Reference Clock Identifier"), Own(new CFixedSizeCharStr(4)), "Stratum",
                    OwnDC(new CZuDCIntRange(CZuRangeInt(0, 1))), nullptr);
    msg->AddCondMbr(CZuIdentified("Reference Clock Identifier Ip"), CIPv4Address::GetShared(), "Stratum",
                    OwnDC(new CZuDCIntRange(CZuRangeInt(2, 255))), nullptr);
    CZuDTDStruct* stamp = CNTPTimeStamp::GetSharedStruct();
    msg->AddMbr(CZuIdentified("Reference Timestamp"), stamp, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Originate Timestamp"), stamp, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Receive Timestamp"), stamp, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Transmit Timestamp"), stamp, FALSE, nullptr);
    CZuDTD* field = BuildExtensionField();
    msg->AddMbr(CZuIdentified("Extension Fields"), Own(new CSpreadArray(field)), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Key Identifier"), Int(32), TRUE, nullptr);
    msg->AddMbr(CZuIdentified("Message Digest"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    return msg;
}

CZuDTD* CPr_NTP::BuildPrivateMessage()
{
    auto* msg = Own(new CNTPPrivateMsg());
    CZuDTDInteger* response = Int(1);
    AddNames(response, {{0, "request"}, {1, "response"}});
    CZuDTDInteger* more = Int(1);
    AddNames(more, {{0, "last fragment"}, {1, "more fragments"}});
    CZuDTDInteger* mode = Int(3, TRUE);
    AddNames(mode, {{7, "reserved for private use"}});
    CZuDTDInteger* authenticated = Int(1);
    AddNames(authenticated, {{0, "authentication absent"}, {1, "authentication present"}});
    CZuDTDInteger* implementation = Int(8);
    AddNames(implementation, {{0, "UNIV"}, {1, "unknown"}, {2, "XNTPD_OLD"}, {3, "XNTPD"}, {255, "reserved"}});
    AddRange(implementation, 4, 254, "unknown");
    CZuDTDInteger* request = Int(8, TRUE);
    AddNames(request, kRequestCodes);
    CZuDTDInteger* error = Int(4, TRUE);
    AddNames(error, {{0, "no error"},
                     {1, "incompatable implementation number"},
                     {2, "unimplemented request code"},
                     {3, "format error (wrong data items, data size, packet size etc.)"},
                     {4, "no data available (e.g. request for details on unknown peer)"},
                     {7, "authentication failure (i.e. permission denied)"}});
    AddRange(error, 5, 6, "Unknown");

    msg->AddMbr(CZuIdentified("Response Bit"), response, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("More Bit"), more, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Version Number"), m_pVersion, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Mode"), mode, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Authenticated"), authenticated, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Sequence number"), Int(7), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Implementation"), implementation, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Request Code"), request, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Error"), error, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Number of data items"), Int(12), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("MBZ"), Int(4), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Size of data item"), Int(12), FALSE, nullptr);
    msg->SetLastMemberAsLen(nullptr);
    msg->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    msg->SetLenRangeByNames("Data", "Data");
    msg->AddCondMbrIfVal(CZuIdentified("Encryption Keyid"), Int(32), "Authenticated", 1, nullptr);
    msg->AddCondMbrIfVal(CZuIdentified("Message Authentication Code"), Int(32), "Authenticated", 1, nullptr);
    return msg;
}

CZuDTD* CPr_NTP::BuildControlMessage()
{
    auto* msg = Own(new CWrapInLen<CNTPControlMsg>());
    CZuDTDInteger* mode = Int(3, TRUE);
    AddNames(mode, {{6, "reserved for NTP control message"}});
    CZuDTDInteger* response = Int(1);
    AddNames(response, {{0, "commands"}, {1, "responses"}});
    CZuDTDInteger* error = Int(1);
    AddNames(error, {{0, "normal response"}, {1, "error response"}});
    CZuDTDInteger* more = Int(1);
    AddNames(more, {{0, "last fragment"}, {1, "more fragments"}});
    CZuDTDInteger* op = Int(5);
    AddNames(op, {{0, "reserved"},
                  {1, "read status command/response"},
                  {2, "read variables command/response"},
                  {3, "write variables command/response"},
                  {4, "read clock variables command/response"},
                  {5, "write clock variables command/response"},
                  {6, "set trap address/port command/response"},
                  {7, "trap response"}});
    AddRange(op, 8, 31, "reserved");

    msg->AddMbr(CZuIdentified("Leap Indicator"), m_pLeap, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Version Number"), m_pVersion, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Mode"), mode, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Response Bit"), response, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Error Bit"), error, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("More Bit"), more, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Operation Code"), op, FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Sequence"), Int(16), FALSE, nullptr);

    // System status word.
    auto* sys = Own(new CWrapInLen<CZuDTDStruct>());
    CZuDTDInteger* source = Int(6);
    AddNames(source, {{0, "unspecified or unknown"},
                      {1, "Calibrated atomic clock (e.g., HP 5061)"},
                      {2, "VLF (band 4) or LF (band 5) radio (e.g., OMEGA, WWVB)"},
                      {3, "HF (band 7) radio (e.g., CHU, MSF, WWV/H)"},
                      {4, "UHF (band 9) satellite (e.g., GOES, GPS)"},
                      {5, "local net (e.g., DCN, TSP, DTS)"},
                      {6, "UDP/NTP"},
                      {7, "UDP/TIME"},
                      {8, "eyeball-and-wristwatch"},
                      {9, "telephone modem (e.g., NIST)"}});
    AddRange(source, 10, 63, "reserved");
    CZuDTDInteger* sysEvent = Int(4);
    AddNames(sysEvent, {{0, "unspecified"},
                        {1, "system restart"},
                        {2, "system or hardware fault"},
                        {3, "system new status word (leap bits or synchronization change)"},
                        {4, "system new synchronization source or stratum (sys.peer or sys.stratum change)"},
                        {5, "system clock reset (offset correction exceeds CLOCK.MAX)"},
                        {6, "system invalid time or date (see NTP specification)"},
                        {7, "system clock exception (see system clock status word)"}});
    AddRange(sysEvent, 8, 15, "reserved");
    sys->AddMbr(CZuIdentified("Leap Indicator"), m_pLeap, FALSE, nullptr);
    sys->AddMbr(CZuIdentified("Clock Source"), source, FALSE, nullptr);
    sys->AddMbr(CZuIdentified("System Event Counter"), Int(4), FALSE, nullptr);
    sys->AddMbr(CZuIdentified("System Event Code"), sysEvent, FALSE, nullptr);

    // Peer status word.
    auto* peerStatus = Own(new CZuDTDStruct(TRUE));
    for (const char* bit :
         {"configured", "authentication enabled", "authentication okay", "reachability okay", "reserved"})
        peerStatus->AddMbr(CZuIdentified(bit), Int(1), FALSE, nullptr);
    CZuDTDInteger* selection = Int(3);
    AddNames(selection, {{0, "rejected"},
                         {1, "passed sanity checks"},
                         {2, "passed correctness checks"},
                         {3, "passed candidate checks"},
                         {4, "passed outlyer checks"},
                         {5, "current synchronization source; max distance exceeded"},
                         {6, "current synchronization source; max distance okay"},
                         {7, "reserved"}});
    CZuDTDInteger* peerEvent = Int(4);
    AddNames(peerEvent, {{0, "unspecified"},
                         {1, "peer IP error"},
                         {2, "peer authentication failure"},
                         {3, "peer unreachable"},
                         {4, "peer reachable"},
                         {5, "peer clock exception"}});
    AddRange(peerEvent, 6, 15, "reserved");
    auto* peer = Own(new CWrapInLen<CZuDTDStruct>());
    peer->AddMbr(CZuIdentified("Peer Status"), peerStatus, FALSE, nullptr);
    peer->AddMbr(CZuIdentified("Peer Selection"), selection, FALSE, nullptr);
    peer->AddMbr(CZuIdentified("Peer Event Counter"), Int(4), FALSE, nullptr);
    peer->AddMbr(CZuIdentified("Peer Event Code"), peerEvent, FALSE, nullptr);

    // Clock status word.
    CZuDTDInteger* clockStatus = Int(8);
    AddNames(clockStatus, {{0, "clock operating within nominals"},
                           {1, "reply timeout"},
                           {2, "bad reply format"},
                           {3, "hardware or software fault"},
                           {4, "propagation failure"},
                           {5, "bad date format or value"},
                           {6, "bad time format or value"}});
    AddRange(clockStatus, 7, 255, "reserved");
    auto* clock = Own(new CWrapInLen<CZuDTDStruct>());
    clock->AddMbr(CZuIdentified("Clock Status"), clockStatus, FALSE, nullptr);
    clock->AddMbr(CZuIdentified("Clock Event Code"), Int(8), FALSE, nullptr);

    // Error status word.
    CZuDTDInteger* errorCode = Int(8);
    AddNames(errorCode, {{0, "unspecified"},
                         {1, "authentication failure"},
                         {2, "invalid message length or format"},
                         {3, "invalid opcode"},
                         {4, "unknown association identifier"},
                         {5, "unknown variable name"},
                         {6, "invalid variable value"},
                         {7, "administratively prohibited"}});
    AddRange(errorCode, 8, 255, "reserved");
    auto* errorWord = Own(new CWrapInLen<CZuDTDStruct>());
    errorWord->AddMbr(CZuIdentified("Error Code"), errorCode, FALSE, nullptr);
    errorWord->AddMbr(CZuIdentified("Reserved"), Int(8), FALSE, nullptr);

    auto* status = Own(new CZuDTDUnion());
    status->AddAlt(CZuIdentified("System Status Word"), sys);
    status->AddAlt(CZuIdentified("Peer Status Word"), peer);
    status->AddAlt(CZuIdentified("Clock Status Word"), clock);
    status->AddAlt(CZuIdentified("Error Status Word"), errorWord);
    status->AddAlt(CZuIdentified("Empty Status Word"), Int(16));
    msg->AddMbr(CZuIdentified("Status"), status, FALSE, nullptr);

    msg->AddMbr(CZuIdentified("Association ID"), Int(16), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Offset"), Int(16), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("Count"), Int(16), FALSE, nullptr);
    msg->SetLastMemberAsLen(nullptr);
    msg->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    msg->SetLenRangeByNames("Data", "Data");
    msg->AddMbr(CZuIdentified("Padding"), Own(new CPaddingOctets(4, TRUE, TRUE, 0)), FALSE, nullptr);
    auto* authenticator = Own(new CZuDTDStruct(TRUE));
    authenticator->AddMbr(CZuIdentified("Key Identifier"), Int(32), FALSE, nullptr);
    authenticator->AddMbr(CZuIdentified("Crypto-Checksum"), Int(64), FALSE, nullptr);
    msg->AddCondMbr(CZuIdentified("Authenticator"), authenticator, "Status",
                    OwnDC(new CZuDCInnerMultiple("Peer Status Word.Peer Status.authentication enabled", 1)), nullptr);
    return msg;
}

void ZuBuildNTPDefinitions(CPr_IPFamily& ip, DWORD)
{
    g_provider = std::make_unique<CPr_NTP>(ip);
    g_provider->BuildDefinitions();
}

CPr_NTP* ZuGetNTPProvider()
{
    return g_provider.get();
}
