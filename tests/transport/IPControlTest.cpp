#include "ControlFixture.h"
#include "LivePeers.h"

#include "foundation/system/SystemErrors.h"
#include "foundation/trace/DbgStats.h"

#include "../support/ExternalTool.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* kPython = "/usr/bin/python3";

// A UDP echo on 127.0.0.1:port.
bool StartUdpEcho(CPeerProcess& p, int port, const std::string& out)
{
    return p.Start({kPython, "-c",
                    "import socket,sys\n"
                    "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                    "s.bind(('127.0.0.1'," +
                        std::to_string(port) +
                        "))\n"
                        "print('ready',flush=True)\n"
                        "while True:\n"
                        "  d,a=s.recvfrom(65536)\n"
                        "  s.sendto(d,a)\n"},
                   out);
}

TEST_F(ControlTest, UdpOpenReportsTheSystemPort)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "", -1);
    EXPECT_EQ(Send(open.get()), 1);
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const CSockAddr local = AddrOf(confirm.get(), "Local Address");
    EXPECT_TRUE(local.IsAnyAddr());
    EXPECT_GT(local.GetPort(), 0);
    EXPECT_EQ(Next(100), nullptr);
}

TEST_F(ControlTest, AddressFaultsOfRequests)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    ZuSetMbrInt(ZuMbr(open.get(), "Local Address"), "ScopeID", 3);
    EXPECT_EQ(SendError(open.get()), "could not send: 'ScopeID' is supported only for IPv6");
    DVPtr raw = Prim(ipcOpenRequest);
    ZuSetMbrInt(raw.get(), "Protocol", 1);
    Addr(raw.get(), "Local Address", "127.0.0.1", 5);
    EXPECT_EQ(SendError(raw.get()), "could not send: port is supported only for TCP and UDP");
    // Without "IP Address" the scope id is not looked at.
    DVPtr any = Prim(ipcOpenRequest);
    ZuSetMbrInt(any.get(), "Protocol", 17);
    Addr(any.get(), "Local Address", "", -1);
    ZuSetMbrInt(ZuMbr(any.get(), "Local Address"), "ScopeID", 3);
    EXPECT_EQ(SendError(any.get()), "");
}

TEST_F(ControlTest, UdpDataAgainstPythonEchoAndBurst)
{
    const int port = ZuFreePort(true);
    CPeerProcess echo;
    ASSERT_TRUE(StartUdpEcho(echo, port, P("echo.out")));
    ASSERT_TRUE(echo.WaitForOutput("ready", 5000)) << echo.Output();
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", -1);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int localPort = AddrOf(confirm.get(), "Local Address").GetPort();
    for (int i = 0; i < 5; ++i) {
        DVPtr data = Prim(ipcDataRequest);
        ZuSetMbrInt(data.get(), "Protocol", 17);
        Addr(data.get(), "Local Address", "127.0.0.1", localPort);
        Addr(data.get(), "Remote Address", "127.0.0.1", port);
        SetData(data.get(), std::string(48, static_cast<char>('a' + i)));
        ASSERT_EQ(Send(data.get(), 8), 1);
    }
    // Every UDP datagram read is counted with its length in "CIPSocketPool::RX UDP".
    CDbgStats* stats = ZuGetUDPReceiveStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetName(), "CIPSocketPool::RX UDP");
    const CDbgStats::CThreadStats before = stats->GetThreadStats();
    for (int i = 0; i < 5; ++i) {
        DVPtr ind = Next(3000, 0x80);
        ASSERT_TRUE(ind) << i;
        ASSERT_EQ(PositionOf(ind.get()), ipcDataIndication);
        EXPECT_EQ(Data(ind.get()), std::string(48, static_cast<char>('a' + i)));
        EXPECT_STREQ(AddrOf(ind.get(), "Remote Address").ToString(), ("127.0.0.1:" + std::to_string(port)).c_str());
        EXPECT_EQ(AddrOf(ind.get(), "Local Address").GetPort(), localPort);
        EXPECT_EQ(ZuIntOf(ZuMbr(ind.get(), "Protocol")), 17);
    }
    const CDbgStats::CThreadStats after = stats->GetThreadStats();
    EXPECT_EQ(after.hits - before.hits, 5);
    EXPECT_DOUBLE_EQ(after.countTotal - before.countTotal, 5 * 48.0);
}

