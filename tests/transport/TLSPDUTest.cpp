// TLS records and handshakes per connection: the connection look-up from the lower PDUs, the
// state that handshakes leave in the encoding context, record protection on encoding, and the
// length callbacks.
#include "transport/tls/TLSConnections.h"
#include "transport/tls/TLSRecordBodies.h"

#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "transport/fieldtypes/ConsistentTypes.h"
#include "transport/fieldtypes/SocketAddressType.h"
#include "transport/net/ValueAccess.h"

#include "../support/TraceTail.h"
#include "CipherTestUtil.h"
#include "tests/fieldtypes/FieldTestTypes.h"
#include "tests/fieldtypes/TLSTestTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <typeinfo>

using ctest::Bytes;
using ctest::Hex;
using ctest::ToHex;
using namespace ftest;

namespace {

bool Has(CZuDV* v, const char* name)
{
    return St(v)->GetSubValByName(name) != nullptr;
}

// Types under "IPv4", "TCP", "EAP", "TLS" (records) and "TLS Handshake" PCOs, and an encoding
// context with "Connections", "Client" and "Keys".
struct CTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u24{FALSE, 24, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDInteger s64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDOctetStr octets;
    CTLSConsistentOctetStr rest{TRUE};
    CFixedSizeOctetStr randomBytes{28};
    CZuDTDStruct ipv4, tcp, eapReq, eapResp;
    CTLSPDU ccs, handshake, appData;
    CZuDTDStruct alertBody;
    CZuDTDStruct random, versionsExt;
    CStructWithTrailingOpts extensions;
    CTLSHandshakePDU clientHello, serverHello, keyExchange, finished, keyUpdate;
    CZuDTDStruct histElem;
    CZuDTDArray hist{&histElem};
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    CZuDTDStruct key;
    CZuDTDArray keys{&key};
    CZuDTDStruct group;
    CZuDataTypeRegistry reg;
    std::unique_ptr<CZuDV> ctx;

    static void Add(CZuDTDStruct& st, const char* name, CZuDTD& dtd, BOOL optional = FALSE)
    {
        st.AddMbr(CZuIdentified(name), &dtd, optional, nullptr);
    }

    CTypes()
    {
        Add(ipv4, "Source Address", octets);
        Add(ipv4, "Destination Address", octets);
        Add(tcp, "Source Port", u16);
        Add(tcp, "Destination Port", u16);
        for (CZuDTDStruct* e : {&eapReq, &eapResp})
            Add(*e, "Identifier", u8);
        AddRecordMembers(*this, {&ccs, &handshake, &appData});

        Add(random, "GMT Unix Time", u32);
        Add(random, "Random Bytes", randomBytes);
        Add(versionsExt, "ProtocolVersion", u16);
        Add(extensions, "supported_versions", versionsExt, TRUE);
        for (CTLSHandshakePDU* h : {&clientHello, &serverHello, &keyExchange, &finished, &keyUpdate}) {
            Add(*h, "Msg Type", u8);
            Add(*h, "Length", u24);
            h->SetLastMemberAsLen(nullptr);
        }
        Add(clientHello, "Random", random);
        Add(serverHello, "Server Version", u16);
        Add(serverHello, "Random", random);
        Add(serverHello, "Cipher Suite", u16);
        Add(serverHello, "Compression Method", u8);
        Add(serverHello, "Extensions", extensions, TRUE);
        Add(keyExchange, "Exchange Keys", rest);
        Add(finished, "Verify Data", rest);
        Add(keyUpdate, "request_update", u8);

        for (const char* n : {"Decompressed", "Compressed", "Decrypted", "Encrypted"})
            Add(histElem, n, octets, TRUE);
        Add(conn, "Client Address", *ZuGetSocketAddressType(), TRUE);
        Add(conn, "Server Address", *ZuGetSocketAddressType(), TRUE);
        Add(conn, "Version", u16, TRUE);
        for (const char* n :
             {"Client Random", "Server Random", "Encrypted Premaster Key", "Premaster Key", "Master Key"})
            Add(conn, n, octets, TRUE);
        Add(conn, "Cipher Suite", u16, TRUE);
        Add(conn, "Compression Method", u8, TRUE);
        Add(conn, "Client Write Sequence Number", s64, TRUE);
        Add(conn, "Server Write Sequence Number", s64, TRUE);
        Add(conn, "Client Write History", hist, TRUE);
        Add(conn, "Server Write History", hist, TRUE);
        AddSecretMembers(*this);
        Add(key, "Client Random", octets, TRUE);
        Add(key, "RSA", u8, TRUE);
        for (const char* n : {"Master Key", "Encrypted Premaster Key", "Premaster Key", "Client Handshake Secret",
                              "Server Handshake Secret", "Client Traffic Secret", "Server Traffic Secret",
                              "Client Early Traffic Secret"})
            Add(key, n, octets, TRUE);
        Add(group, "Connections", conns, TRUE);
        Add(group, "Client", u8, TRUE);
        Add(group, "Keys", keys, TRUE);

        auto pco = [&](const char* name) {
            return reg.AddPCO("test", CZuIdentified(name), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
        };
        reg.RegisterType(CZuIdentified("Frame"), &ipv4, 0x30, pco("IPv4"));
        reg.RegisterType(CZuIdentified("Frame"), &tcp, 0x30, pco("TCP"));
        CZuPCO* eap = pco("EAP");
        reg.RegisterType(CZuIdentified("Request"), &eapReq, 0x30, eap);
        reg.RegisterType(CZuIdentified("Response"), &eapResp, 0x30, eap);
        CZuPCO* tls = pco("TLS");
        reg.RegisterType(CZuIdentified("Change Cipher Spec"), &ccs, 0x30, tls);
        reg.RegisterType(CZuIdentified("Handshake"), &handshake, 0x30, tls);
        reg.RegisterType(CZuIdentified("Application Data"), &appData, 0x30, tls);
        CZuPCO* hs = pco("TLS Handshake");
        reg.RegisterType(CZuIdentified("Client Hello"), &clientHello, 0x30, hs);
        reg.RegisterType(CZuIdentified("Server Hello"), &serverHello, 0x30, hs);
        reg.RegisterType(CZuIdentified("Client Key Exchange"), &keyExchange, 0x30, hs);
        reg.RegisterType(CZuIdentified("Finished"), &finished, 0x30, hs);
        reg.RegisterType(CZuIdentified("Key Update"), &keyUpdate, 0x30, hs);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
        EXPECT_TRUE(ZuInstallTLSHooks());
        ctx = NewDV(group);
    }
    ~CTypes()
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetSSLCiphers(nullptr, nullptr);
        ZuSetTLSGetConnectionHook(nullptr);
        ZuSetTLSCodecBodies(nullptr);
    }
    CTypes(const CTypes&) = delete;
    CTypes& operator=(const CTypes&) = delete;

