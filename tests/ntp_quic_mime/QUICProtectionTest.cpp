// QUIC packet protection on encoding and decoding: the RFC 9001 sample packets (A.3 server
// Initial, A.5 ChaCha20 short header) encoded from their clear payloads to the exact octets and
// decoded back, full packet numbers rebuilt from the largest one decrypted, SHA-384 secrets,
// Initials protected and unprotected by python3-cryptography with each initial salt, and an
// encryption failure that fails the send instead of emptying the payload.
#include "QUICTestFixture.h"
#include "tests/support/ExternalTool.h"

#include <unistd.h>

using namespace qtest;

namespace {

const char* kPython = "/usr/bin/python3";

class QUICProtection : public ::testing::Test
{
protected:
    QUICDefs d;
    QUICConnection c;
    const CZuDTD* Type(const char* name) const { return QUICDefs::TypeAt(d.quic.m_QUIC, name); }
    std::unique_ptr<CZuDV> New(const char* type) const
    {
        return std::unique_ptr<CZuDV>(Type(type)->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    }
};

const char* kServerInitialPayload =
    "02000000000600405a020000560303eefce7f7b37ba1d1632e96677825ddf73988cfc79825df566dc5430b9a045a1200130100002e0033"
    "0024001d00209d3c940d89690b84d08a60993c144eca684d1081287c834d5311bcf32bb9da1a002b00020304";
const char* kServerInitialProtected =
    "cf000000010008f067a5502a4262b5004075c0d95a482cd0991cd25b0aac406a5816b6394100f37a1c69797554780bb38cc5a99f5ede4cf73c"
    "3ec2493a1839b3dbcba3f6ea46c5b7684df3548e7ddeb9c3bf9c73cc3f3bded74b562bfb19fb84022f8ef4cdd93795d77d06edbb7aaf2f5889"
    "1850abbdca3d20398c276456cbc42158407dd074ee";

} // namespace

// RFC 9000 A.3 and the boundaries of the packet-number window.
TEST(QUICPacketNumber, RebuiltNextToTheLargest)
{
    const struct
    {
        int64_t largest;
        uint64_t truncated;
        int32_t bits;
        uint64_t full;
    } cases[] = {
        {0xa82f30ea, 0x9b32, 16, 0xa82f9b32},
        {-1, 0x12, 8, 0x12},
        {255, 0x00, 8, 256},
        {299, 0x2c, 8, 300},   // 300 in one octet after 299
        {2000, 0xd1, 8, 2001}, // numbers past 2,000 in one octet
        {2000, 0xcf, 8, 1999}, // a reordered packet just below the largest
        {654360563, 0x00bff4, 24, 654360564},
        {0, 0xff, 8, 0xff}, // no wrap below zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZuQUICDecodePacketNumber(c.largest, c.truncated, c.bits), c.full) << c.largest << " " << c.truncated;
}

// RFC 9001 A.3: the server Initial, built from its clear payload, is the sample's exact octets.
TEST_F(QUICProtection, ServerInitialEncodesToTheRFCOctetsAndBack)
{
    c.SetInitialSecrets(Unhex("8394c8f03e515708"));
    auto v = New("Initial");
    SetNum(v.get(), "Packet Number Length", 1);
    SetNum(v.get(), "Version", 1);
    SetNum(v.get(), "Destination Connection ID Length", 0);
    SetNum(v.get(), "Source Connection ID Length", 8);
    SetBytes(v.get(), "Source Connection ID", Unhex("f067a5502a4262b5"));
    SetNum(v.get(), "Token Length", 0);
    SetNum(v.get(), "Packet Number", 1);
    SetBytes(v.get(), "Data (clear)", Unhex(kServerInitialPayload));
    Bytes out;
    ASSERT_EQ(c.EncodePacket(v.get(), FALSE, out), 0);
    EXPECT_EQ(Hex(out), kServerInitialProtected);
    EXPECT_EQ(Num(v.get(), "Length"), 117);

    std::unique_ptr<CZuDV> back;
    int32_t end = 0;
    ASSERT_TRUE(c.DecodePacket(Type("Initial"), Unhex(kServerInitialProtected), FALSE, back, &end).empty());
    EXPECT_EQ(end, static_cast<int32_t>(out.size() * 8));
    EXPECT_EQ(Num(back.get(), "Packet Number"), 1);
    EXPECT_EQ(Num(back.get(), "Packet Number Length"), 1);
    EXPECT_EQ(OctetsAt(back.get(), "Data (clear)"), Unhex(kServerInitialPayload));
    EXPECT_EQ(Num(c.Conn(), "Server Largest Initial Packet Number"), 1);
    // Re-encoding the decoded packet gives the captured octets.
    Bytes again;
    ASSERT_EQ(c.EncodePacket(back.get(), FALSE, again), 0);
    EXPECT_EQ(Hex(again), kServerInitialProtected);
}

// RFC 9001 A.5: ChaCha20-Poly1305 short header; packet number 654360564 sent in three octets.
TEST_F(QUICProtection, ChaChaShortHeaderAndTheRebuiltPacketNumber)
{
    const Bytes secret = Unhex("9ac312a7f877468ebe69422748ad00a15443f18203a07d6060f688f30f21632b");
    SetNum(c.Conn(), "Cipher Suite", 0x1303);
    SetBytes(c.Conn(), "Client Traffic Secret", secret);
    SetBytes(c.Conn(), "Client DCID", Bytes());
    auto v = New("1-RTT");
    SetNum(v.get(), "Spin bit", 0);
    SetNum(v.get(), "Key phase", 0);
    SetNum(v.get(), "Packet Number Length", 2);
    SetBytes(v.get(), "CID", Bytes());
    SetNum(v.get(), "Packet Number", 654360564);
    SetBytes(v.get(), "Data (clear)", Unhex("01"));
    Bytes out;
    ASSERT_EQ(c.EncodePacket(v.get(), TRUE, out), 0);
    EXPECT_EQ(Hex(out), "4cfe4189655e5cd55c41f69080575d7999c25a5bfb");

    // Without the largest number the truncated 0x00bff4 gives the wrong nonce: the tag fails.
    std::unique_ptr<CZuDV> back;
    EXPECT_EQ(c.DecodePacket(Type("1-RTT"), out, TRUE, back), std::vector<int32_t>{62023});
    SetNum(c.Conn(), "Client Largest Application Packet Number", 654360000);
    ASSERT_TRUE(c.DecodePacket(Type("1-RTT"), out, TRUE, back).empty());
    EXPECT_EQ(Num(back.get(), "Packet Number"), 654360564);
    EXPECT_EQ(OctetsAt(back.get(), "Data (clear)"), Unhex("01"));
    EXPECT_EQ(Num(c.Conn(), "Client Largest Application Packet Number"), 654360564);
}

// A long run of 1-RTT packets with one-octet packet numbers: every one decrypts (the numbers
// pass 255 and 2,000), with SHA-256 and SHA-384 suites.
TEST_F(QUICProtection, LongRunsOfOneOctetNumbersAndSha384Secrets)
{
    for (int suite : {0x1301, 0x1302, 0x1303}) {
        const Bytes secret(suite == 0x1302 ? 48 : 32, static_cast<uint8_t>(suite));
        SetNum(c.Conn(), "Cipher Suite", suite);
        SetBytes(c.Conn(), "Server Traffic Secret", secret);
        SetBytes(c.Conn(), "Server DCID", Unhex("0102030405060708"));
        SetNum(c.Conn(), "Server Largest Application Packet Number", 0);
        for (int64_t pn = 1; pn <= 2100; pn += (pn < 250 || pn > 1990) ? 1 : 97) {
            auto v = New("1-RTT");
            SetNum(v.get(), "Spin bit", 0);
            SetNum(v.get(), "Key phase", 0);
            SetNum(v.get(), "Packet Number Length", 0);
            SetBytes(v.get(), "CID", Unhex("0102030405060708"));
            SetNum(v.get(), "Packet Number", pn);
            const Bytes payload = {0x01, 0x00, 0x00, static_cast<uint8_t>(pn), 0x1e};
            SetBytes(v.get(), "Data (clear)", payload);
            Bytes out;
            ASSERT_EQ(c.EncodePacket(v.get(), FALSE, out), 0);
            ASSERT_EQ(out.size(), 1 + 8 + 1 + payload.size() + 16);
            std::unique_ptr<CZuDV> back;
            ASSERT_TRUE(c.DecodePacket(Type("1-RTT"), out, FALSE, back).empty()) << suite << " " << pn;
            EXPECT_EQ(Num(back.get(), "Packet Number"), pn);
            EXPECT_EQ(OctetsAt(back.get(), "Data (clear)"), payload);
        }
    }
}

namespace {

// A record cipher whose payload encryption fails.
class CFailingCipher : public CSSLCipher
{
public:
    explicit CFailingCipher(CSSLCipher* real) : m_real(real) {}
    const CTLSCipherSuite* FindCipherSuite(WORD code) const override { return m_real->FindCipherSuite(code); }
    BOOL TLS13_Prepare_Chiphers(CTLS13CipherState& state, BOOL withPayloadKey) const override
    {
        return m_real->TLS13_Prepare_Chiphers(state, withPayloadKey);
    }
    BOOL TLS13_Decrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen,
                               BYTE* data, size_t len, const BYTE* tag, BOOL* tagFailed) const override
    {
        return m_real->TLS13_Decrypt_Payload(state, iv, seq, aad, aadLen, data, len, tag, tagFailed);
    }
    BOOL TLS13_Encrypt_Payload(CTLS13CipherState&, const BYTE*, uint64_t, const BYTE*, size_t, BYTE*, size_t,
                               BYTE*) const override
    {
        return FALSE;
    }
    BOOL DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                        const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen, const BYTE* history,
                        size_t historyLen, BYTE* out, size_t* outLen, BYTE* cipherCopy, size_t* cipherCopyLen,
                        BYTE* clearCopy, size_t* clearCopyLen, BOOL* authFailed) const override
    {
        return m_real->DecryptTLSData(keys, byClient, versionIdx, data, len, aad, aadLen, explicitIV, ivLen, history,
                                      historyLen, out, outLen, cipherCopy, cipherCopyLen, clearCopy, clearCopyLen,
                                      authFailed);
    }
    BOOL DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                 BYTE out[32]) const override
    {
        return m_real->DeriveQUICInitialSecret(clientSide, saltSelector, cid, cidLen, out);
    }
    BOOL MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5],
                                  int32_t cipherKind) const override
    {
        return m_real->MakeHeaderProtectionMask(state, sample, mask, cipherKind);
    }

