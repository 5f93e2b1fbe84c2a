// Edge cases of the 'TCP/IP Control' transceiver: postponed sends and the busy test with a peer
// that stops reading, a stop while a send waits, failed implicit connects, IPv6, the run's key
// log, and a receive with a time-out when data already waits.
#include "ControlFixture.h"
#include "LivePeers.h"

#include "foundation/system/SystemErrors.h"
#include "platform/Exceptions.h"

#include "../support/ExternalTool.h"

#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class CStopAfter : public CZuInterrupter
{
public:
    explicit CStopAfter(int polls) : m_left(polls) {}
    BOOL CheckInterrupt() override { return --m_left < 0; }

private:
    int m_left;
};

// A TCP listener on 127.0.0.1 that accepts and never reads.
class CStalledPeer
{
public:
    CStalledPeer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int small = 4096;
        setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        listen(m_listen, 4);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~CStalledPeer() { close(m_listen); }
    int Port() const { return m_port; }

private:
    int m_listen;
    int m_port;
};

class EdgeTest : public ControlTest
{
protected:
    int ConnectTo(int port, const char* ip = "127.0.0.1", int family = 2)
    {
        DVPtr connect = Prim(ipcConnectRequest);
        Addr(connect.get(), "Local Address", family == 2 ? "127.0.0.1" : "::1", 0, family);
        Addr(connect.get(), "Remote Address", ip, port, family);
        Send(connect.get());
        DVPtr confirm = Expect(ipcConnectConfirm);
        return confirm ? AddrOf(confirm.get(), "Local Address").GetPort() : -1;
    }
    DVPtr BigData(int local, int port, size_t size)
    {
        DVPtr data = Prim(ipcDataRequest);
        ZuSetMbrInt(data.get(), "Protocol", 6);
        Addr(data.get(), "Local Address", "127.0.0.1", local);
        Addr(data.get(), "Remote Address", "127.0.0.1", port);
        SetData(data.get(), std::string(size, 'q'));
        return data;
    }
};

TEST_F(EdgeTest, FullSendBufferPostponesWithFlag8AndIsBusy)
{
    CStalledPeer peer;
    const int local = ConnectTo(peer.Port());
    ASSERT_GT(local, 0);
    DVPtr data = BigData(local, peer.Port(), 32u << 20);
    // The first send fills the buffers partly and waits for the rest: stop it after a few slices.
    CStopAfter stop(3);
    EXPECT_THROW(m_ip->TX(m_states, &stop, data.get(), nullptr, 0), COleException);
    // Now nothing more goes out: with flag 8 the send is postponed, not failed.
    DVPtr small = BigData(local, peer.Port(), 1000);
    EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, small.get(), nullptr, 8), 0);
    EXPECT_EQ(Pool()->GetSocketAt(0)->SendPending, 1);
    EXPECT_EQ(m_ip->IsBusy(m_states), 1);
}

TEST_F(EdgeTest, ImplicitConnectToAClosedPortFails)
{
    ZuFillSocketErrorNames();
    const int port = ZuFreePort();
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 6);
    Addr(data.get(), "Local Address", "", -1);
    Addr(data.get(), "Remote Address", "127.0.0.1", port);
    SetData(data.get(), "x");
    const std::string err = SendError(data.get());
    EXPECT_EQ(err.find("could not send: failed to connect socket "), 0u) << err;
    EXPECT_NE(err.find("socket error code 10061"), std::string::npos) << err;
}

TEST_F(EdgeTest, IPv6UdpEchoKeepsFamily23)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int port = ZuFreePort(true);
    CPeerProcess echo;
    ASSERT_TRUE(echo.Start({"/usr/bin/python3", "-c",
                            "import socket\n"
                            "s=socket.socket(socket.AF_INET6,socket.SOCK_DGRAM)\n"
                            "s.bind(('::1'," +
                                std::to_string(port) +
                                "))\n"
                                "print('ready',flush=True)\n"
                                "while True:\n"
                                "  d,a=s.recvfrom(65536)\n"
                                "  s.sendto(d,a)\n"},
                           P("echo.out")));
    ASSERT_TRUE(echo.WaitForOutput("ready", 5000)) << echo.Output();
    DVPtr data = Prim(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 17);
    Addr(data.get(), "Local Address", "::1", 0, 23);
    Addr(data.get(), "Remote Address", "::1", port, 23);
    SetData(data.get(), "over six");
    ASSERT_EQ(Send(data.get()), 1);
    DVPtr ind = Expect(ipcDataIndication);
    ASSERT_TRUE(ind);
    EXPECT_EQ(Data(ind.get()), "over six");
    EXPECT_EQ(ZuIntOf(ZuMbr(ZuMbr(ind.get(), "Remote Address"), "Family")), 23);
    EXPECT_STREQ(AddrOf(ind.get(), "Remote Address").ToString(), ("[::1]:" + std::to_string(port)).c_str());
}

