// QUIC packet protection: client Initials protected by python3-cryptography per RFC 9001 decode
// to the packet numbers and frames that were encoded (and that tshark shows), initial secrets
// are derived once per DCID, 1-RTT packets decode with 32- and 48-octet traffic secrets, and the
// header protection touches only the bits it should.
#include "TLSTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

Bytes Unhex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<BYTE>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

struct CPyPacket
{
    Bytes packet;
    int64_t pn;
    Bytes payload;
};

bool HaveCryptography()
{
    if (access(kPython, X_OK) != 0) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", "import cryptography"}, "", out) == 0;
}

std::vector<CPyPacket> PythonInitials(const std::string& pcap, const std::string& dcid, std::vector<int> pns)
{
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    std::vector<std::string> args = {std::string(dir ? dir : "data") + "/quic_initial.py", pcap, dcid};
    for (int pn : pns)
        args.push_back(std::to_string(pn));
    std::string out;
    EXPECT_EQ(ZuTestRunTool(kPython, args, "", out), 0);
    std::vector<CPyPacket> packets;
    std::istringstream in(out);
    std::string hex, payload;
    int64_t pn;
    while (in >> hex >> pn >> payload)
        packets.push_back({Unhex(hex), pn, Unhex(payload)});
    return packets;
}

TEST(QUIC, PythonProtectedInitialsDecodeAndTsharkAgrees)
{
    if (!HaveCryptography()) GTEST_SKIP() << "python3-cryptography is not installed";
    char dir[] = "/tmp/quicXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pcap = std::string(dir) + "/initial.pcap";
    const auto packets = PythonInitials(pcap, "8394c8f03e515708", {0, 1, 77});
    ASSERT_EQ(packets.size(), 3u);

    CTLSTestTypes t;
    std::unique_ptr<CZuDV> v;
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_TRUE(t.DecodePacket(t.initial, packets[i].packet, 1, v).empty()) << i;
        EXPECT_EQ(GetInt(v.get(), "Packet Number"), packets[i].pn);
        EXPECT_EQ(GetInt(v.get(), "Packet Number Length"), 3);
        EXPECT_EQ(GetInt(v.get(), "Reserved Bits"), 0);
        EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), packets[i].payload);
        if (i == 0) {
            EXPECT_EQ(OctetsOf(t.Conn(), "Client DCID"), Unhex("8394c8f03e515708"));
            // RFC 9001 A.1: the client initial secret of this DCID.
            EXPECT_EQ(OctetsOf(t.Conn(), "Client Secret"),
                      Unhex("c00cf151ca5be075ed0ebfb5c80323c42d6b7db67881289af4008f1f6c357aea"));
            SetBytes(t.Conn(), "Server Secret", Bytes(32, 0xEE)); // not derived again for the same DCID
        }
    }
    EXPECT_EQ(OctetsOf(t.Conn(), "Server Secret"), Bytes(32, 0xEE));

    if (ZuTestToolAvailable("tshark")) {
        std::string out;
        ASSERT_EQ(ZuTestRunTool("timeout",
                                {"60", "tshark", "-n", "-r", pcap, "-d", "udp.port==443,quic", "-T", "fields", "-e",
                                 "quic.packet_number", "-e", "quic.frame_type", "-e", "quic.padding_length"},
                                "", out),
                  0);
        std::istringstream lines(out);
        std::string line;
        size_t n = 0;
        while (std::getline(lines, line)) {
            ASSERT_LT(n, packets.size());
            std::istringstream f(line);
            std::string pn, frames, padding;
            f >> pn >> frames >> padding;
            EXPECT_EQ(std::stoll(pn), packets[n].pn) << line;
            // CRYPTO (6) first: as our clear payload starts.
            EXPECT_EQ(frames.substr(0, 1), "6") << line;
            EXPECT_EQ(packets[n].payload.at(0), 6);
            // PADDING after the 24-octet CRYPTO frame, where tshark lists it.
            if (!padding.empty()) {
                EXPECT_EQ(padding, "1138") << line;
                EXPECT_EQ(frames, "6,0") << line;
            }
            ++n;
        }
        EXPECT_EQ(n, packets.size());
    }
    std::remove(pcap.c_str());
    rmdir(dir);
}