TEST_F(ControlTest, AnyAddressSocketLearnsTheDestination)
{
    ZU_REQUIRE_TOOL(kPython);
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "0.0.0.0", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import socket; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); "
                                   "s.sendto(b'to .2',('127.0.0.2'," +
                                       std::to_string(port) + "))"},
                            "", out),
              0);
    DVPtr ind = Expect(ipcDataIndication);
    ASSERT_TRUE(ind);
    EXPECT_EQ(Data(ind.get()), "to .2");
    EXPECT_STREQ(AddrOf(ind.get(), "Local Address").ToString(), ("127.0.0.2:" + std::to_string(port)).c_str());
}

TEST_F(ControlTest, ConnectRejectThenConfirmWithRequestIds)
{
    ZuFillSocketErrorNames();
    const int port = ZuFreePort();
    DVPtr connect = Prim(ipcConnectRequest);
    Addr(connect.get(), "Local Address", "", 0);
    Addr(connect.get(), "Remote Address", "127.0.0.1", port);
    ZuSetMbrInt(connect.get(), "Request Id", 1);
    Send(connect.get());
    DVPtr reject = Expect(ipcConnectReject);
    ASSERT_TRUE(reject);
    EXPECT_EQ(ZuIntOf(ZuMbr(reject.get(), "Socket Error")), 10061);
    EXPECT_EQ(ZuIntOf(ZuMbr(reject.get(), "Request Id")), 1);
    EXPECT_STREQ(AddrOf(reject.get(), "Remote Address").ToString(), ("127.0.0.1:" + std::to_string(port)).c_str());

    CPeerProcess server;
    ASSERT_TRUE(
        server.Start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat"},
                     P("socat.out")));
    ASSERT_TRUE(ZuWaitForListener(port, 5000));
    for (int id : {2, 3}) {
        DVPtr again = Prim(ipcConnectRequest);
        Addr(again.get(), "Local Address", "", 0);
        Addr(again.get(), "Remote Address", "127.0.0.1", port);
        ZuSetMbrInt(again.get(), "Request Id", id);
        Send(again.get());
    }
    std::set<int64_t> ids;
    for (int i = 0; i < 2; ++i) {
        DVPtr c = Expect(ipcConnectConfirm);
        ASSERT_TRUE(c);
        ids.insert(ZuIntOf(ZuMbr(c.get(), "Request Id")));
        EXPECT_GT(AddrOf(c.get(), "Local Address").GetPort(), 0);
    }
    EXPECT_EQ(ids, (std::set<int64_t>{2, 3}));
}

TEST_F(ControlTest, TcpEchoDataAndGracefulClose)
{
    ZU_REQUIRE_TOOL("socat");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr", "EXEC:cat"},
                             P("socat.out")));
    ASSERT_TRUE(ZuWaitForListener(port, 5000));
    // The probe above used the single connection of socat: start a second one.
    server.Stop();
    ASSERT_TRUE(server.Start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr", "EXEC:cat"},
                             P("socat2.out")));
    usleep(300000);
    DVPtr connect = Prim(ipcConnectRequest);
    Addr(connect.get(), "Local Address", "127.0.0.1", 0);
    Addr(connect.get(), "Remote Address", "127.0.0.1", port);
    Send(connect.get());
    DVPtr confirm = Expect(ipcConnectConfirm);
    ASSERT_TRUE(confirm);
    const CSockAddr local = AddrOf(confirm.get(), "Local Address");
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 6);
    Addr(data.get(), "Local Address", "127.0.0.1", local.GetPort());
    Addr(data.get(), "Remote Address", "127.0.0.1", port);
    SetData(data.get(), "echo me");
    ASSERT_EQ(Send(data.get()), 1);
    DVPtr ind = Expect(ipcDataIndication);
    ASSERT_TRUE(ind);
    EXPECT_EQ(Data(ind.get()), "echo me");
    DVPtr close = Prim(ipcCloseRequest);
    ZuSetMbrInt(close.get(), "Protocol", 6);
    ZuSetMbrInt(close.get(), "Graceful", 1);
    Addr(close.get(), "Local Address", "127.0.0.1", local.GetPort());
    Addr(close.get(), "Remote Address", "127.0.0.1", port);
    Send(close.get());
    // The peer's end closes the socket without an indication.
    EXPECT_EQ(Next(1500), nullptr);
    EXPECT_EQ(Pool()->GetSocketCount(), 0);
}