    CZuDVArray* Conns() { return dynamic_cast<CZuDVArray*>(St(ctx.get())->GetSubValByName("Connections")); }
    CZuDV* Conn(int i) { return Conns()->GetElement(i); }
    int ConnCount() { return Conns() ? Conns()->GetSize() : 0; }
};

// The lower PDUs of a message: IPv4 frame, TCP frame, the record (the current node).
struct CPath
{
    std::unique_ptr<CZuDV> ip, tcp, rec;
    CZuPDUNode root;
    CZuPDUNode* tcpNode;
    CZuPDUNode* recNode;
    CPath(CTypes& t, const char* from, int fromPort, const char* to, int toPort)
        : ip(NewDV(t.ipv4)), tcp(NewDV(t.tcp)), rec(NewDV(t.handshake)), root(ip.get())
    {
        SetBytes(ip.get(), "Source Address", Addr(from));
        SetBytes(ip.get(), "Destination Address", Addr(to));
        ZuSetMbrInt(tcp.get(), "Source Port", fromPort);
        ZuSetMbrInt(tcp.get(), "Destination Port", toPort);
        ZuSetMbrInt(rec.get(), "Version", 0x0303);
        tcpNode = new CZuPDUNode(tcp.get());
        root.InsertChild(tcpNode);
        recNode = new CZuPDUNode(rec.get());
        tcpNode->InsertChild(recNode);
    }
    static Bytes Addr(const char* dotted)
    {
        Bytes b;
        unsigned a, c, d, e;
        sscanf(dotted, "%u.%u.%u.%u", &a, &c, &d, &e);
        return {static_cast<BYTE>(a), static_cast<BYTE>(c), static_cast<BYTE>(d), static_cast<BYTE>(e)};
    }
};

Bytes HandshakeBytes(int type, const Bytes& body)
{
    Bytes b = {static_cast<BYTE>(type), static_cast<BYTE>(body.size() >> 16), static_cast<BYTE>(body.size() >> 8),
               static_cast<BYTE>(body.size())};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Random(BYTE fill)
{
    return Bytes(32, fill);
}

// Decodes a handshake message at the path's record node with the context current.
std::unique_ptr<CZuDV> DecodeHs(CTypes& t, CPath& p, const CZuDTD& type, const Bytes& wire, int32_t perPCO = 0)
{
    auto v = NewDV(type);
    CZuCurrentEncocoScope scope(t.ctx.get(), perPCO);
    CZuCurrentPDUNodeScope node(p.recNode);
    Decode(v.get(), CZuBitString(wire.data(), static_cast<int>(wire.size())));
    return v;
}

Bytes ServerHelloBody(int version, const Bytes& random, int suite, int supportedVersion = 0)
{
    Bytes b = {static_cast<BYTE>(version >> 8), static_cast<BYTE>(version)};
    b.insert(b.end(), random.begin(), random.end());
    b.push_back(static_cast<BYTE>(suite >> 8));
    b.push_back(static_cast<BYTE>(suite));
    b.push_back(0);
    if (supportedVersion) {
        b.push_back(static_cast<BYTE>(supportedVersion >> 8));
        b.push_back(static_cast<BYTE>(supportedVersion));
    }
    return b;
}

TEST(TLSConnections, HellosCreateAndFindOneConnection)
{
    CTypes t;
    CPath toServer(t, "10.0.0.1", 50000, "10.0.0.2", 443), toClient(t, "10.0.0.2", 443, "10.0.0.1", 50000);
    DecodeHs(t, toServer, t.clientHello, HandshakeBytes(1, Random(0xC1)));
    ASSERT_EQ(t.ConnCount(), 1);
    CZuDV* client = St(t.Conn(0))->GetSubValByName("Client Address");
    EXPECT_EQ(ZuIntOf(ZuMbr(client, "Port")), 50000);
    EXPECT_EQ(ZuIntOf(ZuMbr(client, "Family")), 2);
    EXPECT_EQ(OctetsOf(client, "IP Address"), CPath::Addr("10.0.0.1"));
    EXPECT_EQ(OctetsOf(t.Conn(0), "Client Random"), Random(0xC1));

    DecodeHs(t, toClient, t.serverHello, HandshakeBytes(2, ServerHelloBody(0x0303, Random(0x5E), 0xC02F)));
    ASSERT_EQ(t.ConnCount(), 1);
    EXPECT_EQ(OctetsOf(t.Conn(0), "Server Random"), Random(0x5E));
    EXPECT_EQ(ZuIntOf(ZuMbr(t.Conn(0), "Cipher Suite")), 0xC02F);
    EXPECT_EQ(ZuIntOf(ZuMbr(t.Conn(0), "Version")), 771);
    BOOL out = 1;
    EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, toClient.recNode, FALSE, FALSE, &out), t.Conn(0));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, toServer.recNode, FALSE, FALSE, &out), t.Conn(0));
    EXPECT_EQ(out, 1);

    // The client's address and port used again towards another server: its own connection, and
    // the look-up finds each of the two.
    CPath other(t, "10.0.0.1", 50000, "10.0.0.3", 443);
    DecodeHs(t, other, t.clientHello, HandshakeBytes(1, Random(0xC2)));
    ASSERT_EQ(t.ConnCount(), 2);
    EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, other.recNode, FALSE, FALSE, &out), t.Conn(1));
    EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, toServer.recNode, FALSE, FALSE, &out), t.Conn(0));

    // The shared context of a PCO changes nothing.
    CPath third(t, "10.0.0.9", 1, "10.0.0.2", 443);
    DecodeHs(t, third, t.clientHello, HandshakeBytes(1, Random(0xC3)), 1);
    EXPECT_EQ(t.ConnCount(), 2);
}

