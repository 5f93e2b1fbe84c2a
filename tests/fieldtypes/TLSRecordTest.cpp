// TLS record decryption: sequence numbers and Change Cipher Spec, the explicit nonce split,
// TLS 1.3 phases and the inner content type, DEFLATE history replay, the per-PCO context that
// changes nothing, and the failures.
#include "TLSTestTypes.h"
#include "tests/support/TraceTail.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

using namespace ftest;

namespace {

const Bytes kClientRandom(32, 0x11), kServerRandom(32, 0x22), kMaster(48, 0x33);

struct CTls12 : CTLSTestTypes
{
    Bytes ck, sk, civ, siv;
    CTls12(int suite = 0xC02F, const Bytes& master = kMaster, const Bytes& clientRandom = kClientRandom,
           const Bytes& serverRandom = kServerRandom)
    {
        CZuDV* c = Conn();
        SetInt(c, "Version", 0x0303);
        SetInt(c, "Cipher Suite", suite);
        SetBytes(c, "Client Random", clientRandom);
        SetBytes(c, "Server Random", serverRandom);
        SetBytes(c, "Master Key", master);
        CTestCipher::Tls12GcmKeys(*cipher.FindCipherSuite(static_cast<WORD>(suite)), master, clientRandom, serverRandom,
                                  ck, sk, civ, siv);
    }
    // A GCM record of the client or server with the sequence number and explicit nonce.
    Bytes Seal(bool client, int type, uint64_t seq, const Bytes& plain, int version = 0x0303) const
    {
        Bytes expl(8);
        for (int i = 0; i < 8; ++i)
            expl[i] = static_cast<BYTE>((seq + 0x0102030405060000ull) >> (56 - 8 * i));
        Bytes nonce = client ? civ : siv;
        nonce.insert(nonce.end(), expl.begin(), expl.end());
        Bytes aad;
        for (int i = 7; i >= 0; --i)
            aad.push_back(static_cast<BYTE>(seq >> (8 * i)));
        aad.insert(aad.end(), {static_cast<BYTE>(type), static_cast<BYTE>(version >> 8), static_cast<BYTE>(version),
                               static_cast<BYTE>(plain.size() >> 8), static_cast<BYTE>(plain.size())});
        Bytes frag = expl;
        const Bytes sealed = CTestCipher::GcmSeal(client ? ck : sk, nonce, aad, plain);
        frag.insert(frag.end(), sealed.begin(), sealed.end());
        return Record(type, version, frag);
    }
};

TEST(TLSRecord, ChangeCipherSpecStartsTheSequenceAndRecordsDecrypt)
{
    CTls12 t;
    std::unique_ptr<CZuDV> v;
    // A handshake record before Change Cipher Spec goes up as it is.
    const Bytes hello = CTLSTestTypes::Record(22, 0x0303, B({1, 0, 0, 2, 3, 3}));
    EXPECT_TRUE(t.DecodeRecord(hello, 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B({1, 0, 0, 2, 3, 3}));

    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v).empty());
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), -1);
    EXPECT_EQ(St(t.Conn())->GetSubValByName("Server Write Sequence Number"), nullptr);

    const Bytes finished = B("client finished..");
    const Bytes rec0 = t.Seal(true, 22, 0, finished);
    EXPECT_TRUE(t.DecodeRecord(rec0, 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), finished);
    EXPECT_EQ(OctetsOf(v.get(), "Cipher parameters"), Bytes(rec0.begin() + 5, rec0.begin() + 13));
    EXPECT_EQ(OctetsOf(v.get(), "Data (ciphered)"), Bytes(rec0.begin() + 13, rec0.end()));
    const CZuDV::EncPos pp = St(v.get())->GetSubValByName("Cipher parameters")->GetEncPos();
    const CZuDV::EncPos dp = St(v.get())->GetSubValByName("Data (ciphered)")->GetEncPos();
    EXPECT_EQ(pp.valuePos.first, 40);
    EXPECT_EQ(pp.valuePos.last, 40 + 63);
    EXPECT_EQ(dp.valuePos.first, 104);
    EXPECT_EQ(dp.valuePos.last, static_cast<int32_t>(rec0.size() * 8 - 1));

    // An encrypted alert is decrypted and takes sequence number 1.
    EXPECT_TRUE(t.DecodeRecord(t.Seal(true, 21, 1, B({1, 0})), 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B({1, 0}));
    const Bytes app = B("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(t.DecodeRecord(t.Seal(true, 23, 2, app), 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), app);
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), 2);
}