private:
    CSSLCipher* m_real;
};

} // namespace

TEST_F(QUICProtection, FailedEncryptionFailsTheSendAndOtherGapsSendPlainly)
{
    c.SetInitialSecrets(Unhex("8394c8f03e515708"));
    auto v = New("Initial");
    SetNum(v.get(), "Packet Number Length", 3);
    SetNum(v.get(), "Version", 1);
    SetNum(v.get(), "Destination Connection ID Length", 8);
    SetBytes(v.get(), "Destination Connection ID", Unhex("8394c8f03e515708"));
    SetNum(v.get(), "Source Connection ID Length", 0);
    SetNum(v.get(), "Token Length", 0);
    SetNum(v.get(), "Packet Number", 2);
    SetBytes(v.get(), "Data (clear)", Bytes(40, 0));
    CSSLCipher* tls = GetSSLCipher();
    CSSLCipher* real = GetQUICSSLCipher();
    CFailingCipher failing(real);
    ZuSetSSLCiphers(tls, &failing);
    Bytes out;
    EXPECT_EQ(c.EncodePacket(v.get(), TRUE, out), 62023);
    ZuSetSSLCiphers(tls, real);
    EXPECT_EQ(c.EncodePacket(v.get(), TRUE, out), 0);
    EXPECT_EQ(out.size(), 1u + 4 + 1 + 8 + 1 + 1 + 1 + 4 + 40 + 16);

    // A server's 0-RTT packet and a Version Negotiation packet go out as they are.
    auto zero = New("0-RTT");
    SetNum(zero.get(), "Packet Number Length", 0);
    SetNum(zero.get(), "Version", 1);
    SetNum(zero.get(), "Destination Connection ID Length", 0);
    SetNum(zero.get(), "Source Connection ID Length", 0);
    SetNum(zero.get(), "Packet Number", 5);
    SetBytes(zero.get(), "Data (ciphered)", Unhex("aabbcc"));
    SetBytes(zero.get(), "Data (clear)", Unhex("01"));
    ASSERT_EQ(c.EncodePacket(zero.get(), FALSE, out), 0);
    EXPECT_EQ(Hex(out), "d00000000100000405aabbcc");
    auto vn = New("Version Negotiation");
    SetNum(vn.get(), "Unused", 0x2a);
    SetNum(vn.get(), "Destination Connection ID Length", 0);
    SetNum(vn.get(), "Source Connection ID Length", 0);
    SetNum(vn.get(), "Supported Version", 1);
    ASSERT_EQ(c.EncodePacket(vn.get(), FALSE, out), 0);
    EXPECT_EQ(Hex(out), "aa00000000000000000001");
}

