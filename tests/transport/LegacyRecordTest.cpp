// TLS 1.0 to 1.2 records: key schedule, stream, CBC, GCM and CCM protection, the lenient
// integrity checks and the continuation of a direction's cipher state.
#include "transport/tls/SSLCipher.h"

#include "../support/TraceTail.h"
#include "CipherTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace ctest;

namespace {

CGcryptSSLCipher& Cipher()
{
    return *ZuGetTLSRecordCipher();
}

const Bytes kMaster = Hex("8d9a0d2b6f2e4c1e9b1f7e5d3c2a19081726354453627180a9b8c7d6e5f40312"
                          "23344556677889900aabbccddeeff011");
const Bytes kClientRandom(32, 0xC1), kServerRandom(32, 0x5E);

struct CKeys : CTLSKeyMaterial
{
    explicit CKeys(uint32_t suite, bool withMaster = true, bool etm = false)
    {
        bEncryptThenMAC = etm;
        pSuite = CGcryptSSLCipher::FindSuite(suite);
        if (withMaster) masterKey = Bits(kMaster);
        clientRandom = Bits(kClientRandom);
        serverRandom = Bits(kServerRandom);
    }
};

bool IsAEAD(uint32_t suite)
{
    const int m = CGcryptSSLCipher::FindSuite(suite)->nMode;
    return m == 8 || m == 9;
}

Bytes Header(uint64_t seq, size_t len, int versionIdx, bool aead)
{
    Bytes h;
    for (int i = 7; i >= 0; --i)
        h.push_back(static_cast<BYTE>(seq >> (8 * i)));
    h.push_back(23);
    h.push_back(3);
    h.push_back(static_cast<BYTE>(1 + versionIdx));
    if (aead) {
        h.push_back(static_cast<BYTE>(len >> 8));
        h.push_back(static_cast<BYTE>(len));
    }
    return h;
}

Bytes ExplicitIV(uint32_t suite, int versionIdx)
{
    const CTLSSuiteRow* r = CGcryptSSLCipher::FindSuite(suite);
    if (r->nMode == 8 || r->nMode == 9) return Hex("0011223344556677");
    if (r->nMode == 3 && versionIdx > 0) return Bytes(static_cast<size_t>(r->nBlockSize), 0x3C);
    return {};
}

struct CSealed
{
    Bytes data, padded;
};

CSealed Seal(uint32_t suite, int versionIdx, const Bytes& plain, uint64_t seq, BOOL byClient = 1,
             const Bytes& history = {}, bool etm = false)
{
    CKeys keys(suite, true, etm);
    const bool aead = IsAEAD(suite);
    const Bytes aad = Header(seq, plain.size(), versionIdx, aead);
    const Bytes iv = ExplicitIV(suite, versionIdx);
    CSealed s;
    EXPECT_TRUE(Cipher().EncryptTLSData(keys, byClient, versionIdx, plain.data(), plain.size(), aad.data(), aad.size(),
                                        iv.data(), iv.size(), history.data(), history.size(), s.data, &s.padded))
        << std::hex << suite;
    return s;
}

struct COpened
{
    BOOL ok = 0, authFailed = 0;
    Bytes plain;
};

COpened Open(uint32_t suite, int versionIdx, const Bytes& data, uint64_t seq, BOOL byClient = 1,
             const Bytes& history = {}, size_t aadLen = SIZE_MAX, bool etm = false)
{
    CKeys keys(suite, true, etm);
    const bool aead = IsAEAD(suite);
    const Bytes aad = Header(seq, aead && data.size() >= 16 ? data.size() - 16 : 0, versionIdx, aead);
    const Bytes iv = ExplicitIV(suite, versionIdx);
    COpened o;
    o.plain.resize(data.size() + 1);
    size_t n = 0;
    o.ok = Cipher().DecryptTLSDataChecked(keys, byClient, versionIdx, data.data(), data.size(), aad.data(),
                                          aadLen == SIZE_MAX ? aad.size() : aadLen, iv.data(), iv.size(),
                                          history.data(), history.size(), o.plain.data(), &n, nullptr, nullptr, nullptr,
                                          nullptr, &o.authFailed);
    o.plain.resize(o.ok ? n : 0);
    return o;
}

TEST(LegacyRecords, EverySuiteKindRoundTrips)
{
    struct
    {
        uint32_t suite;
        int version;
    } const cases[] = {
        {0x0004, 0}, {0x0005, 2}, {0x000A, 0}, {0x002F, 0}, {0x002F, 1}, {0x002F, 2}, {0x003D, 2}, {0x009C, 2},
        {0x009D, 2}, {0xC09C, 2}, {0xC09D, 2}, {0x0041, 1}, {0x0084, 2}, {0x0096, 1}, {0x0009, 0}, {0x0003, 0},
        {0x0006, 0}, {0x0008, 1}, {0xC02F, 2}, {0xC030, 2}, {0x0001, 0}, {0x0002, 1}, {0x003B, 2}, {0x00B1, 2},
    };
    const Bytes plain = Hex("474554202f20485454502f312e310d0a486f73743a206c6f63616c686f73740d0a0d0a");
    for (const auto& c : cases) {
        for (BOOL byClient : {1, 0}) {
            const CSealed s = Seal(c.suite, c.version, plain, 3, byClient);
            ASSERT_FALSE(s.data.empty()) << std::hex << c.suite;
            if (CGcryptSSLCipher::FindSuite(c.suite)->nCipher == 0)
                EXPECT_EQ(Bytes(s.data.begin(), s.data.begin() + static_cast<ptrdiff_t>(plain.size())), plain)
                    << "NULL suites send the plaintext with its MAC";
            else
                EXPECT_NE(s.data, plain);
            const COpened o = Open(c.suite, c.version, s.data, 3, byClient);
            EXPECT_TRUE(o.ok) << std::hex << c.suite;
            EXPECT_FALSE(o.authFailed) << std::hex << c.suite;
            EXPECT_EQ(o.plain, plain) << std::hex << c.suite << " version " << c.version;
            // The other direction's keys do not open it.
            const COpened other = Open(c.suite, c.version, s.data, 3, !byClient);
            EXPECT_TRUE(!other.ok || other.authFailed || other.plain != plain);
        }
    }
}

// Encrypt-then-MAC: a block-cipher record is the ciphertext of the padded plaintext followed by
// the MAC over the header, the length of explicit IV and ciphertext, the IV and the ciphertext.
// The MAC is checked on the ciphertext; stream and AEAD suites ignore the setting.
TEST(LegacyRecords, EncryptThenMACRecords)
{
    const Bytes plain = Hex("68656c6c6f20656e63727970742d7468656e2d6d6163");
    struct
    {
        uint32_t suite;
        int version;
        size_t mac;
    } const cases[] = {{0x002F, 0, 20}, {0x002F, 1, 20}, {0x002F, 2, 20}, {0x003C, 2, 32}, {0x000A, 0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.suite << " version " << c.version);
        const CSealed s = Seal(c.suite, c.version, plain, 7, 1, {}, true);
        const size_t block = static_cast<size_t>(CGcryptSSLCipher::FindSuite(c.suite)->nBlockSize);
        ASSERT_GT(s.data.size(), c.mac);
        const size_t ct = s.data.size() - c.mac;
        EXPECT_EQ(ct % block, 0u);
        EXPECT_EQ(ct, (plain.size() / block + 1) * block) << "no MAC inside the ciphertext";
        EXPECT_EQ(s.padded.size(), ct);
        const COpened o = Open(c.suite, c.version, s.data, 7, 1, {}, SIZE_MAX, true);
        EXPECT_TRUE(o.ok);
        EXPECT_FALSE(o.authFailed);
        EXPECT_EQ(o.plain, plain);
        // Read as MAC-then-encrypt the record does not check out.
        const COpened mte = Open(c.suite, c.version, s.data, 7);
        EXPECT_TRUE(!mte.ok || mte.authFailed);
        // A flipped ciphertext bit, another sequence number or the other direction fails the MAC.
        for (size_t at : {size_t{0}, ct - 1, s.data.size() - 1}) {
            Bytes bad = s.data;
            bad[at] ^= 0x01;
            const COpened b = Open(c.suite, c.version, bad, 7, 1, {}, SIZE_MAX, true);
            EXPECT_TRUE(!b.ok || b.authFailed) << at;
        }
        EXPECT_TRUE(Open(c.suite, c.version, s.data, 8, 1, {}, SIZE_MAX, true).authFailed);
        const COpened other = Open(c.suite, c.version, s.data, 7, 0, {}, SIZE_MAX, true);
        EXPECT_TRUE(!other.ok || other.authFailed);
    }
    // Stream and AEAD suites: the same record with and without the setting.
    for (uint32_t suite : {0x0005u, 0x009Cu}) {
        const COpened o = Open(suite, 2, Seal(suite, 2, plain, 1, 1, {}, true).data, 1);
        EXPECT_TRUE(o.ok && !o.authFailed) << std::hex << suite;
        EXPECT_EQ(o.plain, plain);
    }
    // Shorter than the MAC: no record.
    EXPECT_FALSE(Open(0x002F, 2, Bytes(19, 0), 1, 1, {}, SIZE_MAX, true).ok);
}

TEST(LegacyRecords, BlockCipherRowInStreamModeCannotBeOpened)
{
    // Row 0061 names RC2 in stream mode, which libgcrypt does not offer: no record.
    std::vector<BYTE> out;
    CKeys keys(0x0061);
    const Bytes plain(8, 1);
    EXPECT_FALSE(
        Cipher().EncryptTLSData(keys, 1, 0, plain.data(), plain.size(), nullptr, 0, nullptr, 0, nullptr, 0, out));
}

TEST(LegacyRecords, WrongMacOrTagStillGivesThePlaintextAndIsReported)
{
    CZuTraceTail trace;
    const Bytes plain = Hex("68656c6c6f20776f726c64");
    // MAC suites: a header with another sequence number.
    for (uint32_t suite : {0x0005u, 0x002Fu}) {
        const COpened o = Open(suite, 2, Seal(suite, 2, plain, 1).data, 2);
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(o.authFailed);
        EXPECT_EQ(o.plain, plain);
    }
    // AEAD suites: a damaged tag.
    for (uint32_t suite : {0x009Cu, 0xC09Cu}) {
        Bytes data = Seal(suite, 2, plain, 1).data;
        data.back() ^= 0x80;
        const COpened o = Open(suite, 2, data, 1);
        EXPECT_TRUE(o.ok);
        EXPECT_TRUE(o.authFailed);
        EXPECT_EQ(o.plain, plain);
    }
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: DecryptTLSData(), MAC mismatch").size(), 2u);
        EXPECT_EQ(trace.MessagesWith("WARNING: gcry_cipher_checktag()=").size(), 2u);
    }
}