TEST_F(ControlTest, ListenAcceptDataThenCloseIndication)
{
    ZU_REQUIRE_TOOL(kPython);
    const int port = ListenTcp();
    ASSERT_GT(port, 0);
    CPeerProcess client;
    // Sends and closes at once: the data comes first, then the close.
    ASSERT_TRUE(client.Start({kPython, "-c",
                              "import socket; s=socket.create_connection(('127.0.0.1'," + std::to_string(port) +
                                  ")); s.sendall(b'hello'); s.close()"},
                             P("client.out")));
    DVPtr accept = Expect(ipcAcceptIndication);
    ASSERT_TRUE(accept);
    EXPECT_EQ(AddrOf(accept.get(), "Local Address").GetPort(), port);
    const CSockAddr peer = AddrOf(accept.get(), "Remote Address");
    EXPECT_GT(peer.GetPort(), 0);
    std::string got;
    DVPtr v;
    while ((v = Next(3000)) && PositionOf(v.get()) == ipcDataIndication)
        got += Data(v.get());
    EXPECT_EQ(got, "hello");
    ASSERT_TRUE(v) << "no close indication";
    EXPECT_EQ(PositionOf(v.get()), ipcCloseIndication);
    EXPECT_TRUE(AddrOf(v.get(), "Remote Address") == peer);
}

TEST_F(ControlTest, ExplicitModeRefusesImplicitSockets)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 17);
    Addr(data.get(), "Local Address", "127.0.0.1", 1);
    Addr(data.get(), "Remote Address", "127.0.0.1", 9);
    SetData(data.get(), "x");
    EXPECT_EQ(SendError(data.get()),
              "could not send: no socket was opened with corresponding IP address/port/protocol; use 'TCP/IP "
              "Control' primitives 'Open Request' / 'Open Confirm';\nfrom the moment of the first Send on 'TCP/IP "
              "Control' you should open all the rest sockets explicitly");
}

TEST_F(ControlTest, SecondSocketOnAUsedPortFailsAtBind)
{
    ZuFillSocketErrorNames();
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    DVPtr again = Prim(ipcOpenRequest);
    ZuSetMbrInt(again.get(), "Protocol", 17);
    Addr(again.get(), "Local Address", "127.0.0.1", port);
    const std::string err = SendError(again.get());
    EXPECT_EQ(err.find("could not send: failed to bind socket 127.0.0.1:" + std::to_string(port) +
                       ", socket error code 10048"),
              0u)
        << err;
    EXPECT_EQ(Pool()->GetSocketCount(), 1);
}