namespace {

// Protects a client Initial (4-octet packet number, no SCID or token) or unprotects one and
// prints the packet number and the clear payload, with the salt of the version.
const char* kInitialScript = R"PY(
import hmac, hashlib, struct, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
SALTS = {1: "38762cf7f55934b34d179ae6a4c80cadccbb7f0a", 0xff00001d: "afbfec289993d24c9e9786f19c6111e04390a899"}
OLD = "c3eef712c72ebb5a11a7d2432bb46365bef9f502"
def label(secret, name, n):
    full = b"tls13 " + name
    info = struct.pack(">HB", n, len(full)) + full + b"\x00"
    out, t, i = b"", b"", 1
    while len(out) < n:
        t = hmac.new(secret, t + info + bytes([i]), hashlib.sha256).digest(); out += t; i += 1
    return out[:n]
def keys(version, dcid, who):
    init = hmac.new(bytes.fromhex(SALTS.get(version, OLD)), dcid, hashlib.sha256).digest()
    s = label(init, who, 32)
    return label(s, b"quic key", 16), label(s, b"quic iv", 12), label(s, b"quic hp", 16)
def mask(hp, sample):
    e = Cipher(algorithms.AES(hp), modes.ECB()).encryptor()
    return e.update(sample)
def varint2(n): return bytes([0x40 | (n >> 8), n & 0xff])
mode, version, dcid = sys.argv[1], int(sys.argv[2], 16), bytes.fromhex(sys.argv[3])
key, iv, hp = keys(version, dcid, b"client in")
if mode == "protect":
    pn, payload = int(sys.argv[4]), bytes.fromhex(sys.argv[5])
    hdr = bytes([0xc3]) + version.to_bytes(4, "big") + bytes([len(dcid)]) + dcid + b"\x00\x00"
    hdr += varint2(4 + len(payload) + 16) + pn.to_bytes(4, "big")
    nonce = bytes(a ^ b for a, b in zip(iv, pn.to_bytes(12, "big")))
    pkt = bytearray(hdr + AESGCM(key).encrypt(nonce, payload, hdr))
    off = len(hdr) - 4
    m = mask(hp, bytes(pkt[off + 4:off + 20]))
    pkt[0] ^= m[0] & 0x0f
    for i in range(4): pkt[off + i] ^= m[1 + i]
    print(pkt.hex())
else:
    pkt = bytearray(bytes.fromhex(sys.argv[4]))
    off = 6 + len(dcid) + 2 + 2
    m = mask(hp, bytes(pkt[off + 4:off + 20]))
    pkt[0] ^= m[0] & 0x0f
    n = (pkt[0] & 3) + 1
    for i in range(n): pkt[off + i] ^= m[1 + i]
    pn = int.from_bytes(pkt[off:off + n], "big")
    nonce = bytes(a ^ b for a, b in zip(iv, pn.to_bytes(12, "big")))
    clear = AESGCM(key).decrypt(nonce, bytes(pkt[off + n:]), bytes(pkt[:off + n]))
    print(pn, clear.hex())
)PY";