TEST(LegacyRecords, BadNoncesIVsPaddingAndShortData)
{
    CZuTraceTail trace;
    const Bytes plain(40, 0x61);
    const Bytes gcm = Seal(0x009C, 2, plain, 0).data;
    {
        CKeys keys(0x009C);
        const Bytes aad = Header(0, plain.size(), 2, true);
        const Bytes seven = Hex("00112233445566");
        Bytes out(gcm.size());
        size_t n = 0;
        EXPECT_FALSE(Cipher().DecryptTLSData(keys, 1, 2, gcm.data(), gcm.size(), aad.data(), aad.size(), seven.data(),
                                             7, nullptr, 0, out.data(), &n, nullptr, nullptr, nullptr, nullptr));
        EXPECT_FALSE(Cipher().DecryptTLSData(keys, 1, 2, gcm.data(), 15, aad.data(), aad.size(),
                                             ExplicitIV(0x009C, 2).data(), 8, nullptr, 0, out.data(), &n, nullptr,
                                             nullptr, nullptr, nullptr));
    }
    if (trace.IsAvailable()) {
        EXPECT_TRUE(trace.MessagesWith("in_ciph_parms").empty());
        EXPECT_FALSE(trace.MessagesWith("WARNING: no auth tag, in_data_length=15").empty());
    }
    {
        // TLS 1.1 CBC with an 8-octet explicit IV for a 16-octet block.
        CKeys keys(0x002F);
        const Bytes cbc = Seal(0x002F, 1, plain, 0).data;
        const Bytes aad = Header(0, 0, 1, false);
        const Bytes iv8(8, 1);
        Bytes out(cbc.size());
        size_t n = 0;
        EXPECT_FALSE(Cipher().DecryptTLSData(keys, 1, 1, cbc.data(), cbc.size(), aad.data(), aad.size(), iv8.data(), 8,
                                             nullptr, 0, out.data(), &n, nullptr, nullptr, nullptr, nullptr));
        if (trace.IsAvailable()) {
            EXPECT_FALSE(
                trace.MessagesWith("WARNING: in_ciph_parms_length=8 != static_cast<size_t>(c->block)=16").empty());
        }
    }
    {
        // Without master and premaster secret nothing is derived.
        CKeys keys(0x002F, false);
        std::vector<BYTE> out;
        EXPECT_FALSE(
            Cipher().EncryptTLSData(keys, 1, 0, plain.data(), plain.size(), nullptr, 0, nullptr, 0, nullptr, 0, out));
    }
}