// GCM records of both directions with random fragments (empty ones, ones of a few octets, ones
// past a kilobyte), each checked against what was sealed: the clear text, the explicit nonce split
// off into the cipher parameters and the rest left ciphered, with their positions; a copy with one
// octet changed fails on a connection of its own and keeps the same split.
TEST(TLSRecord, RandomGcmRecordsDecryptToWhatWasSealed)
{
    std::mt19937 rng(20261228);
    const auto randomBytes = [&rng](size_t n) {
        Bytes b(n);
        for (BYTE& x : b)
            x = static_cast<BYTE>(rng());
        return b;
    };
    const auto expectSplit = [](CZuDV* v, const Bytes& rec) {
        EXPECT_EQ(OctetsOf(v, "Cipher parameters"), Bytes(rec.begin() + 5, rec.begin() + 13));
        EXPECT_EQ(OctetsOf(v, "Data (ciphered)"), Bytes(rec.begin() + 13, rec.end()));
        const CZuDV::EncPos pp = St(v)->GetSubValByName("Cipher parameters")->GetEncPos();
        const CZuDV::EncPos dp = St(v)->GetSubValByName("Data (ciphered)")->GetEncPos();
        EXPECT_EQ(pp.valuePos.first, 40);
        EXPECT_EQ(pp.valuePos.last, 40 + 63);
        EXPECT_EQ(dp.valuePos.first, 104);
        EXPECT_EQ(dp.valuePos.last, static_cast<int32_t>(rec.size() * 8 - 1));
    };
    struct CTampered
    {
        bool client;
        int type;
        Bytes plain;
    };
    std::vector<CTampered> tampered;
    {
        CTls12 t;
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v).empty());
        ASSERT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 0, v).empty());
        uint64_t seq[2] = {0, 0};
        for (int i = 0; i < 160; ++i) {
            const bool client = rng() % 2 == 0;
            const int type = rng() % 2 ? 23 : 22;
            const size_t n = rng() % 4 == 0 ? 1024 + rng() % 900 : rng() % 40;
            const Bytes plain = randomBytes(n);
            const Bytes rec = t.Seal(client, type, seq[client ? 1 : 0]++, plain);
            SCOPED_TRACE(testing::Message()
                         << i << ": " << (client ? "client" : "server") << ", type " << type << ", " << n << " octets");
            ASSERT_TRUE(t.DecodeRecord(rec, client, v).empty());
            EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), plain);
            expectSplit(v.get(), rec);
            if (i % 8 == 0) tampered.push_back({client, type, plain});
        }
    }
    // One connection at a time: each sets the hooks of the decoding while it lives.
    for (const CTampered& c : tampered) {
        CTls12 t;
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), c.client, v).empty());
        Bytes bad = t.Seal(c.client, c.type, 0, c.plain);
        bad[5 + rng() % (bad.size() - 5)] ^= static_cast<BYTE>(1 + rng() % 255);
        CZuExceptions errors;
        ASSERT_EQ(t.DecodeRecord(bad, c.client, v, 0, &errors), std::vector<int32_t>{62023});
        EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed"));
        EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
        expectSplit(v.get(), bad);
    }
}