TEST(TLSConnections, ServerHelloVersionRules)
{
    struct
    {
        int serverVersion, supported;
        bool hrr;
        int64_t version; // -1: none
        bool random;
    } const cases[] = {
        {0x0303, 772, false, 772, true}, {0x0303, 772, true, 772, false}, {0x0303, 771, false, -1, true},
        {0x0302, 0, false, -1, true},    {0x0303, 0, false, 771, true},   {0x0303, 0x7F1C, false, 0x7F1C, true},
    };
    static const Bytes hrr = Hex("cf21ad74e59a6111be1d8c021e65b891c2a211167abb8c5e079e09e2c8a8339c");
    for (const auto& c : cases) {
        CTypes t;
        CPath toClient(t, "10.0.0.2", 443, "10.0.0.1", 50000);
        const Bytes r = c.hrr ? hrr : Random(0x11);
        DecodeHs(t, toClient, t.serverHello,
                 HandshakeBytes(2, ServerHelloBody(c.serverVersion, r, 0x1301, c.supported)));
        ASSERT_EQ(t.ConnCount(), 1);
        if (c.version < 0)
            EXPECT_FALSE(Has(t.Conn(0), "Version"));
        else
            EXPECT_EQ(ZuIntOf(ZuMbr(t.Conn(0), "Version")), c.version);
        EXPECT_EQ(Has(t.Conn(0), "Server Random"), c.random);
        EXPECT_EQ(Has(t.Conn(0), "Cipher Suite"), c.random);
        // The server is the connection's server.
        EXPECT_EQ(ZuIntOf(ZuMbr(ZuMbr(t.Conn(0), "Server Address"), "Port")), 443);
    }
}

TEST(TLSConnections, KeyLogSecretsAndClientKeyExchange)
{
    CZuTraceTail trace;
    CTypes t;
    auto* keys = dynamic_cast<CZuDVArray*>(Sub(t.ctx.get(), "Keys"));
    keys->SetSize(2);
    SetBytes(keys->GetElement(0), "Client Random", Random(0xC1));
    SetBytes(keys->GetElement(0), "Client Traffic Secret", Bytes(32, 7));
    SetBytes(keys->GetElement(0), "Master Key", Bytes(48, 9));
    ZuSetMbrInt(keys->GetElement(1), "RSA", 1);
    SetBytes(keys->GetElement(1), "Encrypted Premaster Key", Bytes(8, 0xEE));
    SetBytes(keys->GetElement(1), "Premaster Key", Bytes(48, 3));

    CPath toServer(t, "10.0.0.1", 50000, "10.0.0.2", 443);
    DecodeHs(t, toServer, t.clientHello, HandshakeBytes(1, Random(0xC1)));
    EXPECT_EQ(OctetsOf(t.Conn(0), "Client Traffic Secret"), Bytes(32, 7));

    struct
    {
        size_t total;
        int declared;
        bool taken;
    } const cases[] = {{258, 256, true}, {258, 255, false}, {12, 10, false}};
    for (const auto& c : cases) {
        St(t.Conn(0))->SetSubValByName("Encrypted Premaster Key", nullptr);
        St(t.Conn(0))->SetSubValByName("Master Key", nullptr);
        Bytes ek(c.total, 0xEE);
        ek[0] = static_cast<BYTE>(c.declared >> 8);
        ek[1] = static_cast<BYTE>(c.declared);
        DecodeHs(t, toServer, t.keyExchange, HandshakeBytes(16, ek));
        EXPECT_EQ(Has(t.Conn(0), "Encrypted Premaster Key"), c.taken) << c.declared;
        if (c.taken) {
            EXPECT_EQ(OctetsOf(t.Conn(0), "Encrypted Premaster Key"), Bytes(8, 0xEE));
        }
        // The key record with the same client random gives the master secret.
        EXPECT_EQ(OctetsOf(t.Conn(0), "Master Key"), Bytes(48, 9));
    }
    // Without a matching key record.
    SetBytes(keys->GetElement(0), "Client Random", Random(0x01));
    keys->SetSize(1);
    St(t.Conn(0))->SetSubValByName("Master Key", nullptr);
    trace.Reset();
    DecodeHs(t, toServer, t.keyExchange, HandshakeBytes(16, Bytes(4, 0)));
    EXPECT_FALSE(Has(t.Conn(0), "Master Key"));
    if (trace.IsAvailable()) {
        EXPECT_FALSE(trace.MessagesWith("WARNING: CTLSHandshakePDU::DecodeValSpecific(), key not found").empty());
    }
}