TEST(LegacyRecords, PaddingOctetsOfAnyValueAreAcceptedButNotTooMuchPadding)
{
    // The keys of a record, then a record built by an independent AES-CBC with odd padding octets.
    CKeys keys(0x002F);
    const Bytes plain = Hex("414243");
    std::vector<BYTE> unused;
    const Bytes aad = Header(9, 0, 2, false);
    const Bytes iv = ExplicitIV(0x002F, 2);
    ASSERT_TRUE(Cipher().EncryptTLSData(keys, 1, 2, plain.data(), plain.size(), aad.data(), aad.size(), iv.data(),
                                        iv.size(), nullptr, 0, unused));
    const Bytes macKey(keys.clientMACKey.GetData(), keys.clientMACKey.GetData() + 20);
    const Bytes key(keys.clientKey.GetData(), keys.clientKey.GetData() + 16);
    const std::string script = "import sys,hmac,hashlib\n"
                               "from cryptography.hazmat.primitives.ciphers import Cipher,algorithms,modes\n"
                               "mk,k,iv,aad,p,pad=[bytes.fromhex(x) for x in sys.stdin.read().split(',')]\n"
                               "m=hmac.new(mk,aad+len(p).to_bytes(2,'big')+p,hashlib.sha1).digest()\n"
                               "body=p+m+pad\n"
                               "e=Cipher(algorithms.AES(k),modes.CBC(iv)).encryptor()\n"
                               "print((e.update(body)+e.finalize()).hex())\n";
    // 3 octets of plaintext and 20 of MAC: 9 octets of padding fill two blocks.
    struct
    {
        const char* padding;
        bool ok;
    } const cases[] = {{"999999999999999908", true},
                       {"000102030405060708", true},
                       {"999999999999999920", false},
                       {"99999999999999991f", false}};
    for (const auto& c : cases) {
        std::string out;
        ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script},
                                ToHex(macKey) + "," + ToHex(key) + "," + ToHex(iv) + "," + ToHex(aad) + "," +
                                    ToHex(plain) + "," + c.padding,
                                out),
                  0);
        const COpened o = Open(0x002F, 2, Hex(out), 9);
        EXPECT_EQ(o.ok, c.ok) << c.padding;
        if (c.ok) {
            EXPECT_FALSE(o.authFailed);
            EXPECT_EQ(o.plain, plain);
        }
    }
}