TEST_F(ControlTest, ImplicitUdpSendAndTcpAutomaticListener)
{
    bool executing = true;
    static bool* s_flag = nullptr;
    s_flag = &executing;
    ZuSetInstanceExecutingHook([] { return *s_flag; });
    const int port = ZuFreePort();
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 6);
    Addr(data.get(), "Local Address", "", -1);
    Addr(data.get(), "Remote Address", "127.0.0.1", port);
    SetData(data.get(), "to myself");
    ASSERT_EQ(Send(data.get()), 1);
    DVPtr accept = Expect(ipcAcceptIndication);
    ASSERT_TRUE(accept);
    EXPECT_EQ(AddrOf(accept.get(), "Local Address").GetPort(), port);
    std::string got;
    DVPtr v;
    while (got.size() < 9 && (v = Next(3000)))
        if (PositionOf(v.get()) == ipcDataIndication) got += Data(v.get());
    EXPECT_EQ(got, "to myself");
    EXPECT_EQ(Pool()->Listening, 1);
    EXPECT_EQ(m_ip->IsBusy(m_states), 0); // more than one socket
}

// The IP family decodes raw IPv4 datagrams (tests/ip); here a stand-in takes the plain header
// off, and without any hook the datagram is dropped.
bool StripIPv4Header(const BYTE* datagram, uint32_t length, CZuBitString& data, CString& error)
{
    const uint32_t ihl = length >= 1 ? (datagram[0] & 0x0F) * 4u : 0;
    if (length < 20 || ihl < 20 || ihl > length) {
        error = "not a complete IPv4 header";
        return false;
    }
    data = CZuBitString(datagram + ihl, static_cast<int>(length - ihl));
    return true;
}

struct CRawIPv4Hook
{
    explicit CRawIPv4Hook(ZuRawIPv4DecodeFn fn) : old(ZuGetRawIPv4DecodeHook()) { ZuSetRawIPv4DecodeHook(fn); }
    ~CRawIPv4Hook() { ZuSetRawIPv4DecodeHook(old); }
    ZuRawIPv4DecodeFn old;
};

TEST_F(ControlTest, RawProtocol253)
{
    CRawIPv4Hook hook(&StripIPv4Header);
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 253);
    Addr(open.get(), "Local Address", "127.0.0.1", -1);
    const std::string err = SendError(open.get());
    if (!err.empty()) {
        EXPECT_NE(err.find("CAP_NET_RAW"), std::string::npos) << err;
        GTEST_SKIP() << "raw sockets are not permitted: " << err;
    }
    ASSERT_TRUE(Expect(ipcOpenConfirm));
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 253);
    Addr(data.get(), "Local Address", "127.0.0.1", -1);
    Addr(data.get(), "Remote Address", "127.0.0.1", -1);
    SetData(data.get(), "raw payload");
    ASSERT_EQ(Send(data.get()), 1);
    DVPtr ind = Expect(ipcDataIndication);
    ASSERT_TRUE(ind);
    EXPECT_EQ(Data(ind.get()), "raw payload"); // the IPv4 header is taken off
    {
        // Without the IPv4 decoding the datagram is dropped.
        CRawIPv4Hook none(nullptr);
        ASSERT_EQ(Send(data.get()), 1);
        EXPECT_EQ(Next(300), nullptr);
    }
    // A second raw socket of the same protocol on the same address binds, then is refused.
    DVPtr again = Prim(ipcOpenRequest);
    ZuSetMbrInt(again.get(), "Protocol", 253);
    Addr(again.get(), "Local Address", "127.0.0.1", -1);
    EXPECT_EQ(SendError(again.get()), "could not send: failed to open socket 127.0.0.1, socket with such "
                                      "address/port/protocol was already opened");
}

TEST_F(ControlTest, DscpMarksTheSocket)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 17);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    DVPtr dscp = Prim(ipcDSCPSetupRequest);
    ZuSetMbrInt(dscp.get(), "Protocol", 17);
    Addr(dscp.get(), "Local Address", "127.0.0.1", port);
    Addr(dscp.get(), "Remote Address", "127.0.0.1", 9);
    ZuSetMbrInt(dscp.get(), "DSCP", 46);
    EXPECT_EQ(Send(dscp.get()), 1);
    int tos = 0;
    socklen_t len = sizeof tos;
    getsockopt(Pool()->GetSocketAt(0)->Socket, IPPROTO_IP, IP_TOS, &tos, &len);
    EXPECT_EQ(tos, 46 << 2);
}

