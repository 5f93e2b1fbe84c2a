#include "transport/tls/SSLCipher.h"

#include "foundation/system/LibraryLoader.h"

#include "../support/ExternalTool.h"
#include "../support/TraceTail.h"
#include "CipherTestUtil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <set>

using namespace ctest;

namespace {

CGcryptSSLCipher& Cipher()
{
    CGcryptSSLCipher* c = ZuGetTLSRecordCipher();
    EXPECT_NE(c, nullptr);
    return *c;
}

constexpr int kSHA256 = 8, kSHA384 = 9, kAES = 7, kAES256 = 9, kCHACHA = 316;
constexpr int kGCM = 9, kPOLY = 10;

// ---- the suite table

TEST(SSLCipherSuites, TableHoldsEverySuiteOnceAndEndsWithTheEndRow)
{
    size_t n = 0;
    const CTLSSuiteRow* rows = CGcryptSSLCipher::SuiteTable(&n);
    ASSERT_EQ(n, 240u);
    EXPECT_EQ(rows[239].nNumber, 0xFFFFFFFFu);
    std::set<uint32_t> seen;
    std::map<int, int> kx;
    for (size_t i = 0; i < 239; ++i) {
        EXPECT_TRUE(seen.insert(rows[i].nNumber).second) << std::hex << rows[i].nNumber;
        ++kx[rows[i].nKeyExchange];
    }
    EXPECT_EQ(kx[16], 30);
    EXPECT_EQ(kx[18], 17);
    EXPECT_EQ(kx[20], 15);
    EXPECT_EQ(kx[19], 2);
    EXPECT_EQ(kx[17], 175);
}

// Every number finds the row the table holds for it, and only numbers of the table find one.
TEST(SSLCipherSuites, EveryNumberFindsItsOwnRow)
{
    size_t n = 0;
    const CTLSSuiteRow* rows = CGcryptSSLCipher::SuiteTable(&n);
    std::map<uint32_t, const CTLSSuiteRow*> expected;
    for (size_t i = 0; i < n && rows[i].nNumber != 0xFFFFFFFF; ++i)
        expected.emplace(rows[i].nNumber, &rows[i]);
    for (uint32_t number = 0; number <= 0x10000; ++number) {
        const auto it = expected.find(number);
        ASSERT_EQ(it == expected.end() ? nullptr : it->second, CGcryptSSLCipher::FindSuite(number))
            << std::hex << number;
    }
    EXPECT_EQ(nullptr, CGcryptSSLCipher::FindSuite(0xFFFFFFFFu)) << "the end row is no suite";
}

TEST(SSLCipherSuites, LookUp)
{
    for (uint32_t none : {0x1304u, 0xCCA8u, 0xFFFFu, 0u})
        EXPECT_EQ(CGcryptSSLCipher::FindSuite(none), nullptr) << std::hex << none;
    struct
    {
        uint32_t number;
        int cipher, block, keyBits, effBits, digest, mode, md;
    } const cases[] = {
        {0x0061, 308, 1, 128, 56, 64, 4, 0},
        {0x0006, 307, 8, 128, 40, 64, 3, 0},
        {0x002F, kAES, 16, 128, 128, 65, 3, 0},
        {0xC02C, kAES256, 4, 256, 256, 67, kGCM, kSHA384},
        {0xC0AC, kAES, 4, 128, 128, 68, 8, 0},
        {0x1301, kAES, 16, 128, 128, 66, kGCM, kSHA256},
        {0x1303, kCHACHA, 16, 256, 256, 66, kPOLY, kSHA256},
    };
    for (const auto& c : cases) {
        const CTLSSuiteRow* r = CGcryptSSLCipher::FindSuite(c.number);
        ASSERT_NE(r, nullptr) << std::hex << c.number;
        EXPECT_EQ(r->nCipher, c.cipher);
        EXPECT_EQ(r->nBlockSize, c.block);
        EXPECT_EQ(r->nKeyBits, c.keyBits);
        EXPECT_EQ(r->nEffectiveBits, c.effBits);
        EXPECT_EQ(r->nDigest, c.digest);
        EXPECT_EQ(r->nMode, c.mode);
        EXPECT_EQ(r->nMD, c.md);
        EXPECT_EQ(r->wCode, static_cast<WORD>(c.number));
    }
    EXPECT_EQ(CGcryptSSLCipher::FindSuite(0xC0AD)->nKeyExchange, 19);
    EXPECT_EQ(CGcryptSSLCipher::DigestToHashAlgo(66), kSHA256);
    EXPECT_EQ(CGcryptSSLCipher::DigestToHashAlgo(67), kSHA384);
    EXPECT_EQ(CGcryptSSLCipher::DigestToHashAlgo(65), 0);
}

// ---- loading

const char* g_refused = nullptr;
void* OpenReal(const char* soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}
void* OpenNothing(const char*)
{
    return nullptr;
}
void* SymbolExcept(void* m, const char* name)
{
    return (g_refused && std::strcmp(name, g_refused) == 0) ? nullptr : dlsym(m, name);
}
void CloseReal(void* m)
{
    dlclose(m);
}
const char* NoError()
{
    return "refused by the test";
}

TEST(SSLCipherLoading, MissingLibraryOrEntryPointLeavesNoCipher)
{
    CZuTraceTail trace;
    const ZuLibraryLoader none = {&OpenNothing, &SymbolExcept, &CloseReal, &NoError};
    ZuSetLibraryLoader(&none);
    CGcryptSSLCipher a;
    EXPECT_FALSE(a.Init());
    ZuSetLibraryLoader(nullptr);
    EXPECT_FALSE(a.Init()) << "a failed load stays failed";

    const ZuLibraryLoader partial = {&OpenReal, &SymbolExcept, &CloseReal, &NoError};
    g_refused = "gcry_cipher_checktag";
    ZuSetLibraryLoader(&partial);
    CGcryptSSLCipher b;
    EXPECT_FALSE(b.Init());
    EXPECT_FALSE(b.IsLoaded());
    ZuSetLibraryLoader(nullptr);
    g_refused = nullptr;
    CGcryptSSLCipher c;
    EXPECT_TRUE(c.Init());
    EXPECT_TRUE(c.Init());
    if (trace.IsAvailable()) {
        EXPECT_FALSE(trace.MessagesWith("WARNING: failed to load libgcrypt").empty());
        EXPECT_FALSE(trace.MessagesWith("'gcry_cipher_checktag' is not exported").empty());
        EXPECT_FALSE(trace.MessagesWith("some required exports from it are missing").empty());
        EXPECT_FALSE(trace.MessagesWith("CSSLCipher::Init(), libgcrypt ver=").empty());
    }
}

TEST(SSLCipherLoading, InstallsBehindTheRecordCipherHook)
{
    CSSLCipher* oldTls = GetSSLCipher();
    CSSLCipher* oldQuic = GetQUICSSLCipher();
    ASSERT_TRUE(ZuInstallRecordCiphers());
    EXPECT_EQ(GetSSLCipher(), ZuGetTLSRecordCipher());
    EXPECT_EQ(GetQUICSSLCipher(), ZuGetQUICRecordCipher());
    EXPECT_NE(GetSSLCipher(), GetQUICSSLCipher());
    ZuSetSSLCiphers(oldTls, oldQuic);
}

// ---- HKDF (RFC 5869)

TEST(SSLCipherHKDF, RFC5869Vectors)
{
    struct
    {
        const char *prk, *info, *okm;
    } const cases[] = {
        {"077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5", "f0f1f2f3f4f5f6f7f8f9",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04", "",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cases) {
        const Bytes prk = Hex(c.prk), info = Hex(c.info), okm = Hex(c.okm);
        Bytes out(okm.size());
        ASSERT_EQ(
            Cipher().HKDFExpand(kSHA256, prk.data(), prk.size(), info.data(), info.size(), out.data(), out.size()), 0);
        EXPECT_EQ(ToHex(out), c.okm);
    }
}

TEST(SSLCipherHKDF, OutputLengthLimits)
{
    const Bytes key(32, 1);
    Bytes out(255 * 32 + 1);
    EXPECT_NE(Cipher().HKDFExpand(kSHA256, key.data(), 32, nullptr, 0, out.data(), 0), 0);
    EXPECT_NE(Cipher().HKDFExpand(kSHA256, key.data(), 32, nullptr, 0, out.data(), 255 * 32 + 1), 0);
    EXPECT_EQ(Cipher().HKDFExpand(kSHA256, key.data(), 32, nullptr, 0, out.data(), 255 * 32), 0);
    EXPECT_NE(Cipher().HKDFExpand(999, key.data(), 32, nullptr, 0, out.data(), 16), 0);
}

// ---- TLS 1.3 (RFC 8448) and QUIC (RFC 9001 appendix A)

struct StateFor : CTLS13CipherState
{
    StateFor(const Bytes& secret, int cipher, int mode, int md, bool quic)
    {
        bQUIC = quic;
        nCipher = cipher;
        nMode = mode;
        nMD = md;
        SetSecret(secret.data(), secret.size());
    }
};

TEST(SSLCipherTLS13, RFC8448TrafficKeysAndRecord)
{
    struct
    {
        const char *secret, *key, *iv;
    } const cases[] = {
        {"b67b7d690cc16c4e75e54213cb2d37b4e9c912bcded9105d42befd59d391ad38", "3fce516009c21727d0f2e4e86ee403bc",
         "5d313eb2671276ee13000b30"},
        {"a11af9f05531f856ad47116b45a950328204b4f44bfb6b3a4b4f1f3fcb631643", "9f02283b6c9c07efc26bb9f2ac92e356",
         "cf782b88dd83549aadf1e984"},
    };
    for (const auto& c : cases) {
        StateFor st(Hex(c.secret), kAES, kGCM, kSHA256, false);
        ASSERT_TRUE(Cipher().DeriveTrafficKeys(st, TRUE));
        EXPECT_EQ(ToHex(Bytes(st.iv, st.iv + 12)), c.iv);
        // The key: a record sealed with it opens with an independent GCM of the expected key.
        Bytes data = Hex("00112233445566778899"), tag(16);
        const Bytes aad = Hex("170303001a");
        const Bytes plain = data;
        ASSERT_TRUE(Cipher().EncryptAEAD(st, st.iv, 5, aad.data(), aad.size(), data.data(), data.size(), tag.data()));
        Bytes nonce(st.iv, st.iv + 12);
        nonce[11] ^= 5;
        EXPECT_EQ(GcmSealRef(Hex(c.key), nonce, aad, plain), Concat(data, tag));
        BOOL failed = 0;
        ASSERT_TRUE(
            Cipher().DecryptAEAD(st, st.iv, 5, aad.data(), aad.size(), data.data(), data.size(), tag.data(), &failed));
        EXPECT_EQ(data, plain);
        tag[0] ^= 1;
        EXPECT_FALSE(
            Cipher().DecryptAEAD(st, st.iv, 5, aad.data(), aad.size(), data.data(), data.size(), tag.data(), &failed));
        EXPECT_TRUE(failed);
    }
}

TEST(SSLCipherTLS13, SecretMustHaveTheHashLength)
{
    CZuTraceTail trace;
    StateFor st(Bytes(48, 7), kAES, kGCM, kSHA256, false);
    EXPECT_FALSE(Cipher().DeriveTrafficKeys(st, TRUE));
    StateFor big(Bytes(64, 7), kAES256, kGCM, kSHA384, false);
    EXPECT_FALSE(Cipher().DeriveTrafficKeys(big, TRUE));
    StateFor ok(Bytes(48, 7), kAES256, kGCM, kSHA384, false);
    EXPECT_TRUE(Cipher().DeriveTrafficKeys(ok, TRUE));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: invalid secr len").size(), 2u);
    }
}

TEST(SSLCipherQUIC, RFC9001InitialSecretsKeysAndMasks)
{
    const Bytes dcid = Hex("8394c8f03e515708");
    struct
    {
        BOOL client;
        const char *secret, *key, *iv, *hp, *sample, *mask;
    } const cases[] = {
        {1, "c00cf151ca5be075ed0ebfb5c80323c42d6b7db67881289af4008f1f6c357aea", "1f369613dd76d5467730efcbe3b1a22d",
         "fa044b2f42a3fd3b46fb255c", "9f50449e04a0e810283a1e9933adedd2", "d1b1c98dd7689fb8ec11d242b123dc9b",
         "437b9aec36"},
        {0, "3c199828fd139efd216c155ad844cc81fb82fa8d7446fa7d78be803acdda951b", "cf3a5331653c364c88f0f379b6067e37",
         "0ac1493ca1905853b0bba03e", "c206b8d9b9f0f37644430b490eeaa314", "2cd0991cd25b0aac406a5816b6394100",
         "2ec0d8356a"},
    };
    for (const auto& c : cases) {
        BYTE secret[32];
        ASSERT_TRUE(Cipher().DeriveQUICInitialSecret(c.client, 1, dcid.data(), dcid.size(), secret));
        EXPECT_EQ(ToHex(Bytes(secret, secret + 32)), c.secret);
        Bytes key(16), hp(16);
        Cipher().HKDFExpandLabel(kSHA256, secret, 32, "tls13 ", "quic key", key.data(), 16);
        Cipher().HKDFExpandLabel(kSHA256, secret, 32, "tls13 ", "quic hp", hp.data(), 16);
        EXPECT_EQ(ToHex(key), c.key);
        EXPECT_EQ(ToHex(hp), c.hp);
        StateFor st(Bytes(secret, secret + 32), kAES, kGCM, kSHA256, true);
        ASSERT_TRUE(Cipher().DeriveTrafficKeys(st, TRUE));
        EXPECT_EQ(ToHex(Bytes(st.iv, st.iv + 12)), c.iv);
        BYTE mask[5] = {};
        EXPECT_TRUE(Cipher().MakeHeaderProtectionMask(st, Hex(c.sample).data(), mask, kAES));
        EXPECT_EQ(ToHex(Bytes(mask, mask + 5)), c.mask);
    }
    // Other salts give other secrets.
    BYTE v1[32], d29[32], d23[32];
    Cipher().DeriveQUICInitialSecret(1, 1, dcid.data(), dcid.size(), v1);
    Cipher().DeriveQUICInitialSecret(1, 29, dcid.data(), dcid.size(), d29);
    Cipher().DeriveQUICInitialSecret(1, 23, dcid.data(), dcid.size(), d23);
    EXPECT_NE(0, std::memcmp(v1, d29, 32));
    EXPECT_NE(0, std::memcmp(d29, d23, 32));
}

TEST(SSLCipherQUIC, RFC9001ChaCha20ShortHeaderPacket)
{
    const Bytes secret = Hex("9ac312a7f877468ebe69422748ad00a15443f18203a07d6060f688f30f21632b");
    StateFor st(secret, kCHACHA, kPOLY, kSHA256, true);
    ASSERT_TRUE(Cipher().DeriveTrafficKeys(st, TRUE));
    EXPECT_EQ(ToHex(Bytes(st.iv, st.iv + 12)), "e0459b3474bdd0e44a41c144");
    Bytes ku(32);
    Cipher().HKDFExpandLabel(kSHA256, secret.data(), 32, "tls13 ", "quic ku", ku.data(), 32);
    EXPECT_EQ(ToHex(ku), "1223504755036d556342ee9361d253421a826c9ecdf3c7148684b36b714881f9");

    // Packet number 654360564, header 4200bff4, payload 01.
    const Bytes header = Hex("4200bff4");
    Bytes payload = Hex("01"), tag(16);
    ASSERT_TRUE(
        Cipher().EncryptAEAD(st, st.iv, 654360564, header.data(), header.size(), payload.data(), 1, tag.data()));
    Bytes packet = Concat(Concat(header, payload), tag);
    BYTE mask[5] = {};
    ASSERT_TRUE(Cipher().MakeHeaderProtectionMask(st, packet.data() + 5, mask, kCHACHA));
    EXPECT_EQ(ToHex(Bytes(mask, mask + 5)), "aefefe7d03");
    packet[0] ^= mask[0] & 0x1f;
    for (int i = 0; i < 3; ++i)
        packet[1 + i] ^= mask[1 + i];
    EXPECT_EQ(ToHex(packet), "4cfe4189655e5cd55c41f69080575d7999c25a5bfb");
}

TEST(SSLCipherTLS13, KeyUpdateMatchesOpenSSL)
{
    ZU_REQUIRE_TOOL("openssl");
    for (int md : {kSHA256, kSHA384}) {
        const size_t n = md == kSHA256 ? 32 : 48;
        Bytes secret(n);
        for (size_t i = 0; i < n; ++i)
            secret[i] = static_cast<BYTE>(i * 7 + 3);
        const std::string expect =
            OpenSSLKdf({"-keylen", std::to_string(n), "-kdfopt", "mode:EXPAND_ONLY", "-kdfopt",
                        md == kSHA256 ? "digest:SHA256" : "digest:SHA384", "-kdfopt", "hexkey:" + ToHex(secret),
                        "-kdfopt", "prefix:tls13 ", "-kdfopt", "label:traffic upd", "TLS13-KDF"});
        ASSERT_TRUE(Cipher().UpdateTrafficSecret(md, secret.data(), secret.size()));
        EXPECT_EQ(ToHex(secret), expect);
    }
}

TEST(SSLCipherPRF, MatchesOpenSSL)
{
    ZU_REQUIRE_TOOL("openssl");
    const Bytes secret = Hex("0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f30313233");
    const Bytes cr(32, 0xA1), sr(32, 0x5B);
    const std::string label = "key expansion";
    const Bytes seed = Concat(Concat(Bytes(label.begin(), label.end()), sr), cr);
    for (size_t secretLen : {secret.size(), secret.size() - 1}) {
        const Bytes s(secret.begin(), secret.begin() + static_cast<ptrdiff_t>(secretLen));
        Bytes mine(104);
        ASSERT_TRUE(Cipher().TLS10PRF(s.data(), s.size(), label.c_str(), sr.data(), sr.size(), cr.data(), cr.size(),
                                      mine.data(), mine.size()));
        EXPECT_EQ(ToHex(mine), OpenSSLKdf({"-keylen", "104", "-kdfopt", "digest:MD5-SHA1", "-kdfopt",
                                           "hexsecret:" + ToHex(s), "-kdfopt", "hexseed:" + ToHex(seed), "TLS1-PRF"}))
            << "secret of " << secretLen << " octets";
    }
    for (int md : {kSHA256, kSHA384}) {
        Bytes mine(136);
        ASSERT_TRUE(
            Cipher().PHash(secret.data(), secret.size(), seed.data(), seed.size(), md, mine.data(), mine.size()));
        EXPECT_EQ(ToHex(mine),
                  OpenSSLKdf({"-keylen", "136", "-kdfopt", md == kSHA256 ? "digest:SHA256" : "digest:SHA384", "-kdfopt",
                              "hexsecret:" + ToHex(secret), "-kdfopt", "hexseed:" + ToHex(seed), "TLS1-PRF"}));
    }
}

TEST(SSLCipherHKDF, ExpandAndExpandLabelMatchOpenSSL)
{
    ZU_REQUIRE_TOOL("openssl");
    const Bytes key = Hex("9b2188e9b2fc6d64d71dc329900e20bb41915000f678aa839cbb797cb7d8332c");
    const Bytes info = Hex("00102074");
    Bytes out(77);
    ASSERT_EQ(Cipher().HKDFExpand(kSHA384, key.data(), key.size(), info.data(), info.size(), out.data(), out.size()),
              0);
    EXPECT_EQ(ToHex(out), OpenSSLKdf({"-keylen", "77", "-kdfopt", "mode:EXPAND_ONLY", "-kdfopt", "digest:SHA384",
                                      "-kdfopt", "hexkey:" + ToHex(key), "-kdfopt", "hexinfo:" + ToHex(info), "HKDF"}));
    Bytes label(12);
    ASSERT_TRUE(Cipher().HKDFExpandLabel(kSHA256, key.data(), key.size(), "tls13 ", "iv", label.data(), 12));
    EXPECT_EQ(ToHex(label),
              OpenSSLKdf({"-keylen", "12", "-kdfopt", "mode:EXPAND_ONLY", "-kdfopt", "digest:SHA256", "-kdfopt",
                          "hexkey:" + ToHex(key), "-kdfopt", "prefix:tls13 ", "-kdfopt", "label:iv", "TLS13-KDF"}));
}

// ---- the length callback of QUIC CRYPTO data

TEST(SSLCipherMeasure, CryptoHandshakeMessage)
{
    int32_t pos = 0;
    EXPECT_EQ(MeasureCryptoHandshakeMsg(nullptr, Bits(Hex("010000")), pos), 0);
    Bytes hello = Hex("01000064");
    hello.resize(4 + 100, 0x33);
    EXPECT_EQ(MeasureCryptoHandshakeMsg(nullptr, Bits(hello), pos), 2);
    EXPECT_EQ(pos, 832);
    pos = 0;
    Bytes shortHello = hello;
    shortHello.pop_back();
    EXPECT_EQ(MeasureCryptoHandshakeMsg(nullptr, Bits(shortHello), pos), 0);
    EXPECT_EQ(pos, 0);
    // Data that is no TLS handshake (a type above 24) is skipped to its end, so the stream never
    // stalls on it.
    Bytes type25 = Hex("1900000000000000");
    EXPECT_EQ(MeasureCryptoHandshakeMsg(nullptr, Bits(type25), pos), 1);
    EXPECT_EQ(pos, 64);
    pos = 0;
    Bytes type24 = Hex("18000000");
    EXPECT_EQ(MeasureCryptoHandshakeMsg(nullptr, Bits(type24), pos), 2);
    EXPECT_EQ(pos, 32);
}

} // namespace