TEST(LegacyRecords, StreamAndTLS10CBCContinueTheDirectionsCipherState)
{
    for (uint32_t suite : {0x0005u, 0x002Fu}) {
        const Bytes p1(37, 0x31), p2(50, 0x32), p3(5, 0x33);
        const CSealed r1 = Seal(suite, 0, p1, 0);
        const CSealed r2 = Seal(suite, 0, p2, 1, 1, r1.padded);
        const CSealed r3 = Seal(suite, 0, p3, 2, 1, Concat(r1.padded, r2.padded));
        // One cipher run over the three records gives the same octets.
        const CSealed all = Seal(suite, 0, Concat(Concat(r1.padded, r2.padded), r3.padded), 0);
        EXPECT_EQ(Concat(Concat(r1.data, r2.data), r3.data),
                  Bytes(all.data.begin(),
                        all.data.begin() + static_cast<ptrdiff_t>(r1.data.size() + r2.data.size() + r3.data.size())));
        const COpened o3 = Open(suite, 0, r3.data, 2, 1, Concat(r1.data, r2.data));
        EXPECT_TRUE(o3.ok);
        EXPECT_FALSE(o3.authFailed);
        EXPECT_EQ(o3.plain, p3);
        // Without the history the record does not open cleanly.
        const COpened bad = Open(suite, 0, r3.data, 2);
        EXPECT_TRUE(!bad.ok || bad.authFailed);
    }
}

