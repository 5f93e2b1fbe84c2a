// The connection records of the IP family's "TLS" group as the record and handshake decoding
// reach them: a new record takes the client's and the server's address and port into the right
// members; among many connections each PDU finds its own, in either direction, also after
// records were removed or an address was changed; of two matching records the later one wins;
// connections that share an address or ports are told apart; a look-up costs as much among
// 20,000 connections as among 1,000.
#include "tests/ip/IPTestSupport.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/values/SizedItems.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/TLSConnections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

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

// An end of a connection: the last octet of 10.0.0.x and the port.
struct CEnd
{
    uint8_t host;
    int port;
};

// A context of the family's "TLS" group with its "Connections" list.
struct CContext
{
    std::unique_ptr<CZuDV> ctx;
    explicit CContext(CFamily& f) : ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(3, nullptr, -1)) {}
    CZuDVArray* Connections() const
    {
        auto* st = static_cast<CZuDVStructured*>(ctx.get());
        return ZuAsArrayDV(st->GetOrCreateSubVal(st->GetSubValIdxByName("Connections"), 3));
    }
    // Appends a record between the two ends, as a script or a stored context may hold it.
    CZuDV* Append(CEnd client, CEnd server) const
    {
        CZuDVArray* conns = Connections();
        conns->SetSize(conns->GetSize() + 1);
        CZuDV* c = conns->GetElement(conns->GetSize() - 1);
        for (const auto& [name, end] : {std::pair{"Client Address", client}, std::pair{"Server Address", server}}) {
            CZuDVRef a = CZuDVRef(c, 0).GetSubValByName(name);
            a.GetSubValByName("Family").SetVal(2);
            a.GetSubValByName("Port").SetVal(end.port);
            const uint8_t ip[4] = {10, 0, 0, end.host};
            a.GetSubValByName("IP Address").SetBits(CZuBitString(ip, 4));
        }
        return c;
    }
    // The record that a segment from one end to the other finds, and whether its source is the
    // record's client.
    std::pair<CZuDV*, bool> Find(CFamily& f, CEnd from, CEnd to, BOOL create = FALSE) const
    {
        CSegment s(f, from.host, from.port, to.host, to.port);
        BOOL byClient = -1;
        CZuDV* c = TLS_LookUpConnection(ctx.get(), FALSE, s.tcpNode, create, TRUE, &byClient);
        return {c, byClient == TRUE};
    }
};

