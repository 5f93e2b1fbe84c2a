// 'TCP/IP Control': the PCO through which scripts use the system's sockets, with its sixteen
// service primitives, the legacy layout of "Data Request" and the published data primitives.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "transport/fieldtypes/ConsistentTypes.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <cstring>

using namespace ipbuild;

void ZuPublishIPCtrlCode13Layout(const CZuDTD* layout);

namespace {

const char* const kUsage =
    "These primitives control transmission and reception over TCP/IP stack. \t\tThey are used to configure send() "
    "and receive() functions behaviour when exchanging messages of any PCO (layer) lying above 'IPv4' PCO. "
    "\t\tActually they control OS socket layer, which is the main of (two) underlying mechanisms for exchanging IP "
    "data in the scripts. \t\tFor example, if you want to send() some data over IPv4, you must first open a socket, "
    "\t\twhich is done by filling and send()'ing an 'Open Request' primitive.";
const char* const kLegacyUsageTail =
    " There is a number of helper subroutines in 'Scripts/Routines/TCP-IP Control (VBScript/JScript/Perl)' "
    "\t\tto facilitate simple scenarios of socket usage. So, instead of send()'ing and receive()'ing these "
    "primitives directly, \t\tyou can #include one of those scripts and call its subroutines.";

const char* const kP = "Protocol with which the socket was opened - i.e., the same as was specified in 'Open Request'.";
const char* const kL1 = "Local address of the TCP socket, the same as was specified in 'Open Request' for this socket.";
const char* const kR1 = "Remote address of the established TCP connection.";
const char* const kL2 =
    "Local address of the TCP socket. Must be the same as was specified in 'Open Request' / 'Connect Request'.";
const char* const kR2 = "Remote address socket connected to. Must be the same as was specified in 'Connect Request";
const char* const kI = "Unique identifier from the corresponding 'Connect Request'.";
const char* const kS =
    "Local (source) address of the socket, the same as was specified in 'Open Request.Local Address' for it.";
const char* const kD = "Remote (destination) address.";

} // namespace