TEST(LegacyRecords, PremasterSecretDerivesTheMasterSecret)
{
    // A record sealed with the master secret derived by the PRF opens with the premaster secret.
    const Bytes premaster(48, 0x03);
    for (int version : {0, 2}) {
        Bytes master(48);
        if (version == 0)
            ASSERT_TRUE(Cipher().TLS10PRF(premaster.data(), 48, "master secret", kClientRandom.data(), 32,
                                          kServerRandom.data(), 32, master.data(), 48));
        else {
            Bytes seed =
                Concat(Concat(Bytes{'m', 'a', 's', 't', 'e', 'r', ' ', 's', 'e', 'c', 'r', 'e', 't'}, kClientRandom),
                       kServerRandom);
            ASSERT_TRUE(Cipher().PHash(premaster.data(), 48, seed.data(), seed.size(), 8, master.data(), 48));
        }
        CKeys withMaster(0x002F, false);
        withMaster.masterKey = Bits(master);
        CKeys withPremaster(0x002F, false);
        withPremaster.premasterKey = Bits(premaster);
        const Bytes plain(20, 0x44);
        const Bytes aad = Header(0, 0, version, false);
        const Bytes iv = ExplicitIV(0x002F, version);
        std::vector<BYTE> a, b;
        ASSERT_TRUE(Cipher().EncryptTLSData(withMaster, 1, version, plain.data(), plain.size(), aad.data(), aad.size(),
                                            iv.data(), iv.size(), nullptr, 0, a));
        ASSERT_TRUE(Cipher().EncryptTLSData(withPremaster, 1, version, plain.data(), plain.size(), aad.data(),
                                            aad.size(), iv.data(), iv.size(), nullptr, 0, b));
        EXPECT_EQ(a, b);
        EXPECT_EQ(withPremaster.masterKey.GetLengthInBytes(), 0u) << "the derived master secret is not kept";
    }
}

TEST(LegacyRecords, ExportKeysMatchOpenSSL)
{
    ZU_REQUIRE_TOOL("openssl");
    // 0003: RC4 40-bit export with MD5; 0006: RC2 40-bit export in CBC, IVs from "IV block".
    for (uint32_t suite : {0x0003u, 0x0006u}) {
        CKeys keys(suite);
        std::vector<BYTE> out;
        const Bytes plain(10, 1), aad = Header(0, 0, 0, false);
        ASSERT_TRUE(Cipher().EncryptTLSData(keys, 1, 0, plain.data(), plain.size(), aad.data(), aad.size(), nullptr, 0,
                                            nullptr, 0, out));
        const std::string expansion = "key expansion", cwk = "client write key", swk = "server write key";
        const size_t blockLen = 32 + 2 * 16 + (suite == 0x0006 ? 16 : 0);
        const Bytes kb =
            Hex(OpenSSLKdf({"-keylen", std::to_string(blockLen), "-kdfopt", "digest:MD5-SHA1", "-kdfopt",
                            "hexsecret:" + ToHex(kMaster), "-kdfopt",
                            "hexseed:" + ToHex(Concat(Concat(Bytes(expansion.begin(), expansion.end()), kServerRandom),
                                                      kClientRandom)),
                            "TLS1-PRF"}));
        ASSERT_EQ(kb.size(), blockLen);
        EXPECT_EQ(Bytes(keys.clientMACKey.GetData(), keys.clientMACKey.GetData() + 16),
                  Bytes(kb.begin(), kb.begin() + 16));
        const Bytes cw5(kb.begin() + 32, kb.begin() + 37), sw5(kb.begin() + 37, kb.begin() + 42);
        const auto finalKey = [&](const Bytes& k, const std::string& label) {
            return OpenSSLKdf(
                {"-keylen", "32", "-kdfopt", "digest:MD5-SHA1", "-kdfopt", "hexsecret:" + ToHex(k), "-kdfopt",
                 "hexseed:" + ToHex(Concat(Concat(Bytes(label.begin(), label.end()), kClientRandom), kServerRandom)),
                 "TLS1-PRF"});
        };
        EXPECT_EQ(ToHex(Bytes(keys.clientKey.GetData(), keys.clientKey.GetData() + keys.clientKey.GetLengthInBytes())),
                  finalKey(cw5, cwk));
        EXPECT_EQ(ToHex(Bytes(keys.serverKey.GetData(), keys.serverKey.GetData() + keys.serverKey.GetLengthInBytes())),
                  finalKey(sw5, swk));
        if (suite == 0x0006) {
            Bytes ivBlock(16);
            ASSERT_TRUE(Cipher().TLS10PRF(nullptr, 0, "IV block", kClientRandom.data(), 32, kServerRandom.data(), 32,
                                          ivBlock.data(), 16));
            EXPECT_EQ(Bytes(keys.clientWriteIV.GetData(), keys.clientWriteIV.GetData() + 8),
                      Bytes(ivBlock.begin(), ivBlock.begin() + 8));
            EXPECT_EQ(Bytes(keys.serverWriteIV.GetData(), keys.serverWriteIV.GetData() + 8),
                      Bytes(ivBlock.begin() + 8, ivBlock.end()));
        }
    }
}