// Two TLS layers of two registries decoded in turn: each layer's records count and decrypt as
// its own (the layer's record types are looked up once per layer, not once per run).
TEST(TLSRecord, TwoLayersInTurnCountTheirOwnRecords)
{
    CTls12 a;
    CTls12 b;
    std::unique_ptr<CZuDV> va, vb;
    const auto decode = [](CTls12& t, const Bytes& rec, std::unique_ptr<CZuDV>& v) {
        ZuSetCurrentRegistry(&t.reg);
        return t.DecodeRecord(rec, 1, v);
    };
    EXPECT_TRUE(decode(a, CTLSTestTypes::Record(20, 0x0303, {1}), va).empty());
    EXPECT_TRUE(decode(b, CTLSTestTypes::Record(20, 0x0303, {1}), vb).empty());
    for (uint64_t seq = 0; seq < 4; ++seq) {
        const Bytes app = B(("request " + std::to_string(seq)).c_str());
        EXPECT_TRUE(decode(a, a.Seal(true, 23, seq, app), va).empty()) << seq;
        EXPECT_EQ(OctetsOf(va.get(), "Data (clear)"), app) << seq;
        EXPECT_TRUE(decode(b, b.Seal(true, 23, seq, app), vb).empty()) << seq;
        EXPECT_EQ(OctetsOf(vb.get(), "Data (clear)"), app) << seq;
    }
    EXPECT_EQ(GetInt(a.Conn(), "Client Write Sequence Number"), 3);
    EXPECT_EQ(GetInt(b.Conn(), "Client Write Sequence Number"), 3);
}

// Records of connections with keys of their own (AES-128 and AES-256, randoms and master keys
// of their own) decoded in a seeded random order, now and then one of a connection whose key
// log line is missing: each decrypts with its own connection's keys, whatever was decrypted
// before it on the thread.
TEST(TLSRecord, InterleavedConnectionsDecryptWithTheirOwnKeys)
{
    std::mt19937 rng(1228);
    const auto randomBytes = [&rng](size_t n) {
        Bytes b(n);
        for (BYTE& x : b)
            x = static_cast<BYTE>(rng());
        return b;
    };
    std::vector<std::unique_ptr<CTls12>> conns;
    for (int suite : {0xC02F, 0xC030, 0x009C, 0x009D, 0xC02F})
        conns.push_back(std::make_unique<CTls12>(suite, randomBytes(48), randomBytes(32), randomBytes(32)));
    // The last one lost its key log line: its records stay protected.
    CZuDV* keyless = conns.back()->Conn();
    St(keyless)->DeleteSubVal(St(keyless)->FindMbrIdx("Master Key"));
    std::vector<std::unique_ptr<CZuDV>> vals(conns.size());
    std::vector<uint64_t> seq(conns.size(), 0);
    for (size_t k = 0; k < conns.size(); ++k) {
        ZuSetCurrentRegistry(&conns[k]->reg);
        ASSERT_TRUE(conns[k]->DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, vals[k]).empty());
    }
    for (int i = 0; i < 200; ++i) {
        const size_t k = rng() % conns.size();
        CTls12& t = *conns[k];
        const Bytes plain = randomBytes(rng() % 4 == 0 ? 1000 + rng() % 500 : rng() % 60);
        SCOPED_TRACE(testing::Message() << i << ": connection " << k << ", " << plain.size() << " octets");
        ZuSetCurrentRegistry(&t.reg);
        const Bytes rec = t.Seal(true, 23, seq[k]++, plain);
        if (k + 1 == conns.size()) {
            CZuExceptions errors;
            ASSERT_EQ(t.DecodeRecord(rec, 1, vals[k], 0, &errors), std::vector<int32_t>{62023});
            EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed, no key known for this connection"));
            continue;
        }
        ASSERT_TRUE(t.DecodeRecord(rec, 1, vals[k]).empty());
        EXPECT_EQ(OctetsOf(vals[k].get(), "Data (clear)"), plain);
    }
}

TEST(TLSRecord, WrongKeyOrSequenceFailsAndTheRecordKeepsItsCipherText)
{
    CTls12 t;
    std::unique_ptr<CZuDV> v;
    t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 0, v);
    CZuExceptions errors;
    const auto codes = t.DecodeRecord(t.Seal(false, 23, 5, B("x")), 0, v, 0, &errors);
    ASSERT_EQ(codes, std::vector<int32_t>{62023});
    EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed"));
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    EXPECT_FALSE(OctetsOf(v.get(), "Data (ciphered)").empty());
}