TEST_F(EdgeTest, KeyLogFileEndsWithTheRun)
{
    CTLSWrapper probe;
    if (!probe.Init()) GTEST_SKIP() << "GnuTLS is not available";
    ASSERT_TRUE(m_ip->TLSSetKeyLogFile(m_states, P("keys.log").c_str()));
    EXPECT_TRUE(m_ip->HasKeyLogFile());
    m_ip->Off(m_states, nullptr);
    EXPECT_FALSE(m_ip->HasKeyLogFile());
    EXPECT_EQ(m_ip->GetPool(m_states), nullptr);
}

} // namespace

namespace {

TEST_F(EdgeTest, DataAfterTheLocalFinStillArrives)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const int port = ZuFreePort();
    CPeerProcess server;
    // Reads to the end of our stream, then answers and closes.
    ASSERT_TRUE(server.Start({"/usr/bin/python3", "-c",
                              "import socket\n"
                              "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                              "s.bind(('127.0.0.1'," +
                                  std::to_string(port) +
                                  ")); s.listen(1)\n"
                                  "print('ready',flush=True)\n"
                                  "a,_=s.accept()\n"
                                  "while a.recv(100): pass\n"
                                  "a.sendall(b'late answer'); a.close()\n"},
                             P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ready", 5000));
    const int local = ConnectTo(port);
    ASSERT_GT(local, 0);
    DVPtr close = Prim(ipcCloseRequest);
    ZuSetMbrInt(close.get(), "Protocol", 6);
    ZuSetMbrInt(close.get(), "Graceful", 1);
    Addr(close.get(), "Local Address", "127.0.0.1", local);
    Addr(close.get(), "Remote Address", "127.0.0.1", port);
    Send(close.get());
    DVPtr late = Expect(ipcDataIndication);
    ASSERT_TRUE(late);
    EXPECT_EQ(Data(late.get()), "late answer");
    EXPECT_EQ(Next(1000), nullptr); // the peer's end closes the socket without an indication
    EXPECT_EQ(Pool()->GetSocketCount(), 0);
}

TEST_F(EdgeTest, AcceptedSocketMovesToAnotherRun)
{
    const int port = ListenTcp();
    ASSERT_GT(port, 0);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(Expect(ipcAcceptIndication));
    CZuPCO::CTransceiver::CStateMap child;
    m_ip->DetachAcceptedSockets(m_states, child);
    EXPECT_EQ(Pool()->GetSocketCount(), 1); // the listener stays
    CIPSocketPool* moved = m_ip->GetPool(child);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->GetSocketCount(), 1);
    ASSERT_EQ(send(client, "to the child", 12, 0), 12);
    DVPtr got;
    for (int i = 0; i < 100 && !got; ++i) {
        BOOL activity = FALSE, kept = FALSE;
        got.reset(m_ip->RX(child, 20, 0, &activity, &kept));
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(Data(got.get()), "to the child");
    close(client);
    m_ip->Off(child, nullptr);
}

// A receive with a time-out takes a datagram that already waits at once, whether or not a
// listening socket waits for connections beside it: the time-out bounds the wait for something to
// arrive, it is not spent on one kind of socket before the other is looked at.
TEST_F(EdgeTest, TimedReceiveTakesWaitingDataAtOnce)
{
    for (const bool listener : {false, true}) {
        SCOPED_TRACE(listener ? "beside a listening socket" : "alone");
        if (listener) {
            ASSERT_GT(ListenTcp(), 0);
        }
        const int port = OpenUdp("127.0.0.1");
        ASSERT_GT(port, 0);
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(sendto(sender, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
        close(sender);
        // The datagram waits before the receive starts.
        CArrayEx<int> handles;
        m_ip->GetWaitHandles(m_states, handles);
        std::vector<pollfd> p;
        for (int32_t i = 0; i < handles.GetSize(); ++i)
            p.push_back({handles[i], POLLIN, 0});
        ASSERT_GT(poll(p.data(), p.size(), 3000), 0);
        const auto t0 = std::chrono::steady_clock::now();
        BOOL activity = FALSE, kept = FALSE;
        CZuDV* received = m_ip->RX(m_states, 2000, 0x80, &activity, &kept);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_TRUE(received);
        // A value the transceiver keeps stays its own.
        const DVPtr owned(kept ? nullptr : received);
        EXPECT_EQ(PositionOf(received), ipcDataIndication);
        EXPECT_EQ(Data(received), "ping");
        EXPECT_LT(ms, 1000);
    }
}

} // namespace