// The key block a record is protected with follows the key material of that record: the same
// key set reused with another master or premaster secret, another random, version or suite, and
// more connections in turn than are kept, each gives the block that the PRF gives for its own
// inputs, in any order.
TEST(LegacyRecords, KeyBlockFollowsTheKeyMaterialOfEachRecord)
{
    struct CInputs
    {
        uint32_t suite;
        int version;
        Bytes secret;
        bool premaster;
        BYTE clientTail, serverTail;
    };
    std::vector<CInputs> inputs = {
        {0x002F, 2, kMaster, false, 0xC1, 0x5E}, {0x002F, 2, kMaster, false, 0xC2, 0x5E},
        {0x002F, 2, kMaster, false, 0xC1, 0x5F}, {0x002F, 1, kMaster, false, 0xC1, 0x5E},
        {0x0035, 2, kMaster, false, 0xC1, 0x5E}, {0x002F, 2, Bytes(48, 0x07), false, 0xC1, 0x5E},
        {0x002F, 2, kMaster, true, 0xC1, 0x5E},  {0x002F, 0, kMaster, true, 0xC1, 0x5E},
    };
    for (BYTE i = 0; i < 20; ++i)
        inputs.push_back({0x002F, 2, kMaster, false, static_cast<BYTE>(0x10 + i), 0x5E});
    const auto prf = [&](int version, const Bytes& secret, const std::string& label, const Bytes& s1, const Bytes& s2,
                         size_t n, uint32_t suite) {
        Bytes out(n);
        if (version < 2) {
            EXPECT_TRUE(Cipher().TLS10PRF(secret.data(), secret.size(), label.c_str(), s1.data(), s1.size(), s2.data(),
                                          s2.size(), out.data(), n));
        } else {
            const Bytes seed = Concat(Concat(Bytes(label.begin(), label.end()), s1), s2);
            const int hash = CGcryptSSLCipher::FindSuite(suite)->nDigest == ZU_TLS_DIGEST_SHA384 ? 9 : 8;
            EXPECT_TRUE(Cipher().PHash(secret.data(), secret.size(), seed.data(), seed.size(), hash, out.data(), n));
        }
        return out;
    };
    CKeys keys(0x002F, false);
    const auto check = [&](const CInputs& in) {
        SCOPED_TRACE(testing::Message() << std::hex << in.suite << " v" << in.version << " c" << int(in.clientTail)
                                        << " s" << int(in.serverTail) << (in.premaster ? " premaster" : ""));
        Bytes cr = kClientRandom, sr = kServerRandom;
        cr.back() = in.clientTail;
        sr.back() = in.serverTail;
        keys.pSuite = CGcryptSSLCipher::FindSuite(in.suite);
        keys.masterKey = in.premaster ? CZuOctetString() : Bits(in.secret);
        keys.premasterKey = in.premaster ? Bits(in.secret) : CZuOctetString();
        keys.clientRandom = Bits(cr);
        keys.serverRandom = Bits(sr);
        const Bytes master =
            in.premaster ? prf(in.version, in.secret, "master secret", cr, sr, 48, in.suite) : in.secret;
        const CTLSSuiteRow* row = CGcryptSSLCipher::FindSuite(in.suite);
        const size_t keyLen = static_cast<size_t>(row->nKeyBits / 8);
        const Bytes kb = prf(in.version, master, "key expansion", sr, cr, 2 * 20 + 2 * keyLen + 2 * 16, in.suite);
        const Bytes plain(20, 0x44);
        const Bytes aad = Header(0, 0, in.version, false);
        const Bytes iv = ExplicitIV(in.suite, in.version);
        std::vector<BYTE> out;
        ASSERT_TRUE(Cipher().EncryptTLSData(keys, 1, in.version, plain.data(), plain.size(), aad.data(), aad.size(),
                                            iv.data(), iv.size(), nullptr, 0, out));
        const auto bytes = [](const CZuOctetString& o) {
            return Bytes(o.GetData(), o.GetData() + o.GetLengthInBytes());
        };
        EXPECT_EQ(bytes(keys.clientMACKey), Bytes(kb.begin(), kb.begin() + 20));
        EXPECT_EQ(bytes(keys.serverMACKey), Bytes(kb.begin() + 20, kb.begin() + 40));
        const auto k = kb.begin() + 40;
        const auto keyAt = static_cast<ptrdiff_t>(keyLen);
        EXPECT_EQ(bytes(keys.clientKey), Bytes(k, k + keyAt));
        EXPECT_EQ(bytes(keys.serverKey), Bytes(k + keyAt, k + 2 * keyAt));
        EXPECT_EQ(bytes(keys.clientWriteIV), Bytes(k + 2 * keyAt, k + 2 * keyAt + 16));
        EXPECT_EQ(bytes(keys.serverWriteIV), Bytes(k + 2 * keyAt + 16, k + 2 * keyAt + 32));
        EXPECT_EQ(keys.masterKey.GetLengthInBytes(), in.premaster ? 0u : 48u);
    };
    for (int round = 0; round < 2; ++round) {
        for (const CInputs& in : inputs)
            check(in);
        for (size_t i = inputs.size(); i-- > 0;)
            check(inputs[i]);
    }
}