TEST(TLSConnections, FinishedAndKeyUpdateOfTLS13)
{
    CZuTraceTail trace;
    CTypes t;
    CPath toClient(t, "10.0.0.2", 443, "10.0.0.1", 50000);
    DecodeHs(t, toClient, t.serverHello, HandshakeBytes(2, ServerHelloBody(0x0303, Random(1), 0x1302, 772)));
    CZuDV* c = t.Conn(0);
    ZuSetMbrInt(c, "Server Write Sequence Number", 5);
    ZuSetMbrInt(c, "Server Treat App Data As Handshake", 1);
    DecodeHs(t, toClient, t.finished, HandshakeBytes(20, Bytes(48, 0)));
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Server Write Sequence Number")), -1);
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Server Treat App Data As Handshake")), 0);

    Bytes secret(48);
    for (size_t i = 0; i < 48; ++i)
        secret[i] = static_cast<BYTE>(i);
    SetBytes(c, "Server Traffic Secret", secret);
    ZuSetMbrInt(c, "Server Write Sequence Number", 9);
    DecodeHs(t, toClient, t.keyUpdate, HandshakeBytes(24, {1}));
    Bytes expect = secret;
    ASSERT_TRUE(ZuGetTLSRecordCipher()->UpdateTrafficSecret(9, expect.data(), 48));
    EXPECT_EQ(OctetsOf(c, "Server Traffic Secret"), expect);
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Server Write Sequence Number")), -1);
    // Without update_requested the sender moves to its next secret all the same.
    SetBytes(c, "Server Traffic Secret", secret);
    ZuSetMbrInt(c, "Server Write Sequence Number", 4);
    DecodeHs(t, toClient, t.keyUpdate, HandshakeBytes(24, {0}));
    EXPECT_EQ(OctetsOf(c, "Server Traffic Secret"), expect);
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Server Write Sequence Number")), -1);

    // A secret of the wrong length is left alone.
    SetBytes(c, "Server Traffic Secret", Bytes(20, 1));
    ZuSetMbrInt(c, "Server Write Sequence Number", 3);
    DecodeHs(t, toClient, t.keyUpdate, HandshakeBytes(24, {1}));
    EXPECT_EQ(OctetsOf(c, "Server Traffic Secret"), Bytes(20, 1));
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Server Write Sequence Number")), 3);
    if (trace.IsAvailable()) {
        EXPECT_FALSE(trace.MessagesWith("WARNING: invalid secr len 20").empty());
    }
}

TEST(TLSConnections, EAPConversationKeepsOneConnection)
{
    CTypes t;
    std::unique_ptr<CZuDV> src, dst;
    for (int id = 1; id <= 3; ++id) {
        auto req = NewDV(t.eapReq), resp = NewDV(t.eapResp);
        ZuSetMbrInt(req.get(), "Identifier", id);
        ZuSetMbrInt(resp.get(), "Identifier", id);
        CZuPDUNode reqNode(req.get()), respNode(resp.get());
        ASSERT_TRUE(GetSrcAndDst(&reqNode, src, dst));
        EXPECT_EQ(ZuIntOf(ZuMbr(src.get(), "Family")), 2);
        EXPECT_EQ(OctetsOf(src.get(), "IP Address"), Bytes(4, 0));
        BOOL out = 9;
        CZuDVStruct* a = TLS_LookUpConnection(t.ctx.get(), FALSE, &respNode, TRUE, TRUE, &out);
        EXPECT_EQ(out, 1) << "the peer's responses come from the client";
        CZuDVStruct* b = TLS_LookUpConnection(t.ctx.get(), FALSE, &reqNode, TRUE, FALSE, &out);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(t.ConnCount(), 1);
}

// The lower types are looked up by name once and kept: a type registered after the first
// look-up, and another registry made current, are still seen.
TEST(TLSConnections, LowerTypesFollowTheRegistry)
{
    CTypes t;
    CZuDTDStruct udp;
    CTypes::Add(udp, "Source Port", t.u16);
    CTypes::Add(udp, "Destination Port", t.u16);
    auto ip = NewDV(t.ipv4), datagram = NewDV(udp);
    SetBytes(ip.get(), "Source Address", CPath::Addr("10.0.0.1"));
    SetBytes(ip.get(), "Destination Address", CPath::Addr("10.0.0.2"));
    ZuSetMbrInt(datagram.get(), "Source Port", 5000);
    ZuSetMbrInt(datagram.get(), "Destination Port", 4433);
    CZuPDUNode root(ip.get());
    auto* node = new CZuPDUNode(datagram.get());
    root.InsertChild(node);
    std::unique_ptr<CZuDV> src, dst;
    EXPECT_FALSE(GetSrcAndDst(node, src, dst)) << "no UDP frame is registered yet";

    t.reg.RegisterType(
        CZuIdentified("Frame"), &udp, 0x30,
        t.reg.AddPCO("test", CZuIdentified("UDP"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {}));
    ASSERT_TRUE(GetSrcAndDst(node, src, dst));
    EXPECT_EQ(ZuIntOf(ZuMbr(src.get(), "Port")), 5000);
    EXPECT_EQ(ZuIntOf(ZuMbr(dst.get(), "Family")), 2);
    EXPECT_EQ(OctetsOf(dst.get(), "IP Address"), CPath::Addr("10.0.0.2"));

    {
        CZuDataTypeRegistry other;
        ZuSetCurrentRegistry(&other);
        EXPECT_FALSE(GetSrcAndDst(node, src, dst)) << "the current registry knows no lower type";
        ZuSetCurrentRegistry(&t.reg);
    }
    EXPECT_TRUE(GetSrcAndDst(node, src, dst));
}

// The addresses read from IPv4 and TCP frames and the socket addresses of a data indication name
// the same connections: a connection made through either is found through the other, in the
// right direction, and a port or an address of one side changed finds none.
TEST(TLSConnections, FramesAndDataIndicationsFindTheSameConnections)
{
    CTypes t;
    CZuDTDStruct indication;
    CTypes::Add(indication, "Local Address", *ZuGetSocketAddressType());
    CTypes::Add(indication, "Remote Address", *ZuGetSocketAddressType());
    t.reg.RegisterType(CZuIdentified("Data Indication"), &indication, 0x30,
                       t.reg.AddPCO("test", CZuIdentified("TCP/IP Control"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {},
                                    nullptr, {}, {}));
    struct CIndication
    {
        std::unique_ptr<CZuDV> v, rec;
        CZuPDUNode root;
        CZuPDUNode* recNode;
        CIndication(CTypes& t, const CZuDTD& type, const char* local, int localPort, const char* remote, int remotePort)
            : v(NewDV(type)), rec(NewDV(t.handshake)), root(v.get())
        {
            for (auto [name, addr, port] :
                 {std::tuple{"Local Address", local, localPort}, std::tuple{"Remote Address", remote, remotePort}}) {
                CZuDV* a = St(v.get())->CreateSubValByName(name, 0);
                ZuSetMbrInt(a, "Family", 2);
                SetBytes(a, "IP Address", CPath::Addr(addr));
                ZuSetMbrInt(a, "Port", port);
            }
            recNode = new CZuPDUNode(rec.get());
            root.InsertChild(recNode);
        }
    };
    const struct
    {
        const char* client;
        int clientPort;
        const char* server;
        int serverPort;
        bool byFrames; // made through the frames, else through a data indication
    } rows[] = {{"10.0.0.1", 50000, "10.0.0.2", 443, true},
                {"10.0.0.1", 50000, "10.0.0.3", 443, false},
                {"10.0.0.1", 50001, "10.0.0.2", 443, false},
                {"192.168.7.9", 443, "10.0.0.1", 50000, true}};
    std::vector<CZuDVStruct*> made;
    BOOL out = 9;
    for (const auto& r : rows) {
        CPath frames(t, r.client, r.clientPort, r.server, r.serverPort);
        CIndication ind(t, indication, r.client, r.clientPort, r.server, r.serverPort);
        made.push_back(
            TLS_LookUpConnection(t.ctx.get(), FALSE, r.byFrames ? frames.recNode : ind.recNode, TRUE, TRUE, &out));
        ASSERT_NE(made.back(), nullptr);
    }
    ASSERT_EQ(t.ConnCount(), 4);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(i);
        CPath toServer(t, r.client, r.clientPort, r.server, r.serverPort);
        CPath toClient(t, r.server, r.serverPort, r.client, r.clientPort);
        CIndication fromClient(t, indication, r.client, r.clientPort, r.server, r.serverPort);
        CIndication fromServer(t, indication, r.server, r.serverPort, r.client, r.clientPort);
        for (auto [node, client] : {std::pair{toServer.recNode, 1}, std::pair{toClient.recNode, 0},
                                    std::pair{fromClient.recNode, 1}, std::pair{fromServer.recNode, 0}}) {
            out = 9;
            EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, node, FALSE, FALSE, &out), made[i]);
            EXPECT_EQ(out, client);
        }
        CPath otherPort(t, r.client, r.clientPort + 7, r.server, r.serverPort);
        CPath otherServer(t, r.client, r.clientPort, "10.9.9.9", r.serverPort);
        CIndication otherLocal(t, indication, "10.9.9.9", r.clientPort, r.server, r.serverPort);
        for (CZuPDUNode* node : {otherPort.recNode, otherServer.recNode, otherLocal.recNode})
            EXPECT_EQ(TLS_LookUpConnection(t.ctx.get(), FALSE, node, FALSE, FALSE, &out), nullptr);
    }
    EXPECT_EQ(t.ConnCount(), 4);
}