bool HaveCryptography()
{
    if (access(kPython, X_OK) != 0) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", "import cryptography"}, "", out) == 0;
}

} // namespace

TEST_F(QUICProtection, PythonProtectsAndUnprotectsInitialsWithEachSalt)
{
    if (!HaveCryptography()) GTEST_SKIP() << "python3-cryptography is not installed";
    const Bytes dcid = Unhex("0011223344556677");
    for (const char* version : {"00000001", "ff00001d", "ff00001b"}) {
        QUICConnection c; // a new connection per version
        // Theirs to ours.
        Bytes payload = Unhex("060040080100000401020304");
        payload.resize(1100, 0);
        std::string out;
        ASSERT_EQ(
            ZuTestRunTool(kPython, {"-c", kInitialScript, "protect", version, Hex(dcid), "7", Hex(payload)}, "", out),
            0);
        const Bytes theirs = Unhex(out.substr(0, out.find('\n')));
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(c.DecodePacket(Type("Initial"), theirs, TRUE, v).empty()) << version;
        EXPECT_EQ(Num(v.get(), "Packet Number"), 7);
        EXPECT_EQ(OctetsAt(v.get(), "Data (clear)"), payload);
        EXPECT_EQ(OctetsAt(c.Conn(), "Client DCID"), dcid);
        // Ours to theirs: the decoded packet with another number and payload.
        SetNum(v.get(), "Packet Number", 8);
        payload[12] = 0x55;
        SetBytes(v.get(), "Data (clear)", payload);
        Bytes ours;
        ASSERT_EQ(c.EncodePacket(v.get(), TRUE, ours), 0);
        ASSERT_EQ(ZuTestRunTool(kPython, {"-c", kInitialScript, "unprotect", version, Hex(dcid), Hex(ours)}, "", out),
                  0);
        EXPECT_EQ(out, "8 " + Hex(payload) + "\n") << version;
    }
}