// The keyed cipher handles that a thread keeps between records: records of many keys, suites and
// directions sealed and opened in a mixed order, with failed and damaged records between them,
// give exactly the octets and results that newly keyed handles give each of them.
TEST(LegacyRecords, KeptCipherHandlesGiveWhatNewHandlesGive)
{
    CZuTraceTail trace;
    struct CCase
    {
        uint32_t suite;
        int version;
        bool etm;
    } const cases[] = {{0x0005, 0, false}, {0x002F, 0, false}, {0x002F, 2, false}, {0x0035, 1, false},
                       {0x009C, 2, false}, {0xC09C, 2, false}, {0x003C, 2, true},  {0x000A, 1, false},
                       {0x0001, 0, false}, {0xC030, 2, false}};
    struct COutcome
    {
        BOOL ok = 0, authFailed = 0;
        Bytes data, padded, plain;
        bool operator==(const COutcome&) const = default;
    };
    // One step: seal a record (its history the records sealed before it in the direction) and open
    // it, open a damaged copy, and try an explicit IV of the wrong length.
    const auto step = [&](const CCase& c, BYTE masterTail, BOOL byClient, uint64_t seq, Bytes& sealedHistory,
                          Bytes& cipherHistory) {
        std::vector<COutcome> r;
        Bytes master = kMaster;
        master.back() = masterTail;
        CKeys keys(c.suite, true, c.etm);
        keys.masterKey = Bits(master);
        const bool aead = IsAEAD(c.suite);
        const bool chained = CGcryptSSLCipher::FindSuite(c.suite)->nMode == 4 || c.version == 0;
        const Bytes plain(static_cast<size_t>(20 + 7 * seq), static_cast<BYTE>(0x40 + seq));
        const Bytes aad = Header(seq, plain.size(), c.version, aead);
        const Bytes iv = ExplicitIV(c.suite, c.version);
        const Bytes* hist = chained ? &sealedHistory : nullptr;
        COutcome sealed;
        std::vector<BYTE> data, padded;
        sealed.ok = Cipher().EncryptTLSData(keys, byClient, c.version, plain.data(), plain.size(), aad.data(),
                                            aad.size(), iv.data(), iv.size(), hist ? hist->data() : nullptr,
                                            hist ? hist->size() : 0, data, &padded);
        sealed.data = data;
        sealed.padded = padded;
        r.push_back(sealed);
        const auto open = [&](const Bytes& d, const Bytes& explicitIV) {
            COutcome o;
            const Bytes* ch = chained ? &cipherHistory : nullptr;
            o.plain.resize(d.size() + 1);
            size_t n = 0;
            o.ok = Cipher().DecryptTLSDataChecked(keys, byClient, c.version, d.data(), d.size(), aad.data(), aad.size(),
                                                  explicitIV.data(), explicitIV.size(), ch ? ch->data() : nullptr,
                                                  ch ? ch->size() : 0, o.plain.data(), &n, nullptr, nullptr, nullptr,
                                                  nullptr, &o.authFailed);
            o.plain.resize(o.ok ? n : 0);
            return o;
        };
        r.push_back(open(data, iv));
        Bytes damaged = data;
        if (!damaged.empty()) damaged.back() ^= 0x01;
        r.push_back(open(damaged, iv));
        if (!iv.empty()) r.push_back(open(data, Bytes(iv.begin(), iv.end() - 1)));
        r.push_back(open(data, iv));
        if (chained) {
            sealedHistory.insert(sealedHistory.end(), padded.begin(), padded.end());
            cipherHistory.insert(cipherHistory.end(), data.begin(), data.end());
        }
        return r;
    };
    struct CStep
    {
        size_t c;
        BYTE masterTail;
        BOOL byClient;
    };
    std::vector<CStep> steps;
    for (int round = 0; round < 3; ++round)
        for (size_t c = 0; c < std::size(cases); ++c)
            for (BYTE m : {BYTE(0x11), BYTE(0x12)})
                for (BOOL dir : {1, 0})
                    steps.push_back({(c * 7 + static_cast<size_t>(round) * 3) % std::size(cases), m, dir});
    const auto runAll = [&](bool fresh) {
        std::vector<std::vector<COutcome>> all;
        std::map<std::tuple<size_t, BYTE, BOOL>, std::pair<Bytes, Bytes>> histories;
        std::map<std::tuple<size_t, BYTE, BOOL>, uint64_t> seqs;
        for (const CStep& s : steps) {
            if (fresh) CGcryptSSLCipher::DropKeptHandles();
            const auto key = std::make_tuple(s.c, s.masterTail, s.byClient);
            auto& [sealedHistory, cipherHistory] = histories[key];
            all.push_back(step(cases[s.c], s.masterTail, s.byClient, seqs[key]++, sealedHistory, cipherHistory));
        }
        return all;
    };
    CGcryptSSLCipher::DropKeptHandles();
    const auto kept = runAll(false);
    const auto fresh = runAll(true);
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " suite " << std::hex << cases[steps[i].c].suite);
        ASSERT_EQ(kept[i].size(), fresh[i].size());
        for (size_t k = 0; k < kept[i].size(); ++k)
            EXPECT_TRUE(kept[i][k] == fresh[i][k]) << "outcome " << k;
        EXPECT_TRUE(kept[i][0].ok);
        EXPECT_TRUE(kept[i][1].ok && !kept[i][1].authFailed);
        EXPECT_TRUE(!kept[i][2].ok || kept[i][2].authFailed) << "a damaged record never opens cleanly";
        EXPECT_TRUE(kept[i].back().ok && !kept[i].back().authFailed) << "a failed record leaves no trace";
    }
}

} // namespace