TEST(TLSConnections, EncocoCallbackCopiesTheConnection)
{
    CTypes t;
    CPath toServer(t, "10.0.0.1", 50000, "10.0.0.2", 443);
    DecodeHs(t, toServer, t.clientHello, HandshakeBytes(1, Random(0xC1)));
    auto target = NewDV(t.group);
    TLS_SetEncocoConnection(t.ctx.get(), toServer.recNode, target.get());
    EXPECT_EQ(ZuIntOf(ZuMbr(target.get(), "Client")), 1);
    auto* conns = dynamic_cast<CZuDVArray*>(St(target.get())->GetSubValByName("Connections"));
    ASSERT_NE(conns, nullptr);
    EXPECT_EQ(OctetsOf(conns->GetElement(0), "Client Random"), Random(0xC1));
    CPath stranger(t, "10.9.9.9", 1, "10.0.0.2", 443);
    TLS_SetEncocoConnection(t.ctx.get(), stranger.recNode, target.get());
    EXPECT_EQ(ZuIntOf(ZuMbr(target.get(), "Client")), 0);
}

namespace {

// A value and its copy alike in class, flags, sender flags, positions, cache, contents and members.
void ExpectSameCopy(const CZuDV* a, const CZuDV* b, const std::string& where)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << where;
    if (a == nullptr) return;
    ASSERT_EQ(typeid(*a), typeid(*b)) << where;
    EXPECT_EQ(a->GetDTD(), b->GetDTD()) << where;
    EXPECT_EQ(a->GetFlags(), b->GetFlags()) << where;
    EXPECT_EQ(a->GetSenderFlags(), b->GetSenderFlags()) << where;
    EXPECT_EQ(a->GetEncCount(), b->GetEncCount()) << where;
    int32_t af = 0, al = 0, bf = 0, bl = 0;
    EXPECT_EQ(a->GetPackedEncPos(af, al), b->GetPackedEncPos(bf, bl)) << where;
    EXPECT_EQ(af, bf) << where;
    EXPECT_EQ(al, bl) << where;
    EXPECT_EQ(a->GetEncPos().valuePos.first, b->GetEncPos().valuePos.first) << where;
    EXPECT_EQ(a->GetEncPos().valuePos.last, b->GetEncPos().valuePos.last) << where;
    ASSERT_EQ(a->GetEncCache() == nullptr, b->GetEncCache() == nullptr) << where;
    if (const auto* o = ZuAsOctetStrDV(a)) {
        EXPECT_TRUE(o->IsEqual(*ZuAsOctetStrDV(b))) << where;
    } else if (const auto* i = ZuAsIntegerDV(a)) {
        if (!i->IsUndefined()) {
            EXPECT_EQ(i->GetVal(), ZuAsIntegerDV(b)->GetVal()) << where;
        }
    } else if (const auto* c = ZuAsBooleanDV(a)) {
        if (!c->IsUndefined()) {
            EXPECT_EQ(c->GetVal(), ZuAsBooleanDV(b)->GetVal()) << where;
        }
    } else if (const auto* x = ZuAsArrayDV(a)) {
        const auto* y = ZuAsArrayDV(b);
        ASSERT_EQ(x->GetSize(), y->GetSize()) << where;
        for (int32_t k = 0; k < x->GetSize(); ++k)
            ExpectSameCopy(x->GetElement(k), y->GetElement(k), where + "[" + std::to_string(k) + "]");
    } else if (const auto* st = ZuAsStructuredDV(a)) {
        const auto* tt = ZuAsStructuredDV(b);
        ASSERT_EQ(st->GetMbrPlaceCount(), tt->GetMbrPlaceCount()) << where;
        for (int32_t k = 0; k < st->GetMbrPlaceCount(); ++k)
            ExpectSameCopy(st->GetMbrPlace(k), tt->GetMbrPlace(k), where + "." + std::to_string(k));
    }
}

} // namespace