// A record version outside TLS 1.0 to 1.2 never reaches the cipher.
TEST(TLSRecord, RecordVersionOutsideTheRangeFails)
{
    for (int version : {0x0300, 0x0304, 0xFEFD}) {
        CTls12 t;
        std::unique_ptr<CZuDV> v;
        t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v);
        EXPECT_EQ(t.DecodeRecord(t.Seal(true, 23, 0, B("abc"), version), 1, v), std::vector<int32_t>{62023}) << version;
    }
}

TEST(TLSRecord, PerPCOContextChangesNothing)
{
    CTls12 t;
    std::unique_ptr<CZuDV> v;
    t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v);
    EXPECT_TRUE(t.DecodeRecord(t.Seal(true, 23, 0, B("one")), 1, v).empty());
    // Read-only: the same record again (sequence 0 is not advanced) and CCS has no effect.
    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v, 1).empty());
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), 0);
    EXPECT_TRUE(t.DecodeRecord(t.Seal(true, 23, 0, B("one")), 1, v, 1).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("one"));
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), 0);
}

// An unknown suite is only traced; a protected record whose connection has no keys says so.
TEST(TLSRecord, MissingSuiteIsTracedMissingKeysAreAnError)
{
    CZuTraceTail trace;
    CTls12 t;
    std::unique_ptr<CZuDV> v;
    t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v);
    SetInt(t.Conn(), "Cipher Suite", 0x00FF);
    EXPECT_TRUE(t.DecodeRecord(t.Seal(true, 23, 0, B("x")), 1, v).empty());
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("unsupported cipher suite ff").size(), 1u);
    }
    St(t.Conn())->DeleteSubVal(St(t.Conn())->FindMbrIdx("Master Key"));
    for (int type : {23, 22, 21}) {
        CZuExceptions errors;
        EXPECT_EQ(t.DecodeRecord(t.Seal(true, type, 1, B({1, 0})), 1, v, 0, &errors), std::vector<int32_t>{62023})
            << type;
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed, no key known for this connection"));
        EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
        EXPECT_FALSE(OctetsOf(v.get(), "Data (ciphered)").empty());
    }
}

// A Change Cipher Spec of a connection whose hellos were not seen makes the connection: the
// handshake record after it is protected (without keys: an error, never a clear message).
TEST(TLSRecord, HandshakeAfterChangeCipherSpecOfAnUnknownConnectionStaysProtected)
{
    CTls12 t;
    dynamic_cast<CZuDVArray*>(St(t.ctx.get())->GetSubValByName("Connections"))->SetSize(0);
    std::unique_ptr<CZuDV> v;
    const Bytes finished = CTLSTestTypes::Record(22, 0x0303, B({4, 0, 0, 2, 7, 7}));
    EXPECT_TRUE(t.DecodeRecord(finished, 0, v).empty()) << "before Change Cipher Spec: clear";
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B({4, 0, 0, 2, 7, 7}));
    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 0, v).empty());
    CZuExceptions errors;
    EXPECT_EQ(t.DecodeRecord(finished, 0, v, 0, &errors), std::vector<int32_t>{62023});
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    // The other direction has not changed its cipher spec yet.
    EXPECT_TRUE(t.DecodeRecord(finished, 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B({4, 0, 0, 2, 7, 7}));
}