void CPr_IPFamily::BuildTCPIPControl()
{
    const bool newNaming = ZuIPNewNaming() != 0;
    CArrayEx<CZuSegRules> rules;
    rules.Add(CZuSegRules(nullptr, nullptr, nullptr, CZuValPath(), 0, CZuValPath("Local Address"),
                          CZuValPath("Remote Address")));
    CArrayEx<CZuPCO::CTransceiver*> transceivers;
    transceivers.Add(&CIPControlTransceiver::GetShared());
    m_ownedTypeDiscrs.push_back(std::make_unique<CConsistentStructTypeDiscr>());
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(m_ownedTypeDiscrs.back().get());
    const CString usage = newNaming ? CString(kUsage) : CString(kUsage) + kLegacyUsageTail;
    m_pTCPIPControl =
        // The usage text is made here, so the PCO keeps its own copy of it.
        GetRegistry().AddPCO("IP", CZuIdentified(CString("TCP/IP Control"), CString(), usage, CZuDocReference()), 0,
                             ZuSingleValueRange(-1), discrs, NoTransformers(), transceivers, NoEventSets(), NoMaps(),
                             nullptr, rules, NoExtenders());

    CZuDTD* boolean = CZuDTDBoolean::Default();
    CZuDTD* text = CSpreadCharStr::GetShared();
    CZuDTD* octets = CSpreadOctetStr::GetShared();
    CZuDTDStruct* peerOrFull = newNaming ? m_pPeerAddress : m_pFullSocketAddress;

    CIPCtrlPrimitive* p = nullptr;
    auto begin = [&](uint32_t number) {
        p = Own(new CIPCtrlPrimitive(number));
        return p;
    };
    auto add = [&](const char* name, CZuDTD* type, const char* description, bool optional = false, CZuDV* def = nullptr,
                   const char* alias = nullptr) {
        p->AddMbr(CZuIdentified(name, alias, description), type, optional ? TRUE : FALSE, def);
    };
    auto protocol = [&](const char* description) {
        add("Protocol", m_pIPProtocolNumber, description, false, IntDefault(p, 17));
    };
    auto falseDefault = [&]() { return p->Adopt(new CZuDVBoolean(FALSE)); };
    auto reg = [&](const char* name, const char* description) {
        const DWORD flags = (std::strstr(name, "Request") || std::strstr(name, "Response")) ? 16 : 32;
        GetRegistry().RegisterType(CZuIdentified(name, nullptr, description), p, flags, m_pTCPIPControl);
    };

    begin(0);
    protocol("Protocol for the socket.");
    add("Local Address", m_pBindAddress, "Local address to bind the socket to.");
    reg("Open Request",
        "Requests to open a socket for transmission and reception over IPv4/IPv6. After you've sent this primitive, "
        "wait for 'Open Confirm' to ensure that the socket was successfully opened. IP address and port ('Local "
        "Address' parameter) those you specified are used later on to identify the socket. If you don't specify "
        "particular 'Local Address', it is selected by the system. In any case 'Local Address' is reported in the "
        "subsequent 'Open Confirm' primitive. 'Local Address' together with 'Protocol' form a set of parameters "
        "(protocol/local IP address/local port/remote IP address/remote port) that is used later on to identify the "
        "socket in other primitives (port is meaningful for TCP and UDP protocols only, remote address and port are "
        "meaningful only for TCP sockets involved in an incoming connection).");

    begin(1);
    add("Local Address", peerOrFull, "Local address to which the socket was bound.");
    reg("Open Confirm",
        "Confirms that the socket was successfully opened due to the previously sent 'Open Request'. After the "
        "socket is opened, you can send() messages over the net, specifying appropriate local IP address and port at "
        "IPv4/IPv6' PCOs (levels). receive() function also starts to poll this socket for incoming data, so that any "
        "IP frame can be received by the script. Even if you didn't specify particular address and/or port in the "
        "'Open Request', they are reported in this primitive as 'Local Address'. 'Local Address' (together with "
        "'Protocol') forms a triple of parameters (protocol/IP address/port) that is used later on to identify the "
        "socket.");

    begin(2);
    protocol(kP);
    add("Graceful", boolean,
        "Defines the type of disconnect procedure for connected TCP sockets. Specify 'False' (this is the default) "
        "for 'hard' or 'abortive' disconnection, without proper TCP FIN frames exchange. Specify 'True' for "
        "'graceful' disconnection, with the proper FIN frames exchange. The drawback for the latter mode is that you "
        "won't be able to open a new TCP socket on the same port for a few minutes - this is an OS limitation.",
        false, falseDefault());
    CZuDTDStruct* closeLocal = m_pTCPLocalAddress;
    if (newNaming) closeLocal = m_pPeerAddress;
    add("Local Address", closeLocal, "Local address of the socket - must be the same as reported in 'Open Confirm'.");
    add("Remote Address", m_pFullSocketAddress,
        "Remote address for the socket involved in a TCP connection. For outgoing connections, it must be the same "
        "as was reported in 'Connect Confirm' primitive. Remote address for the incoming connection is reported by "
        "'Accept Indication'.",
        true);
    reg("Close Request", "Requests that the socket be closed. The socket must be previously opened by 'Open "
                         "Request'/'Open Confirm' primitive exchange.");

    begin(3);
    add("Local Address", m_pFullSocketAddress, "Local address of the closed TCP socket.");
    add("Remote Address", m_pFullSocketAddress, "Remote address of the closed TCP socket.");
    reg("Close Indication",
        "Indicates that the TCP connection was closed by the remote side. The socket must be previously opened by "
        "'Open Request'/'Open Confirm' primitive exchange and then involved in an outgoing/incoming TCP connection.");

    begin(4);
    add("Local Address", m_pTCPLocalAddress,
        "Local address of the TCP socket being connected. Either it must be the same as was specified in previous "
        "'Open Request', or 'IP Address' must be omitted and 'Port' must be zero, and in the latter case no "
        "predcessing 'Open Request' is required, and the socket is bound automatically by the system at the very "
        "moment of connection.");
    add("Remote Address", m_pFullSocketAddress, "Remote address to connect to.");
    add("Request Id", m_pRequestId,
        "Unique identifier to distinguish between parallel requests, reproduced in the subsequent 'Connect "
        "Confirm'/'Connect Reject'. This parameter is vital in case of parallel 'Connect Request's with identical "
        "'Local Address' containing zero 'Port' and all-zeroes 'IP Address' and no preceding 'Open Request's.",
        true);
    reg("Connect Request",
        "Requests outgoing TCP connection. The can be previously opened by 'Open Request'/'Open Confirm' primitive "
        "exchange, with 'Protocol' parameter set to 'TCP' in 'Open Request'.");

    begin(5);
    add("Local Address", m_pFullSocketAddress, kL1);
    add("Remote Address", m_pFullSocketAddress, kR1);
    add("Request Id", m_pRequestId, kI, true);
    reg("Connect Confirm",
        "Confirms that an outgoing TCP connection was established due to the 'Connect Request' previously issued.");

    begin(15);
    add("Local Address", m_pFullSocketAddress, kL1);
    add("Remote Address", m_pFullSocketAddress, kR1);
    add("Socket Error", m_pSocketError, "Socket error code.");
    add("Request Id", m_pRequestId, kI, true);
    reg("Connect Reject", "Indicates failure of the previously issued 'Connect Request'.");

    begin(6);
    add("Local Address", m_pTCPLocalAddress, kL1);
    reg("Listen Request",
        "Puts the socket into listening state, i.e. ready to accept incoming TCP connections. All incoming "
        "connection requests are then accepted and indicated via 'Accept Indication' primitives. The socket must be "
        "previously opened by 'Open Request'/'Open Confirm' primitive exchange, with 'Protocol' parameter set to "
        "'TCP' in 'Open Request'.");

    begin(7);
    add("Local Address", m_pFullSocketAddress, "Local address of the TCP socket.");
    add("Remote Address", m_pFullSocketAddress, kR1);
    reg("Accept Indication",
        "Indicates that an incoming TCP connection was established. This happens if a 'Listen Request' primitive "
        "was previously issued on a TCP socket, and remote side actually requested connection on that socket.");

    begin(9);
    add("Local Address", m_pFullSocketAddress, kL2);
    add("Remote Address", m_pFullSocketAddress, kR2);
    add("Request Certificate", boolean,
        "Whether local side requests remote peer's certificate in case of incoming connection. Not used for "
        "outgoing connections.",
        false, falseDefault());
    add("APLN Protocols", text, "A comma-sepatared list of APLN protocols", true);
    reg("TLS Handshake Request", "Requests to start TLS handshake on established TCP connection.");

    begin(10);
    add("Local Address", m_pFullSocketAddress, kL1);
    add("Remote Address", m_pFullSocketAddress, kR1);
    add("Success", boolean, "Whether TLS handshake was successfull.", false, falseDefault());
    reg(newNaming ? "TLS Handshake Confirm" : "TLS Handshake Indication", "Reports TLS handshake result.");

    begin(11);
    add("Local Address", m_pFullSocketAddress, kL2);
    add("Remote Address", m_pFullSocketAddress, kR2);
    add("Hostname", text, "Hostname certificate's subject have to match. Not verified if empty.");
    reg("TLS Certificate Verify Request",
        "Requests to verify the remote peer's certificate after TLS handshake was successfully performed. Usually "
        "only client side obtains and verifies opponent certificate but server side may also requests client "
        "certificate. To do this it must set 'true' to 'Request Certificate' parameter of 'TLS Handshake Request'.");

    begin(12);
    add("Local Address", m_pFullSocketAddress, kL1);
    add("Remote Address", m_pFullSocketAddress, kR1);
    add("Success", boolean, "Whether verification successfull.", false, falseDefault());
    add("Error", text, "Error description if verification failed.");
    reg(newNaming ? "TLS Certificate Verify Confirm" : "TLS Certificate Verify Indication",
        "Reports the status of the remote peer's certificate verification invoked by 'TLS Certificate Verify "
        "Request'.");

    // The older layout of "Data Request" data, with the full socket address as "Remote Address";
    // not registered.
    begin(13);
    protocol(kP);
    add("Local Address", m_pBindAddress, kS);
    add("Remote Address", m_pFullSocketAddress, kD);
    add("Data", octets, nullptr);
    ZuPublishIPCtrlCode13Layout(p);

    begin(13);
    protocol(kP);
    add("Local Address", m_pBindAddress, kS);
    add("Remote Address", peerOrFull, kD);
    add("Data", octets, nullptr);
    reg("Data Request", "Sends data to the socket.");

    begin(14);
    protocol(kP);
    add("Local Address", peerOrFull,
        "Local (destination) address of the socket, the same as was specified in 'Open Request.Local Address' for "
        "it.");
    add("Remote Address", peerOrFull, "Remote (source) address.");
    if (!newNaming) add("Sequence number", m_pSequenceNumber, nullptr, true);
    add("Data", octets, nullptr);
    reg("Data Indication", "Reports data received from the socket.");

    begin(16);
    protocol(kP);
    add("Local Address", m_pFullSocketAddress, kS);
    add("Remote Address", m_pFullSocketAddress, kD);
    add("DSCP", m_pDSCP, nullptr, false, nullptr, "Differentiated Services Codepoint");
    GetRegistry().RegisterType(CZuIdentified("DSCP Setup Request", nullptr, "Set DSCP value for outgoing data"), p, 16,
                               m_pTCPIPControl);

    const CZuPCO::CRegisteredType* request = m_pTCPIPControl->FindRegisteredType("Data Request");
    const CZuPCO::CRegisteredType* indication = m_pTCPIPControl->FindRegisteredType("Data Indication");
    m_pDataRequest = request ? request->GetType() : nullptr;
    m_pDataIndication = indication ? indication->GetType() : nullptr;
}