// The connection copy into a split context equals the general exact copy on seeded random
// records of numbers (defined or not), flags, octets and IP addresses of every size, and
// addresses nested in structures, each member present or absent, with positions and sender flags.
TEST(TLSConnections, ConnectionCopyEqualsTheGeneralCopyOnRandomRecords)
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger s64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean flag;
    CZuDTDOctetStr octets;
    CZuDTD* ip = CConsistentIPv46Address::GetShared();
    CZuDTDStruct address, conn, group;
    CZuDTDArray conns{&conn};
    address.AddMbr(CZuIdentified("Family"), &u16, TRUE, nullptr);
    address.AddMbr(CZuIdentified("IP Address"), ip, TRUE, nullptr);
    address.AddMbr(CZuIdentified("Port"), &u16, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Client Address"), &address, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Server Address"), &address, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Version"), &u16, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Client Random"), &octets, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Master Key"), &octets, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Sequence Number"), &s64, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Encrypt Then MAC"), &flag, TRUE, nullptr);
    conn.AddMbr(CZuIdentified("Peer IP"), ip, TRUE, nullptr);
    group.AddMbr(CZuIdentified("Connections"), &conns, TRUE, nullptr);

    uint64_t x = 0x9E3779B97F4A7C15ull;
    const auto next = [&x](int n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<int>(x % static_cast<uint64_t>(n));
    };
    // Leaves: an integer or flag set (or left undefined), octets of a random size; every value
    // now and then with a position and sender flags.
    std::function<void(CZuDV*)> fill = [&](CZuDV* v) {
        if (auto* st = ZuAsStructuredDV(v); st && !ZuAsOctetStrDV(v)) {
            for (int32_t k = 0; k < st->GetMbrPlaceCount(); ++k)
                if (next(4) != 0) fill(st->GetOrCreateSubVal(k, 0));
        } else if (auto* i = ZuAsIntegerDV(v)) {
            if (next(5) != 0) i->SetVal(next(3) == 0 ? -1 - next(1000) : next(70000));
        } else if (auto* b = ZuAsBooleanDV(v)) {
            if (next(4) != 0) b->SetVal(next(2));
        } else if (auto* o = ZuAsOctetStrDV(v)) {
            const int sizes[] = {0, 4, 16, 5, 32, 48};
            const int n = sizes[next(6)];
            o->SetSize(n);
            for (int k = 0; k < n; ++k)
                o->GetData()[k] = static_cast<BYTE>(next(256));
        }
        if (next(3) == 0) v->SetEncPos(CZuDV::EncPos(next(64), 64 + next(64)));
        if (next(4) == 0) v->SetOptFlags(static_cast<DWORD>(next(256)) << 4);
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        auto source = NewDV(conn);
        fill(source.get());
        std::unique_ptr<CZuDV> targets[2];
        for (int k = 0; k < 2; ++k) {
            targets[k] = NewDV(group);
            auto* list = ZuAsArrayDV(St(targets[k].get())->GetOrCreateSubVal(0, 0));
            CZuChangeGuard guard(list, TRUE);
            list->SetSize(1);
            if (k == 0)
                list->GetElement(0)->CopyFrom(source.get(), ZU_COPY_EXACT);
            else
                ZuCopyConnectionRecord(list->GetElement(0), source.get());
        }
        ExpectSameCopy(targets[0].get(), targets[1].get(), "target");
        if (testing::Test::HasFailure()) break;
    }
}

// ---- record encoding

struct CEncodeFixture
{
    CTypes t;
    CPath toServer{t, "10.0.0.1", 50000, "10.0.0.2", 443};

    Bytes EncodeApp(const Bytes& clear, int version, int encapsulated = -1)
    {
        auto rec = NewDV(t.appData);
        ZuSetMbrInt(rec.get(), "Content Type", 23);
        ZuSetMbrInt(rec.get(), "Version", version);
        SetBytes(rec.get(), "Data (ciphered)", {});
        SetBytes(rec.get(), "Data (clear)", clear);
        if (encapsulated >= 0) ZuSetMbrInt(rec.get(), "Content type (encapsulated)", encapsulated);
        CZuCurrentEncocoScope scope(t.ctx.get(), 0);
        CZuCurrentPDUNodeScope node(toServer.tcpNode);
        const CZuBitString out = Encode(rec.get());
        return Bytes(out.GetData(), out.GetData() + out.GetLengthInBytes());
    }
};

TEST(TLSRecordEncoding, TLS13InnerRecordAndNumbersThatMoveOn)
{
    CEncodeFixture f;
    DecodeHs(f.t, f.toServer, f.t.clientHello, HandshakeBytes(1, Random(0xC1)));
    CZuDV* c = f.t.Conn(0);
    ZuSetMbrInt(c, "Version", 772);
    ZuSetMbrInt(c, "Cipher Suite", 0x1301);
    const Bytes secret = Hex("a11af9f05531f856ad47116b45a950328204b4f44bfb6b3a4b4f1f3fcb631643");
    SetBytes(c, "Client Traffic Secret", secret);
    ZuSetMbrInt(c, "Client Write Sequence Number", -1);
    const Bytes clear(10, 0x41);
    const Bytes r0 = f.EncodeApp(clear, 0x0303, 22);
    // 5-octet header, 11 octets of protected plaintext, 16 of tag: the length states 27.
    ASSERT_EQ(r0.size(), 5u + 27u);
    EXPECT_EQ(ToHex(Bytes(r0.begin(), r0.begin() + 5)), "170303001b");
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Client Write Sequence Number")), 0);
    const Bytes r1 = f.EncodeApp(clear, 0x0303, 22);
    EXPECT_NE(r0, r1) << "a second record has its own nonce";
    EXPECT_EQ(ZuIntOf(ZuMbr(c, "Client Write Sequence Number")), 1);

    CGcryptSSLCipher& ciph = *ZuGetTLSRecordCipher();
    CTLS13CipherState st;
    ciph.SetCipherSuite(st, *CGcryptSSLCipher::FindSuite(0x1301));
    st.SetSecret(secret.data(), secret.size());
    ASSERT_TRUE(ciph.DeriveTrafficKeys(st, TRUE));
    for (uint64_t seq : {0u, 1u}) {
        const Bytes& r = seq ? r1 : r0;
        Bytes data(r.begin() + 5, r.end() - 16);
        BOOL failed = 0;
        ASSERT_TRUE(ciph.DecryptAEAD(st, st.iv, seq, r.data(), 5, data.data(), data.size(), &*(r.end() - 16), &failed));
        Bytes inner = clear;
        inner.push_back(22);
        EXPECT_EQ(data, inner);
    }
}

