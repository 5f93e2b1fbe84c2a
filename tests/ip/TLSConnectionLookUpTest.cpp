// The connection records of the IP family's "TLS" group as the record and handshake decoding
// reach them: a new record takes the client's and the server's address and port into the right
// members; among many connections each PDU finds its own, in either direction, also after
// records were removed or an address was changed.
#include "tests/ip/IPTestSupport.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/TLSConnections.h"

#include <gtest/gtest.h>

using namespace iptest;

namespace {

// The IPv4 and TCP PDUs of one segment, the TCP node below the IPv4 one.
struct CSegment
{
    std::unique_ptr<CZuDV> ip, tcp;
    CZuPDUNode root;
    CZuPDUNode* tcpNode;
    CSegment(CFamily& f, uint8_t from, int fromPort, uint8_t to, int toPort)
        : ip(f.ip.m_pIPv4->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr, -1)),
          tcp(f.ip.m_pTCP->FindRegisteredType("Frame")->GetType()->CreateDV(3, nullptr, -1)), root(ip.get())
    {
        Set(ip.get(), "Source Address", {10, 0, 0, from});
        Set(ip.get(), "Destination Address", {10, 0, 0, to});
        CZuDVRef(tcp.get(), 0).GetSubValByName("Source Port").SetVal(fromPort);
        CZuDVRef(tcp.get(), 0).GetSubValByName("Destination Port").SetVal(toPort);
        tcpNode = new CZuPDUNode(tcp.get());
        root.InsertChild(tcpNode);
    }
    ~CSegment()
    {
        // The values belong to this object, not to the nodes.
        root.SetValue(nullptr);
        tcpNode->SetValue(nullptr);
    }
    static void Set(CZuDV* v, const char* name, const Bytes& b)
    {
        CZuDVRef(v, 0).GetSubValByName(name).SetBits(CZuBitString(b.data(), static_cast<int>(b.size())));
    }
};

} // namespace

TEST(TLSConnectionLookUp, RecordsTakeTheirAddressesAndEachSegmentFindsItsOwn)
{
    CFamily f;
    f.reg.Finish();
    ZuSetCurrentRegistry(&f.reg);
    std::unique_ptr<CZuDV> ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(3, nullptr, -1));
    constexpr int kConnections = 300;
    auto port = [](int i) { return 20000 + 7 * i; };
    // Client 10.0.0.1 (several ports) and 10.0.0.5 towards the servers 10.0.0.2 and 10.0.0.3.
    std::vector<std::unique_ptr<CSegment>> up, down;
    for (int i = 0; i < kConnections; ++i) {
        const uint8_t client = i % 3 == 0 ? 5 : 1, server = i % 2 == 0 ? 2 : 3;
        up.push_back(std::make_unique<CSegment>(f, client, port(i), server, 443));
        down.push_back(std::make_unique<CSegment>(f, server, 443, client, port(i)));
        BOOL byClient = FALSE;
        ASSERT_NE(TLS_LookUpConnection(ctx.get(), FALSE, up.back()->tcpNode, TRUE, TRUE, &byClient), nullptr);
        EXPECT_TRUE(byClient);
    }
    auto* conns = ZuAsArrayDV(static_cast<CZuDVStructured*>(ctx.get())->GetSubValByName("Connections"));
    ASSERT_EQ(conns->GetSize(), kConnections);
    // The members hold what their names say.
    const CZuDV* first = conns->GetElement(0);
    EXPECT_EQ(Num(first, "Client Address.Port"), port(0));
    EXPECT_EQ(Num(first, "Client Address.Family"), 2);
    EXPECT_EQ(Octets(first, "Client Address.IP Address"), Hex("0a000005"));
    EXPECT_EQ(Num(first, "Server Address.Port"), 443);
    EXPECT_EQ(Octets(first, "Server Address.IP Address"), Hex("0a000002"));

    auto check = [&](int offset) {
        for (int i = 0; i < conns->GetSize(); ++i) {
            SCOPED_TRACE("connection " + std::to_string(i + offset));
            for (const bool fromClient : {true, false}) {
                BOOL byClient = !fromClient;
                CSegment& s =
                    fromClient ? *up[static_cast<size_t>(i + offset)] : *down[static_cast<size_t>(i + offset)];
                EXPECT_EQ(TLS_LookUpConnection(ctx.get(), FALSE, s.tcpNode, FALSE, TRUE, &byClient),
                          conns->GetElement(i));
                EXPECT_EQ(byClient != 0, fromClient);
            }
        }
    };
    check(0);
    // Records removed from the front: the others are still found where they are now.
    conns->RemoveAt(0, 10);
    check(10);
    // A segment of no known connection finds none, and one is made only when asked.
    CSegment stranger(f, 9, 1234, 2, 443);
    EXPECT_EQ(TLS_LookUpConnection(ctx.get(), FALSE, stranger.tcpNode, FALSE, TRUE, nullptr), nullptr);
    EXPECT_EQ(conns->GetSize(), kConnections - 10);
    // A client port changed in a record: the record is found by its new address only.
    CZuDVRef(conns->GetElement(5), 0).GetSubValByName("Client Address").GetSubValByName("Port").SetVal(1234);
    CZuDVRef(conns->GetElement(5), 0)
        .GetSubValByName("Client Address")
        .GetSubValByName("IP Address")
        .SetBits(CZuBitString(Hex("0a000009").data(), 4));
    CZuDVRef(conns->GetElement(5), 0)
        .GetSubValByName("Server Address")
        .GetSubValByName("IP Address")
        .SetBits(CZuBitString(Hex("0a000002").data(), 4));
    EXPECT_EQ(TLS_LookUpConnection(ctx.get(), FALSE, stranger.tcpNode, FALSE, TRUE, nullptr), conns->GetElement(5));
    ctx.reset();
    ZuSetCurrentRegistry(nullptr);
}