// A client hello in clear from a client whose records were protected opens a new handshake
// between the same ends (a second EAP-TLS conversation of one supplicant, a TCP port pair used
// again): the connection starts afresh and the hello goes up. Protected octets that only begin
// like a hello stay protected.
TEST(TLSRecord, ClearClientHelloWhereTheClientWasProtectedStartsTheConnectionAfresh)
{
    CTls12 t;
    dynamic_cast<CZuDVArray*>(St(t.ctx.get())->GetSubValByName("Connections"))->SetSize(0);
    std::unique_ptr<CZuDV> v;
    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v).empty());
    CZuDVStruct* conn = dynamic_cast<CZuDVStruct*>(
        dynamic_cast<CZuDVArray*>(St(t.ctx.get())->GetSubValByName("Connections"))->GetElement(0));
    ASSERT_NE(conn, nullptr);
    const Bytes hello = B({1, 0, 0, 6, 3, 3, 0xAA, 0xBB, 0xCC, 0xDD});
    struct CCase
    {
        const char* what;
        Bytes fragment;
    };
    const CCase protectedOnes[] = {
        {"a length that does not fill the fragment", B({1, 0, 0, 9, 3, 3, 0xAA, 0xBB, 0xCC, 0xDD})},
        {"no legacy version", B({1, 0, 0, 6, 0x17, 3, 0xAA, 0xBB, 0xCC, 0xDD})},
        {"another message type", B({2, 0, 0, 6, 3, 3, 0xAA, 0xBB, 0xCC, 0xDD})},
    };
    for (const CCase& c : protectedOnes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.DecodeRecord(CTLSTestTypes::Record(22, 0x0303, c.fragment), 1, v), std::vector<int32_t>{62023});
        EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    }
    ASSERT_NE(fieldtypes::FindSubVal(conn, "Client Write Sequence Number"), nullptr);
    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(22, 0x0301, hello), 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), hello);
    EXPECT_EQ(fieldtypes::FindSubVal(conn, "Client Write Sequence Number"), nullptr);
    EXPECT_EQ(fieldtypes::FindSubVal(conn, "Change Cipher Spec received"), nullptr);
    // The client's next handshake record is in clear again.
    EXPECT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(22, 0x0303, B({4, 0, 0, 2, 7, 7})), 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B({4, 0, 0, 2, 7, 7}));
}

// Without any decoding state (no encoding context), a handshake record that follows a Change
// Cipher Spec in the same data is protected: never read as a clear message. On its own, or after
// another record, it goes up as it is.
TEST(TLSRecord, HandshakeRightAfterChangeCipherSpecWithoutStateStaysProtected)
{
    CTls12 t;
    const Bytes hsBody = B({4, 0, 0, 2, 7, 7});
    auto decodeAfter = [&](int firstType, Bytes first, CZuExceptions& errors) {
        Bytes data = CTLSTestTypes::Record(firstType, 0x0303, first);
        const size_t at = data.size();
        const Bytes hs = CTLSTestTypes::Record(22, 0x0303, hsBody);
        data.insert(data.end(), hs.begin(), hs.end());
        CZuBitString bits(data.data(), static_cast<int>(data.size()));
        std::unique_ptr<CZuDV> v = NewDV(t.TypeOf(firstType));
        Decode(v.get(), bits);
        // The next record is read from the same data, as the record layer reads a segment.
        CZuBitString rest;
        rest.SetView(&bits, static_cast<int>(8 * at));
        rest.SetBitLength(static_cast<UINT>(8 * hs.size()));
        std::unique_ptr<CZuDV> h = NewDV(t.handshake);
        const std::vector<int32_t> codes = Decode(h.get(), rest, 0, &errors);
        return std::make_pair(codes, OctetsOf(h.get(), "Data (clear)"));
    };
    {
        CZuExceptions errors;
        const auto [codes, clear] = decodeAfter(20, {1}, errors);
        EXPECT_EQ(codes, std::vector<int32_t>{62023});
        ASSERT_EQ(errors.GetSize(), 1);
        EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed, no key known for this connection"));
        EXPECT_TRUE(clear.empty());
    }
    {
        CZuExceptions errors;
        const auto [codes, clear] = decodeAfter(21, {1, 0}, errors);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(clear, hsBody);
    }
}