TEST(TLSRecordEncoding, LegacyRecordsAdvanceAndKeepTheirHistory)
{
    for (int suite : {0xC02F, 0x0005, 0x002F}) {
        CEncodeFixture f;
        DecodeHs(f.t, f.toServer, f.t.clientHello, HandshakeBytes(1, Random(0xC1)));
        CZuDV* c = f.t.Conn(0);
        SetBytes(c, "Server Random", Random(0x5E));
        SetBytes(c, "Master Key", Bytes(48, 0x4D));
        ZuSetMbrInt(c, "Cipher Suite", suite);
        ZuSetMbrInt(c, "Client Write Sequence Number", -1);
        const int version = suite == 0xC02F ? 0x0303 : 0x0301;
        const Bytes p0(30, 0x61), p1(45, 0x62);
        const Bytes r0 = f.EncodeApp(p0, version), r1 = f.EncodeApp(p1, version);
        EXPECT_EQ(ZuIntOf(ZuMbr(c, "Client Write Sequence Number")), 1);

        CGcryptSSLCipher& ciph = *ZuGetTLSRecordCipher();
        Bytes history;
        for (int i = 0; i < 2; ++i) {
            const Bytes& r = i ? r1 : r0;
            CTLSKeyMaterial keys;
            keys.pSuite = CGcryptSSLCipher::FindSuite(static_cast<uint32_t>(suite));
            keys.masterKey = ctest::Bits(Bytes(48, 0x4D));
            keys.clientRandom = ctest::Bits(Random(0xC1));
            keys.serverRandom = ctest::Bits(Random(0x5E));
            const bool aead = suite == 0xC02F;
            const size_t ivLen = aead ? 8 : 0;
            const Bytes iv(r.begin() + 5, r.begin() + 5 + static_cast<ptrdiff_t>(ivLen));
            const Bytes data(r.begin() + 5 + static_cast<ptrdiff_t>(ivLen), r.end());
            Bytes aad = ctest::Concat(Hex(i ? "0000000000000001" : "0000000000000000"),
                                      {23, static_cast<BYTE>(version >> 8), static_cast<BYTE>(version)});
            if (aead) aad = ctest::Concat(aad, {0, static_cast<BYTE>(data.size() - 16)});
            if (aead) {
                EXPECT_EQ(iv, Hex(i ? "0000000000000001" : "0000000000000000")) << "the nonce is the number";
            }
            Bytes plain(data.size());
            size_t n = 0;
            BOOL failed = 0;
            ASSERT_TRUE(ciph.DecryptTLSDataChecked(keys, 1, version - 0x0301, data.data(), data.size(), aad.data(),
                                                   aad.size(), iv.data(), iv.size(), history.data(), history.size(),
                                                   plain.data(), &n, nullptr, nullptr, nullptr, nullptr, &failed))
                << std::hex << suite;
            EXPECT_FALSE(failed) << std::hex << suite << " record " << i;
            plain.resize(n);
            EXPECT_EQ(plain, i ? p1 : p0);
            if (!aead) history = ctest::Concat(history, data);
        }
        auto* hist = dynamic_cast<CZuDVArray*>(St(c)->GetSubValByName("Client Write History"));
        EXPECT_EQ(hist ? hist->GetSize() : 0, suite == 0xC02F ? 0 : 2) << std::hex << suite;
    }
}

TEST(TLSRecordEncoding, WithoutContextAHandshakeRecordGoesOutClear)
{
    CTypes t;
    auto rec = NewDV(t.handshake);
    ZuSetMbrInt(rec.get(), "Content Type", 22);
    ZuSetMbrInt(rec.get(), "Version", 0x0303);
    SetBytes(rec.get(), "Data (ciphered)", {});
    SetBytes(rec.get(), "Data (clear)", {1, 0, 0, 0});
    const CZuBitString out = Encode(rec.get());
    EXPECT_EQ(ToHex(Bytes(out.GetData(), out.GetData() + out.GetLengthInBytes())), "160303000401000000");
    EXPECT_EQ(OctetsOf(rec.get(), "Data (ciphered)"), Bytes({1, 0, 0, 0}));
}

TEST(TLSLengthCallbacks, RecordsAndHandshakeMessages)
{
    int32_t pos = 0;
    EXPECT_EQ(TLS_MeasureRecord(nullptr, ctest::Bits(Hex("17030300")), pos), 0);
    Bytes rec = Hex("170303000a");
    rec.resize(15, 0xAB);
    EXPECT_EQ(TLS_MeasureRecord(nullptr, ctest::Bits(rec), pos), 0 + 2);
    EXPECT_EQ(pos, 15 * 8);
    pos = 0;
    rec.pop_back();
    EXPECT_EQ(TLS_MeasureRecord(nullptr, ctest::Bits(rec), pos), 0);
    EXPECT_EQ(pos, 0);
    Bytes hs = Hex("0b000003aabbcc");
    EXPECT_EQ(TLS_MeasureHandshakeMsg(nullptr, ctest::Bits(hs), pos), 2);
    EXPECT_EQ(pos, 7 * 8);
    EXPECT_EQ(TLS_MeasureHandshakeMsg(nullptr, ctest::Bits(Hex("0b0000")), pos = 0), 0);
}

