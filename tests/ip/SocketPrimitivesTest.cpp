// The 'TCP/IP Control' primitives of the IP family driving the system's sockets through the
// program-wide socket transceiver: two UDP sockets on 127.0.0.1 exchange a datagram, and a TCP
// listener accepts a connection that carries data both ways.
#include "tests/ip/IPTestSupport.h"
#include "tests/transport/TransceiverWait.h"

#include "foundation/net/SockAddr.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <gtest/gtest.h>

using namespace iptest;

namespace {

class CNeverInterrupt : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
};

using DVPtr = std::unique_ptr<CZuDV>;

class IPSocketPrimitives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pco = f.ip.m_pTCPIPControl;
        m_ip = &CIPControlTransceiver::GetShared();
        ASSERT_EQ(m_ip->GetOwnerPCO(), m_pco);
        ASSERT_EQ(m_ip->On(m_states, nullptr, 1, &m_interrupt), 1);
    }
    void TearDown() override { m_ip->Off(m_states, nullptr); }

    DVPtr Prim(const char* name) const
    {
        return DVPtr(m_pco->FindRegisteredType(name)->GetType()->CreateDV(0, nullptr, -1));
    }
    static void Addr(CZuDV* v, const char* member, const char* ip, int port)
    {
        CZuDV* a = ZuMakeMbr(v, member);
        ZuSetMbrInt(a, "Family", 2);
        CSockAddr s;
        EXPECT_TRUE(s.FromString(ip));
        ZuSetMbrOctets(a, "IP Address", s.GetAddrPtr(), static_cast<uint32_t>(s.GetAddrLen()));
        if (port >= 0) ZuSetMbrInt(a, "Port", port);
    }
    static int PortOf(const CZuDV* v, const char* member)
    {
        CSockAddr a;
        ZuSockAddrFromDV(a, ZuMbr(v, member), 17, false, false);
        return a.GetPort();
    }
    DVPtr Expect(const char* name, int ms = 3000)
    {
        DVPtr v = ZuTestNextReceived(*m_ip, m_states, ms);
        EXPECT_TRUE(v) << "expected " << name;
        if (v) {
            const CZuPCO::CRegisteredType* t = m_pco->FindRegisteredType(name);
            EXPECT_EQ(v->GetDTD(), t->GetType()) << "expected " << name;
        }
        return v;
    }
    int Open(int protocol)
    {
        DVPtr open = Prim("Open Request");
        ZuSetMbrInt(open.get(), "Protocol", protocol);
        Addr(open.get(), "Local Address", "127.0.0.1", 0);
        EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, open.get(), nullptr, 0), 1);
        DVPtr confirm = Expect("Open Confirm");
        return confirm ? PortOf(confirm.get(), "Local Address") : -1;
    }
    static std::string Data(const CZuDV* v)
    {
        const CString t = ZuTextOf(ZuMbr(v, "Data"));
        return std::string(static_cast<const char*>(t), static_cast<size_t>(t.GetLength()));
    }
    DVPtr DataRequest(int protocol, int from, int to, const std::string& data)
    {
        DVPtr d = Prim("Data Request");
        ZuSetMbrInt(d.get(), "Protocol", protocol);
        Addr(d.get(), "Local Address", "127.0.0.1", from);
        Addr(d.get(), "Remote Address", "127.0.0.1", to);
        ZuSetMbrOctets(d.get(), "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
        return d;
    }

    CFamily f;
    CZuPCO* m_pco = nullptr;
    CIPControlTransceiver* m_ip = nullptr;
    CZuPCO::CTransceiver::CStateMap m_states;
    CNeverInterrupt m_interrupt;
};

} // namespace

TEST_F(IPSocketPrimitives, UdpDatagramBetweenTwoSockets)
{
    const int a = Open(17), b = Open(17);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    DVPtr d = DataRequest(17, a, b, "marlowin datagram");
    EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, d.get(), nullptr, 0), 1);
    DVPtr in = Expect("Data Indication");
    ASSERT_TRUE(in);
    EXPECT_EQ(Data(in.get()), "marlowin datagram");
    EXPECT_EQ(PortOf(in.get(), "Local Address"), b);
    EXPECT_EQ(PortOf(in.get(), "Remote Address"), a);
    EXPECT_EQ(Num(in.get(), "Protocol"), 17);
}

TEST_F(IPSocketPrimitives, TcpListenConnectAndData)
{
    const int server = Open(6);
    ASSERT_GT(server, 0);
    DVPtr listen = Prim("Listen Request");
    Addr(listen.get(), "Local Address", "127.0.0.1", server);
    EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, listen.get(), nullptr, 0), 1);
    DVPtr connect = Prim("Connect Request");
    Addr(connect.get(), "Local Address", "127.0.0.1", 0);
    Addr(connect.get(), "Remote Address", "127.0.0.1", server);
    ZuSetMbrInt(connect.get(), "Request Id", 42);
    EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, connect.get(), nullptr, 0), 1);
    // The confirm and the accept come in either order.
    int client = -1;
    bool accepted = false;
    for (int i = 0; i < 2; ++i) {
        DVPtr v = ZuTestNextReceived(*m_ip, m_states, 3000);
        ASSERT_TRUE(v);
        if (v->GetDTD() == m_pco->FindRegisteredType("Connect Confirm")->GetType()) {
            client = PortOf(v.get(), "Local Address");
            EXPECT_EQ(Num(v.get(), "Request Id"), 42);
        } else {
            EXPECT_EQ(v->GetDTD(), m_pco->FindRegisteredType("Accept Indication")->GetType());
            accepted = true;
        }
    }
    ASSERT_GT(client, 0);
    EXPECT_TRUE(accepted);
    DVPtr d = DataRequest(6, client, server, "over tcp");
    EXPECT_EQ(m_ip->TX(m_states, &m_interrupt, d.get(), nullptr, 0), 1);
    DVPtr in = Expect("Data Indication");
    ASSERT_TRUE(in);
    EXPECT_EQ(Data(in.get()), "over tcp");
    EXPECT_EQ(PortOf(in.get(), "Remote Address"), client);
}