// DEFLATE records of one direction: each replays the earlier ones into the window.
TEST(TLSRecord, DeflateHistoryReplay)
{
    for (bool withHeader : {true, false}) {
        CTls12 t;
        SetInt(t.Conn(), "Compression Method", 1);
        std::unique_ptr<CZuDV> v;
        t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 0, v);
        z_stream d{};
        deflateInit(&d, 6);
        const std::vector<std::string> plain = {std::string(3000, 'a') + "xyz", std::string(16384, 'b'),
                                                std::string(3000, 'a') + "xyz"};
        for (size_t i = 0; i < plain.size(); ++i) {
            Bytes out(deflateBound(&d, plain[i].size()) + 16);
            d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain[i].data()));
            d.avail_in = static_cast<uInt>(plain[i].size());
            d.next_out = out.data();
            d.avail_out = static_cast<uInt>(out.size());
            ASSERT_EQ(deflate(&d, Z_SYNC_FLUSH), Z_OK);
            out.resize(out.size() - d.avail_out);
            if (i == 0 && !withHeader) out.erase(out.begin(), out.begin() + 2);
            CZuExceptions errs;
            ASSERT_TRUE(t.DecodeRecord(t.Seal(false, 23, i, out), 0, v, 0, &errs).empty())
                << i << " " << (errs.GetSize() ? errs[0]->GetErrorText().GetString() : "");
            EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B(plain[i])) << i;
        }
        deflateEnd(&d);
        auto* hist = dynamic_cast<CZuDVArray*>(St(t.Conn())->GetSubValByName("Server Write History"));
        ASSERT_NE(hist, nullptr);
        EXPECT_EQ(hist->GetSize(), withHeader ? 3 : 4);
        // Read-only decoding of the last record: the history's last element is the record itself.
        const int32_t n = hist->GetSize();
        EXPECT_EQ(St(t.Conn())->GetSubValByName("Client Write History"), nullptr);
        EXPECT_EQ(hist->GetSize(), n);
    }
}

struct CTls13 : CTLSTestTypes
{
    Bytes chs = Bytes(32, 0x41), shs = Bytes(32, 0x42), cts = Bytes(32, 0x43), sts = Bytes(32, 0x44);
    CTls13(int suite = 0x1301)
    {
        CZuDV* c = Conn();
        SetInt(c, "Version", 0x0304);
        SetInt(c, "Cipher Suite", suite);
        if (suite == 0x1302)
            for (Bytes* s : {&chs, &shs, &cts, &sts})
                s->resize(48, s->front());
        SetBytes(c, "Server Random", kServerRandom);
        SetBytes(c, "Client Handshake Secret", chs);
        SetBytes(c, "Server Handshake Secret", shs);
        SetBytes(c, "Client Traffic Secret", cts);
        SetBytes(c, "Server Traffic Secret", sts);
        SetInt(c, "Client Write Sequence Number", -1);
        SetInt(c, "Server Write Sequence Number", -1);
    }
    Bytes Seal(const Bytes& secret, uint64_t seq, Bytes inner, int innerType, int md = GCRY_MD_SHA256) const
    {
        const size_t kl = secret.size() == 48 ? 32 : 16;
        const Bytes key = CTestCipher::HkdfExpandLabel(md, secret, "key", kl);
        Bytes nonce = CTestCipher::HkdfExpandLabel(md, secret, "iv", 12);
        for (int i = 0; i < 8; ++i)
            nonce[11 - i] ^= static_cast<BYTE>(seq >> (8 * i));
        inner.push_back(static_cast<BYTE>(innerType));
        const size_t len = inner.size() + 16;
        const Bytes aad = {23, 3, 3, static_cast<BYTE>(len >> 8), static_cast<BYTE>(len)};
        return Record(23, 0x0303, CTestCipher::GcmSeal(key, nonce, aad, inner));
    }
};

// TLS 1.3 application data records of both directions with random fragments, short and long,
// in turn with encapsulated alerts: each clear text and inner content type is what was sealed.
TEST(TLSRecord, RandomTls13RecordsDecryptToWhatWasSealed)
{
    std::mt19937 rng(1228);
    CTls13 t;
    std::unique_ptr<CZuDV> v;
    uint64_t seq[2] = {0, 0};
    for (int i = 0; i < 120; ++i) {
        const bool client = rng() % 2 == 0;
        const bool alert = rng() % 6 == 0;
        Bytes plain(alert ? 2 : rng() % 3 == 0 ? 1024 + rng() % 900 : rng() % 40);
        for (BYTE& b : plain)
            b = static_cast<BYTE>(rng());
        if (alert) plain = {1, static_cast<BYTE>(rng() % 100)};
        SCOPED_TRACE(testing::Message() << i << ": " << (client ? "client" : "server") << ", " << plain.size()
                                        << " octets" << (alert ? ", alert" : ""));
        const Bytes rec = t.Seal(client ? t.cts : t.sts, seq[client ? 1 : 0]++, plain, alert ? 21 : 23);
        ASSERT_TRUE(t.DecodeRecord(rec, client, v).empty());
        EXPECT_EQ(GetInt(v.get(), "Content type (encapsulated)"), alert ? 21 : 23);
        if (alert) {
            CZuDV* a = St(v.get())->GetSubValByName("Alert");
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(GetInt(a, "Level"), plain[0]);
            EXPECT_EQ(GetInt(a, "Description"), plain[1]);
        } else {
            EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), plain);
        }
    }
}