TEST(TLSConsistentOctetStr, SizeFirstOrTheRest)
{
    CTLSConsistentOctetStr takeRest(TRUE), plain(FALSE);
    auto v = NewDV(takeRest);
    const CZuBitString in = ctest::Bits(Hex("0000000301020304"));
    int32_t pos = 0;
    takeRest.DecodeValSpecific(v.get(), in, pos, 0x2);
    EXPECT_EQ(Octets(*dynamic_cast<CZuBitString*>(v.get())), std::vector<int>({1, 2, 3}));
    pos = 8;
    takeRest.DecodeValSpecific(v.get(), in, pos, 0);
    EXPECT_EQ(Octets(*dynamic_cast<CZuBitString*>(v.get())).size(), 7u);
    pos = 0;
    const CZuBitString big = ctest::Bits(Hex("0000ffff01"));
    EXPECT_ANY_THROW(takeRest.DecodeValSpecific(v.get(), big, pos, 0x2));
    EXPECT_EQ(CTLSConsistentOctetStr::GetShared(), CTLSConsistentOctetStr::GetShared());
    EXPECT_FALSE(CTLSConsistentOctetStr::GetShared()->m_bTakeRest);
}

} // namespace

namespace {

// Records protected by the encoder open with the record decoder of the field-type library, in
// the receiver's own context: both sides number the records alike.
TEST(TLSRecordEncoding, EncodedRecordsDecodeOnTheOtherSide)
{
    struct
    {
        int suite, version;
        bool tls13;
        int compression;
    } const cases[] = {{0xC02F, 0x0303, false, 0}, {0x009D, 0x0303, false, 0}, {0xC09C, 0x0303, false, 0},
                       {0x002F, 0x0303, false, 0}, {0x1301, 0x0303, true, 0},  {0x1303, 0x0303, true, 0},
                       {0xC02F, 0x0303, false, 1}, {0x0005, 0x0303, false, 0}, {0x002F, 0x0301, false, 0}};
    // RC4 (0x0005) and TLS 1.0 CBC carry their cipher state from record to record: the decoder
    // replays the direction's history.
    for (const auto& k : cases) {
        CEncodeFixture f;
        DecodeHs(f.t, f.toServer, f.t.clientHello, HandshakeBytes(1, Random(0xC1)));
        CZuDV* c = f.t.Conn(0);
        ZuSetMbrOctets(c, "Server Random", Random(0x5E).data(), 32);
        ZuSetMbrOctets(c, "Master Key", Bytes(48, 0x4D).data(), 48);
        ZuSetMbrInt(c, "Cipher Suite", k.suite);
        if (k.compression) ZuSetMbrInt(c, "Compression Method", k.compression);
        if (k.tls13) {
            ZuSetMbrInt(c, "Version", 772);
            ZuSetMbrOctets(c, "Client Traffic Secret", Bytes(32, 0x21).data(), 32);
        }
        ZuSetMbrInt(c, "Client Write Sequence Number", -1);
        // The receiver: its own context with the same connection.
        auto peer = NewDV(f.t.group);
        auto* conns = dynamic_cast<CZuDVArray*>(Sub(peer.get(), "Connections"));
        conns->SetSize(1);
        conns->GetElement(0)->CopyFrom(c, ZU_COPY_EXACT);

        for (int i = 0; i < 3; ++i) {
            const Bytes clear(20 + 7 * i, static_cast<BYTE>(0x30 + i));
            const Bytes wire = f.EncodeApp(clear, k.version, k.tls13 ? 23 : -1);
            auto rec = NewDV(f.t.appData);
            CZuCurrentEncocoScope scope(peer.get(), 0);
            CZuCurrentPDUNodeScope node(f.toServer.tcpNode);
            EXPECT_TRUE(Decode(rec.get(), ctest::Bits(wire)).empty()) << std::hex << k.suite << " record " << i;
            EXPECT_EQ(OctetsOf(rec.get(), "Data (clear)"), clear) << std::hex << k.suite << " record " << i;
        }
        EXPECT_EQ(ZuIntOf(ZuMbr(c, "Client Write Sequence Number")), 2);
        EXPECT_EQ(ZuIntOf(ZuMbr(conns->GetElement(0), "Client Write Sequence Number")), 2);
    }
}

} // namespace

namespace {

// A CBC or stream record whose MAC does not match still shows its clear text, and the record
// carries the error.
TEST(TLSRecordEncoding, AWrongMACKeepsTheClearTextAndReportsIt)
{
    for (int suite : {0x0005, 0x002F}) {
        CEncodeFixture f;
        DecodeHs(f.t, f.toServer, f.t.clientHello, HandshakeBytes(1, Random(0xC1)));
        CZuDV* c = f.t.Conn(0);
        ZuSetMbrOctets(c, "Server Random", Random(0x5E).data(), 32);
        ZuSetMbrOctets(c, "Master Key", Bytes(48, 0x4D).data(), 48);
        ZuSetMbrInt(c, "Cipher Suite", suite);
        ZuSetMbrInt(c, "Client Write Sequence Number", -1);
        auto peer = NewDV(f.t.group);
        auto* conns = dynamic_cast<CZuDVArray*>(Sub(peer.get(), "Connections"));
        conns->SetSize(1);
        conns->GetElement(0)->CopyFrom(c, ZU_COPY_EXACT);

        const Bytes clear(24, 0x61);
        Bytes wire = f.EncodeApp(clear, 0x0303);
        // The MAC sits at the end of a stream record; in a CBC record of TLS 1.2 the explicit IV
        // comes first, so changing the IV's first octet changes only the first clear block.
        if (suite == 0x0005)
            wire.back() ^= 0x01;
        else
            wire[5] ^= 0x01;
        auto rec = NewDV(f.t.appData);
        CZuCurrentEncocoScope scope(peer.get(), 0);
        CZuCurrentPDUNodeScope node(f.toServer.tcpNode);
        CZuExceptions errors;
        EXPECT_EQ(Decode(rec.get(), ctest::Bits(wire), 0, &errors), std::vector<int32_t>{62023}) << std::hex << suite;
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed, incorrect MAC"));
        Bytes expected = clear;
        if (suite == 0x002F) expected[0] ^= 0x01;
        EXPECT_EQ(OctetsOf(rec.get(), "Data (clear)"), expected) << std::hex << suite;
    }
}

} // namespace