Bytes AesEcb(const Bytes& key, const Bytes& block)
{
    gcry_cipher_hd_t h;
    gcry_cipher_open(&h, key.size() == 32 ? GCRY_CIPHER_AES256 : GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(h, key.data(), key.size());
    Bytes out(16);
    gcry_cipher_encrypt(h, out.data(), 16, block.data(), 16);
    gcry_cipher_close(h);
    return out;
}

// A protected 1-RTT packet with a 4-octet packet number.
Bytes OneRTT(const Bytes& secret, const Bytes& cid, uint32_t pn, const Bytes& payload)
{
    const int md = secret.size() == 48 ? GCRY_MD_SHA384 : GCRY_MD_SHA256;
    const size_t kl = secret.size() == 48 ? 32 : 16;
    const Bytes key = CTestCipher::HkdfExpandLabel(md, secret, "quic key", kl);
    Bytes nonce = CTestCipher::HkdfExpandLabel(md, secret, "quic iv", 12);
    const Bytes hp = CTestCipher::HkdfExpandLabel(md, secret, "quic hp", kl);
    Bytes header = {0x43};
    header.insert(header.end(), cid.begin(), cid.end());
    const size_t pnOff = header.size();
    for (int i = 3; i >= 0; --i)
        header.push_back(static_cast<BYTE>(pn >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] ^= static_cast<BYTE>(uint64_t(pn) >> (8 * i));
    Bytes pkt = header;
    const Bytes sealed = CTestCipher::GcmSeal(key, nonce, header, payload);
    pkt.insert(pkt.end(), sealed.begin(), sealed.end());
    const Bytes mask = AesEcb(hp, Bytes(pkt.begin() + pnOff + 4, pkt.begin() + pnOff + 20));
    pkt[0] ^= mask[0] & 0x1F;
    for (int i = 0; i < 4; ++i)
        pkt[pnOff + i] ^= mask[1 + i];
    return pkt;
}

TEST(QUIC, OneRTTWithSha256AndSha384Secrets)
{
    for (int suite : {0x1301, 0x1302}) {
        CTLSTestTypes t;
        const Bytes secret(suite == 0x1302 ? 48 : 32, 0x5A);
        const Bytes cid = {1, 2, 3, 4, 5, 6, 7, 8};
        fieldtypes::CTLSConnView c(dynamic_cast<CZuDVStruct*>(t.Conn()), 1);
        c.SetInt("Cipher Suite", suite);
        c.SetOctets("Client DCID", cid.data(), cid.size());
        c.SetOctets("Client Traffic Secret", secret.data(), secret.size());
        const Bytes payload = {0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        std::unique_ptr<CZuDV> v;
        ASSERT_TRUE(t.DecodePacket(t.oneRTT, OneRTT(secret, cid, 0x1234, payload), 1, v).empty()) << suite;
        EXPECT_EQ(GetInt(v.get(), "Packet Number"), 0x1234);
        EXPECT_EQ(OctetsOf(v.get(), "CID"), cid);
        EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), payload);
        // A wrong secret: the tag fails.
        c.SetOctets("Client Traffic Secret", Bytes(secret.size(), 1).data(), secret.size());
        CZuExceptions errors;
        EXPECT_EQ(t.DecodePacket(t.oneRTT, OneRTT(secret, cid, 7, payload), 1, v, &errors),
                  std::vector<int32_t>{62023});
    }
}

TEST(QUIC, MissingSecretOrServerZeroRTTDecodesWithoutProtectionRemoval)
{
    CTLSTestTypes t;
    const Bytes raw = {0x43, 0xAA, 0xBB, 0xCC, 0xDD, 1,  2,  3,  4,  5,  6,  7, 8,
                       9,    10,   11,   12,   13,   14, 15, 16, 17, 18, 19, 20};
    std::unique_ptr<CZuDV> v;
    EXPECT_TRUE(t.DecodePacket(t.zeroRTT, raw, 0, v).empty());
    EXPECT_EQ(GetInt(v.get(), "Packet Number"), 0xAABBCCDD);
    // No traffic secret: traced, no "Data (clear)", no error; the CID is empty without a DCID.
    EXPECT_TRUE(t.DecodePacket(t.oneRTT, raw, 1, v).empty());
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    EXPECT_TRUE(OctetsOf(v.get(), "CID").empty());
    EXPECT_EQ(GetInt(v.get(), "Packet Number"), 0xAABBCCDD);
}

// Header protection: a short header unmasks 5 bits of the first octet, a long one 4, and only as
// many packet-number octets as the unmasked length says.
TEST(QUIC, HeaderProtectionTouchesOnlyItsBits)
{
    CTLSTestTypes t;
    CTLS13CipherState st;
    st.bQUIC = 1;
    st.SetSecret(Bytes(32, 9).data(), 32);
    ASSERT_TRUE(t.cipher.TLS13_Prepare_Chiphers(st, FALSE));
    for (BYTE first : {BYTE(0x41), BYTE(0x43)}) { // packet number length 2 and 4
        CZuDTDStruct hdr;
        CTLSTestTypes::Add(hdr, "Header Format", t.u1);
        CTLSTestTypes::Add(hdr, "Rest", t.u8);
        CTLSTestTypes::Add(hdr, "Packet Number", t.u32);
        Bytes pkt(30);
        for (size_t i = 0; i < pkt.size(); ++i)
            pkt[i] = static_cast<BYTE>(0x10 + i);
        pkt[0] = first;
        auto v = NewDV(hdr);
        SetInt(v.get(), "Header Format", 0);
        St(v.get())->GetSubValByName("Header Format")->SetEncPos(CZuDV::EncPos(0, 0));
        SetInt(v.get(), "Rest", 0);
        St(v.get())->GetSubValByName("Rest")->SetEncPos(CZuDV::EncPos(1, 7)); // packet number at octet 1
        CZuBitString bs(pkt.data(), static_cast<int>(pkt.size()));
        CQUICMessage::ApplyHeaderProtection(1, v.get(), 2, st, t.cipher, 0, bs);
        const int pnLen = (first & 3) + 1;
        EXPECT_EQ(bs.GetOctetAt(0) & 0xE0, first & 0xE0);
        for (int i = 1 + pnLen; i < 30; ++i)
            EXPECT_EQ(bs.GetOctetAt(i), pkt[i]) << i;
        CQUICMessage::ApplyHeaderProtection(0, v.get(), 2, st, t.cipher, 0, bs);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(bs.GetOctetAt(i), pkt[i]) << i;
        // Long header: 4 bits.
        SetInt(v.get(), "Header Format", 1);
        CZuBitString lbs(pkt.data(), static_cast<int>(pkt.size()));
        CQUICMessage::ApplyHeaderProtection(1, v.get(), 2, st, t.cipher, 0, lbs);
        EXPECT_EQ(lbs.GetOctetAt(0) & 0xF0, first & 0xF0);
    }
}

} // namespace