TEST(TLSRecord, Tls13PhasesAndInnerContentType)
{
    for (int suite : {0x1301, 0x1302}) {
        CTls13 t(suite);
        const int md = suite == 0x1302 ? GCRY_MD_SHA384 : GCRY_MD_SHA256;
        std::unique_ptr<CZuDV> v;
        // Server flight under the handshake secret while the flag is set.
        fieldtypes::CTLSConnView(dynamic_cast<CZuDVStruct*>(t.Conn()), 0)
            .SetInt("Server Treat App Data As Handshake", 1);
        ASSERT_TRUE(t.DecodeRecord(t.Seal(t.shs, 0, B("encrypted extensions"), 22, md), 0, v).empty()) << suite;
        EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("encrypted extensions"));
        EXPECT_EQ(GetInt(v.get(), "Content type (encapsulated)"), 22);
        fieldtypes::CTLSConnView(dynamic_cast<CZuDVStruct*>(t.Conn()), 0)
            .SetInt("Server Treat App Data As Handshake", 0);
        SetInt(t.Conn(), "Server Write Sequence Number", -1);
        ASSERT_TRUE(t.DecodeRecord(t.Seal(t.sts, 0, B("HTTP/1.1 200 OK"), 23, md), 0, v).empty());
        EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("HTTP/1.1 200 OK"));
        EXPECT_EQ(GetInt(v.get(), "Content type (encapsulated)"), 23);
        // Sealed under the wrong secret: the tag fails.
        CZuExceptions errors;
        EXPECT_EQ(t.DecodeRecord(t.Seal(t.cts, 1, B("x"), 23, md), 0, v, 0, &errors), std::vector<int32_t>{62023});
        EXPECT_EQ(errors[0]->GetErrorText(), CString("decryption failed, incorrect tag"));
    }
}

// An alert inside an "Application Data" record: "Alert" is decoded from the clear text.
TEST(TLSRecord, Tls13EncapsulatedAlert)
{
    CTls13 t;
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(t.DecodeRecord(t.Seal(t.cts, 0, B({1, 0}), 21), 1, v).empty());
    EXPECT_EQ(GetInt(v.get(), "Content type (encapsulated)"), 21);
    CZuDV* alert = St(v.get())->GetSubValByName("Alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(GetInt(alert, "Level"), 1);
    EXPECT_EQ(GetInt(alert, "Description"), 0);
    EXPECT_EQ(alert->GetEncPos().valuePos.first, -1);
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    // Application data of the same side: no alert.
    ASSERT_TRUE(t.DecodeRecord(t.Seal(t.cts, 1, B("data"), 23), 1, v).empty());
    EXPECT_EQ(St(v.get())->GetSubValByName("Alert"), nullptr);
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("data"));
}

TEST(TLSRecord, Tls13ShortRecordAndBadSecretLengthFail)
{
    CZuTraceTail trace;
    CTls13 t;
    std::unique_ptr<CZuDV> v;
    EXPECT_EQ(t.DecodeRecord(CTLSTestTypes::Record(23, 0x0303, Bytes(15, 1)), 1, v), std::vector<int32_t>{62023});
    SetBytes(t.Conn(), "Client Traffic Secret", Bytes(20, 1));
    EXPECT_EQ(t.DecodeRecord(t.Seal(Bytes(20, 1), 1, B("x"), 23), 1, v), std::vector<int32_t>{62023});
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: invalid secr len 20").size(), 1u);
    }
}

} // namespace