struct CFamilyScope
{
    CFamily f;
    CFamilyScope()
    {
        f.reg.Finish();
        ZuSetCurrentRegistry(&f.reg);
    }
    ~CFamilyScope() { ZuSetCurrentRegistry(nullptr); }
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

TEST(TLSConnectionLookUp, OfTwoMatchingRecordsTheLaterWinsInEitherDirection)
{
    CFamilyScope scope;
    CFamily& f = scope.f;
    CContext c(f);
    const CEnd client{1, 20000}, server{2, 443};
    CZuDV* first = c.Append(client, server);
    c.Append({7, 1000}, {8, 443});
    EXPECT_EQ(c.Find(f, client, server), std::pair(first, true));
    // The same two ends again, later in the list: the later record is the connection's.
    CZuDV* second = c.Append(client, server);
    EXPECT_EQ(c.Find(f, client, server), std::pair(second, true));
    EXPECT_EQ(c.Find(f, server, client), std::pair(second, false));
    // A later record with the ends the other way round wins over both, seen from its own client.
    CZuDV* reversed = c.Append(server, client);
    EXPECT_EQ(c.Find(f, client, server), std::pair(reversed, false));
    EXPECT_EQ(c.Find(f, server, client), std::pair(reversed, true));
    // Gone again: the last of the others.
    c.Connections()->RemoveAt(c.Connections()->GetSize() - 1, 1);
    EXPECT_EQ(c.Find(f, server, client), std::pair(second, false));
    // A record whose two ends are the same address and port: the source is its client.
    CZuDV* self = c.Append({9, 7}, {9, 7});
    EXPECT_EQ(c.Find(f, {9, 7}, {9, 7}), std::pair(self, true));
}

TEST(TLSConnectionLookUp, ConnectionsThatShareAddressesOrPortsAreToldApart)
{
    CFamilyScope scope;
    CFamily& f = scope.f;
    struct CCase
    {
        const char* what;
        std::vector<std::pair<CEnd, CEnd>> connections; // client, server
        std::vector<std::pair<CEnd, CEnd>> strangers;   // ends of no connection
    };
    const CCase cases[] = {
        {"one client address, other ports",
         {{{1, 20000}, {2, 443}}, {{1, 20001}, {2, 443}}, {{1, 443}, {2, 20000}}},
         {{{1, 20002}, {2, 443}}, {{1, 20000}, {2, 444}}, {{1, 443}, {2, 20001}}}},
        {"the same ports, other addresses",
         {{{1, 20000}, {2, 443}}, {{5, 20000}, {2, 443}}, {{1, 20000}, {3, 443}}},
         {{{5, 20000}, {3, 443}}, {{6, 20000}, {2, 443}}, {{1, 20000}, {4, 443}}}},
        {"the client of one is the server of another",
         {{{1, 20000}, {2, 443}}, {{2, 443}, {3, 20000}}, {{3, 20000}, {1, 20000}}},
         {{{1, 20000}, {3, 20001}}, {{2, 443}, {1, 20001}}, {{2, 20000}, {3, 443}}}},
        {"interleaved, many to one server",
         {{{1, 30000}, {9, 443}}, {{2, 30000}, {9, 443}}, {{1, 30001}, {9, 443}}, {{2, 30001}, {9, 443}}},
         {{{1, 30002}, {9, 443}}, {{3, 30000}, {9, 443}}, {{9, 443}, {9, 443}}}},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.what);
        CContext c(f);
        // Each connection made by the look-up itself, its first segment from the client; then
        // every segment of every connection in turn, in both directions.
        std::vector<CZuDV*> records;
        for (const auto& [client, server] : k.connections) {
            ASSERT_EQ(c.Find(f, client, server).first, nullptr);
            records.push_back(c.Find(f, client, server, TRUE).first);
            ASSERT_NE(records.back(), nullptr);
        }
        ASSERT_EQ(c.Connections()->GetSize(), static_cast<int32_t>(k.connections.size()));
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < k.connections.size(); ++i) {
                const auto& [client, server] = k.connections[i];
                EXPECT_EQ(c.Find(f, client, server), std::pair(records[i], true)) << i;
                EXPECT_EQ(c.Find(f, server, client), std::pair(records[i], false)) << i;
            }
        // Ends that mix those of the connections belong to none, in either direction.
        for (const auto& [from, to] : k.strangers) {
            EXPECT_EQ(c.Find(f, from, to).first, nullptr) << int(from.host) << ":" << from.port;
            EXPECT_EQ(c.Find(f, to, from).first, nullptr) << int(from.host) << ":" << from.port;
        }
    }
}