TEST_F(ControlTest, HandshakeOnUnconnectedSocketFails)
{
    DVPtr open = Prim(ipcOpenRequest);
    ZuSetMbrInt(open.get(), "Protocol", 6);
    Addr(open.get(), "Local Address", "127.0.0.1", 0);
    Send(open.get());
    DVPtr confirm = Expect(ipcOpenConfirm);
    ASSERT_TRUE(confirm);
    const int port = AddrOf(confirm.get(), "Local Address").GetPort();
    DVPtr hs = Prim(ipcTLSHandshakeRequest);
    Addr(hs.get(), "Local Address", "127.0.0.1", port);
    Addr(hs.get(), "Remote Address", "127.0.0.1", 443);
    EXPECT_EQ(SendError(hs.get()).find("could not send: failed to find socket"), 0u);
    EXPECT_EQ(m_ip->TLSSetKeyLogFile(m_states, P("k.log").c_str()), TRUE);
    CZuPCO::CTransceiver::CStateMap off;
    EXPECT_EQ(m_ip->TLSSetKeyLogFile(off, P("k.log").c_str()), FALSE);
}

// ---- DNS service

class DnsTest : public ControlTest
{
protected:
    DVPtr Request(const char* name, int family)
    {
        DVPtr v(m_dnsPco->FindRegisteredType("DNS Request")->GetType()->CreateDV(0, nullptr, -1));
        ZuSetMbrInt(v.get(), "Family", family);
        ZuSetMbrText(v.get(), "Host Name", name);
        return v;
    }
    std::vector<std::string> Confirm(std::string* host = nullptr)
    {
        BOOL activity = FALSE, kept = FALSE;
        DVPtr v(m_dns->RX(m_states, 0, 0x80, &activity, &kept));
        std::vector<std::string> out;
        EXPECT_TRUE(v);
        if (!v) return out;
        if (host) *host = static_cast<const char*>(ZuTextOf(ZuMbr(v.get(), "Host Name")));
        auto* list = dynamic_cast<CZuDVArray*>(ZuMbr(v.get(), "Addresses"));
        for (int32_t i = 0; list && i < list->GetSize(); ++i) {
            CSockAddr a;
            ZuSockAddrFromDV(a, list->GetElement(i), 17, false, false);
            out.push_back(static_cast<const char*>(a.ToString()));
        }
        return out;
    }
};

TEST_F(DnsTest, ConfirmsInOrderLikeGetent)
{
    m_dns->TX(m_states, nullptr, Request("localhost", 2).get(), nullptr, 0);
    m_dns->TX(m_states, nullptr, Request("no-such-host.invalid", 2).get(), nullptr, 0);
    std::string host;
    const std::vector<std::string> first = Confirm(&host);
    EXPECT_EQ(host, "localhost");
    ASSERT_FALSE(first.empty());
    if (ZuTestToolAvailable("getent")) {
        std::string out;
        ZuTestRunTool("getent", {"ahostsv4", "localhost"}, "", out);
        EXPECT_EQ(out.substr(0, out.find(' ')), first[0]);
    }
    EXPECT_TRUE(Confirm(&host).empty());
    EXPECT_EQ(host, "no-such-host.invalid");
    BOOL activity = FALSE, kept = FALSE;
    EXPECT_EQ(m_dns->RX(m_states, 0, 0, &activity, &kept), nullptr);
}

TEST_F(DnsTest, IPv6RequestHasNoIPv4Fallback)
{
    m_dns->TX(m_states, nullptr, Request("127.0.0.1", 23).get(), nullptr, 0);
    EXPECT_TRUE(Confirm().empty());
    m_dns->TX(m_states, nullptr, Request("::1", 23).get(), nullptr, 0);
    EXPECT_EQ(Confirm(), std::vector<std::string>{"::1"});
}

} // namespace