TEST(TLSConnectionLookUp, RecordsFoundAfterChangesThatBypassTheListOrReplaceIt)
{
    CFamilyScope scope;
    CFamily& f = scope.f;
    CContext c(f);
    constexpr int kConnections = 40;
    auto client = [](int i) { return CEnd{static_cast<uint8_t>(1 + i % 4), 20000 + i}; };
    const CEnd server{100, 443};
    for (int i = 0; i < kConnections; ++i)
        ASSERT_NE(c.Find(f, client(i), server, TRUE).first, nullptr);
    CZuDVArray* conns = c.Connections();
    // Removed straight through the sized-value functions (as a script's removal is): the list
    // is not told, every other record is still found where it now stands.
    ZuSizedRemoveAt(conns, 5, 3);
    for (int i = 0; i < kConnections; ++i) {
        const int at = i < 5 ? i : i - 3;
        EXPECT_EQ(c.Find(f, client(i), server).first, i >= 5 && i < 8 ? nullptr : conns->GetElement(at)) << i;
    }
    // A context copied, and a list decoded from the encoding of the first: each finds its own
    // records.
    for (const bool decoded : {false, true}) {
        SCOPED_TRACE(decoded ? "decoded" : "copied");
        CContext other(f);
        // A list that had other records before.
        other.Append({50, 1}, {51, 2});
        other.Find(f, {50, 1}, {51, 2});
        if (decoded) {
            CZuBitString bits;
            conns->EncodeSpecific(bits, 0);
            int32_t pos = 0;
            other.Connections()->DecodeSpecific(bits, pos, 0);
        } else {
            other.ctx->CopyFrom(c.ctx.get(), ZU_COPY_EXACT);
        }
        ASSERT_EQ(other.Connections()->GetSize(), conns->GetSize());
        EXPECT_EQ(other.Find(f, {50, 1}, {51, 2}).first, nullptr);
        for (int i = 0; i < kConnections; ++i) {
            if (i >= 5 && i < 8) continue;
            EXPECT_EQ(other.Find(f, server, client(i)),
                      std::pair(other.Connections()->GetElement(i < 5 ? i : i - 3), false))
                << i;
        }
    }
    // A record's server address changed through its value: found by the new ends only.
    CZuDVRef(conns->GetElement(0), 0).GetSubValByName("Server Address").GetSubValByName("Port").SetVal(8443);
    EXPECT_EQ(c.Find(f, client(0), server).first, nullptr);
    EXPECT_EQ(c.Find(f, client(0), {100, 8443}).first, conns->GetElement(0));
}

// The look-ups that the decoding of a capture makes: the records of connections already known,
// the first record of a new connection (no record yet), and a message's own context (a copy of
// one record) between them. Among 20,000 connections they cost no more than among 1,000 (the
// bound leaves room for a loaded machine; a search that compares the records one by one takes
// twenty times as long).
TEST(TLSConnectionLookUp, LookUpsCostAsMuchAmong20000ConnectionsAsAmong1000)
{
    CFamilyScope scope;
    CFamily& f = scope.f;
    auto client = [](int i) { return CEnd{static_cast<uint8_t>(1 + i % 200), 1024 + i / 200}; };
    const CEnd server{250, 443};
    constexpr int kLookUps = 1000;
    // Seconds for kLookUps look-ups of each kind with n records (the best of three rounds).
    auto timed = [&](int n) {
        CContext c(f), message(f);
        for (int i = 0; i < n; ++i)
            c.Append(client(i), server);
        std::vector<std::unique_ptr<CSegment>> known, unknown;
        for (int k = 0; k < kLookUps; ++k) {
            const CEnd k1 = client(k * 7 % n), k2 = client(n + k);
            known.push_back(std::make_unique<CSegment>(f, server.host, server.port, k1.host, k1.port));
            unknown.push_back(std::make_unique<CSegment>(f, k2.host, k2.port, server.host, server.port));
        }
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kLookUps; ++k) {
                BOOL by = 0;
                EXPECT_NE(TLS_LookUpConnection(c.ctx.get(), FALSE, known[k]->tcpNode, FALSE, TRUE, &by), nullptr);
                TLS_SetEncocoConnection(c.ctx.get(), known[k]->tcpNode, message.ctx.get());
                EXPECT_EQ(TLS_LookUpConnection(c.ctx.get(), FALSE, unknown[k]->tcpNode, FALSE, TRUE, &by), nullptr);
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    };
    const double small = timed(1000);
    const double large = timed(20000);
    EXPECT_LT(large, 4 * small) << "1,000 records: " << small << " s, 20,000 records: " << large << " s";
}
