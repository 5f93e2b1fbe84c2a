#include "transport/fieldtypes/ESPTypes.h"
#include "transport/fieldtypes/EthernetFrame.h"
#include "transport/net/ValueAccess.h"

#include "datatypes/encoding/WireCoding.h"
#include "tests/stack/support/DecodeErrorCompare.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DVPtr = std::unique_ptr<CZuDV>;
using Bytes = std::vector<BYTE>;

CZuBitString BitsOf(const Bytes& b)
{
    CZuBitString bits;
    for (BYTE x : b)
        bits.AppendBits(x, 8, 0);
    return bits;
}

Bytes BytesOf(const CZuBitString& bits)
{
    return Bytes(bits.GetData(), bits.GetData() + bits.GetLengthInBytes());
}

Bytes IPv4Packet(int totalLength, int extra)
{
    Bytes p(static_cast<size_t>(totalLength + extra), 0);
    p[0] = 0x45;
    p[2] = static_cast<BYTE>(totalLength >> 8);
    p[3] = static_cast<BYTE>(totalLength);
    for (int i = totalLength; i < totalLength + extra; ++i)
        p[static_cast<size_t>(i)] = 0xEE;
    return p;
}

TEST(EtherPayloadLength, Cases)
{
    Bytes v4 = IPv4Packet(60, 0);
    EXPECT_EQ(GetEtherPayloadLength(100, v4.data(), 60), 100);
    EXPECT_EQ(GetEtherPayloadLength(2048, v4.data(), 60), 60);
    EXPECT_EQ(GetEtherPayloadLength(2048, v4.data(), 19), -1);
    Bytes zero(20, 0);
    EXPECT_EQ(GetEtherPayloadLength(2048, zero.data(), 20), -1);
    Bytes arp(28, 0);
    arp[4] = 6;
    arp[5] = 4;
    EXPECT_EQ(GetEtherPayloadLength(2054, arp.data(), 28), 28);
    EXPECT_EQ(GetEtherPayloadLength(2054, arp.data(), 20), -1);
    // MPLS with one label and an IPv6 packet of payload length 8.
    Bytes mpls(4 + 48, 0);
    mpls[2] = 0x01; // bottom of stack
    mpls[4] = 0x60;
    mpls[4 + 5] = 8;
    EXPECT_EQ(GetEtherPayloadLength(34887, mpls.data(), 52), 52);
    EXPECT_EQ(GetEtherPayloadLength(34887, mpls.data(), 20), -1);
    EXPECT_EQ(GetEtherPayloadLength(9999, mpls.data(), 52), -1);
}

// Octet strings of a fixed size (0: the rest of the data), as the definitions' string types read.
class CTestOctets : public CZuDTDOctetStr
{
public:
    explicit CTestOctets(int32_t size) : m_size(size) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const override
    {
        const int32_t n = m_size ? m_size : static_cast<int32_t>((bits.GetLengthInBits() - pos) / 8);
        Bytes b;
        for (int32_t i = 0; i < n; ++i)
            b.push_back(static_cast<BYTE>(bits.GetBits(pos + 8 * i, 8, 0)));
        static_cast<CZuDVOctetStr*>(val)->SetData(b.data(), static_cast<UINT>(n));
        val->SetEncPos(CZuDV::EncPos(pos, pos + 8 * n - 1));
        pos += 8 * n;
    }

private:
    int32_t m_size;
};

struct EthernetTypes
{
    CTestOctets mac{6};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CTestOctets fcs{4};
    CTestOctets rest{0};
    CEthernetFrame frame{"Type"};
    EthernetTypes()
    {
        frame.AddMbr(CZuIdentified("Destination"), &mac, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Source"), &mac, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Type"), &u16, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Data"), &rest, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("FCS"), &fcs, TRUE, nullptr);
    }
};

TEST(EthernetFrame, EncodeComputesFcsAndDecodeSplitsIt)
{
    EthernetTypes t;
    DVPtr v(t.frame.CreateDV(0, nullptr, -1));
    const BYTE dst[6] = {1, 2, 3, 4, 5, 6}, src[6] = {7, 8, 9, 10, 11, 12};
    ZuSetMbrOctets(v.get(), "Destination", dst, 6);
    ZuSetMbrOctets(v.get(), "Source", src, 6);
    ZuSetMbrInt(v.get(), "Type", 2048);
    Bytes ip = IPv4Packet(60, 0);
    ZuSetMbrOctets(v.get(), "Data", ip.data(), 60);
    ZuSetMbrOctets(v.get(), "FCS", dst, 4);
    CZuBitString bits;
    ZuEncodeSpecific(v.get(), bits, 0xFE000001);
    const Bytes wire = BytesOf(bits);
    ASSERT_EQ(wire.size(), 14u + 60u + 4u);
    // The FCS: CRC-32 of the frame, least significant octet first.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < 74; ++i) {
        crc ^= wire[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc = ~crc;
    EXPECT_EQ(wire[74], BYTE(crc));
    EXPECT_EQ(wire[77], BYTE(crc >> 24));

    // Decoding the frame with 4 more octets between payload and FCS.
    Bytes padded(wire.begin(), wire.begin() + 74);
    for (int i = 0; i < 4; ++i)
        padded.push_back(0xEE);
    uint32_t crc2 = 0xFFFFFFFFu;
    for (BYTE b : padded) {
        crc2 ^= b;
        for (int k = 0; k < 8; ++k)
            crc2 = (crc2 & 1) ? 0xEDB88320u ^ (crc2 >> 1) : crc2 >> 1;
    }
    crc2 = ~crc2;
    for (int i = 0; i < 4; ++i)
        padded.push_back(BYTE(crc2 >> (8 * i)));
    DVPtr back(t.frame.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    CZuBitString in = BitsOf(padded);
    ZuDecodeSpecific(back.get(), in, pos, 1);
    EXPECT_EQ(ZuTextOf(ZuMbr(back.get(), "Data")).GetLength(), 60);
    ASSERT_NE(ZuMbr(back.get(), "FCS"), nullptr);

    // A wrong FCS raises 62017 after the value is complete.
    padded.back() ^= 0xFF;
    DVPtr bad(t.frame.CreateDV(0, nullptr, -1));
    pos = 0;
    CZuBitString badBits = BitsOf(padded);
    try {
        ZuDecodeSpecific(bad.get(), badBits, pos, 0x2001);
        ADD_FAILURE() << "no checksum error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62017);
    }
    EXPECT_EQ(ZuTextOf(ZuMbr(bad.get(), "Data")).GetLength(), 60);
}

// A frame decoded with an error list keeps a wrong FCS in the list without unwinding; decoded
// without a list it throws. Both ways leave the same tree, the same error (code, texts, path,
// octet) and the same sender options, and replay the same octets; a frame nested in another
// structure still throws the mismatch to the level that decides, with the member's path.
TEST(EthernetFrame, FcsMismatchKeptInTheListEqualsTheThrownOne)
{
    EthernetTypes t;
    Bytes frame(14, 0);
    frame[0] = 0x02;
    frame[12] = 0x08;
    Bytes ip = IPv4Packet(60, 3);
    frame.insert(frame.end(), ip.begin(), ip.end());
    for (BYTE b : {0x12, 0x34, 0x56, 0x78})
        frame.push_back(b);
    const CZuBitString in = BitsOf(frame);
    for (const DWORD opts : {DWORD{0x1}, DWORD{0x2001}}) {
        SCOPED_TRACE(opts);
        DVPtr listed(t.frame.CreateDV(0, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        listed->Decode(in, pos, &errors, opts);
        EXPECT_EQ(pos, 8 * static_cast<int32_t>(frame.size()));
        ASSERT_EQ(errors.GetSize(), 1);
        DVPtr thrown(t.frame.CreateDV(0, nullptr, -1));
        int32_t thrownPos = 0;
        std::unique_ptr<CExceptionEx> caught;
        try {
            thrown->Decode(in, thrownPos, nullptr, opts);
        } catch (const CExceptionEx& e) {
            caught.reset(e.Clone());
        }
        ASSERT_TRUE(caught);
        EXPECT_EQ(thrownPos, pos);
        EXPECT_EQ(errors[0]->GetCode(), 62017);
        stacktest::ExpectSameDecodeOutcome(errors[0], listed.get(), caught.get(), thrown.get());
        const auto* soA = dynamic_cast<const CEthernetFrame::CXSenderOpts*>(listed->GetXSenderOpts());
        const auto* soB = dynamic_cast<const CEthernetFrame::CXSenderOpts*>(thrown->GetXSenderOpts());
        ASSERT_EQ(soA != nullptr, soB != nullptr);
        EXPECT_EQ(soA != nullptr, (opts & 0x2000) != 0);
        if (soA) {
            EXPECT_EQ(soA->m_nWrongChecksum, soB->m_nWrongChecksum);
        }
        for (const DWORD enc : {DWORD{0xFE000001}, DWORD{0xFE000001 | 0x2000 | 0x80000}}) {
            CZuBitString x, y;
            ZuEncodeSpecific(listed.get(), x, enc);
            ZuEncodeSpecific(thrown.get(), y, enc);
            EXPECT_EQ(BytesOf(x), BytesOf(y));
        }
    }

    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("Lead"), &u8, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("Frame"), &t.frame, FALSE, nullptr);
    DVPtr v(outer.CreateDV(0, nullptr, -1));
    Bytes nested = frame;
    nested.insert(nested.begin(), 0x2a);
    CZuExceptions errors;
    int32_t pos = 0;
    v->Decode(BitsOf(nested), pos, &errors, 0x1);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62017);
    EXPECT_EQ(ZuValPathText(errors[0]->GetPath()), "Frame");
}

TEST(EthernetFrame, ShortPayloadKeepsNoFcsAndLengthIsSetWhenEncoding)
{
    EthernetTypes t;
    // 46-octet IPv4 packet and 8 more octets: no FCS split off (n must be at least 47).
    Bytes frame(14, 0);
    frame[12] = 0x08;
    Bytes ip = IPv4Packet(46, 8);
    frame.insert(frame.end(), ip.begin(), ip.end());
    DVPtr v(t.frame.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    CZuBitString in = BitsOf(frame);
    ZuDecodeSpecific(v.get(), in, pos, 1);
    EXPECT_EQ(ZuTextOf(ZuMbr(v.get(), "Data")).GetLength(), 46);
    EXPECT_EQ(ZuMbr(v.get(), "FCS"), nullptr);

    // An 802.3 length of 10 with 30 octets of "Data" becomes 30; with 0x100000 it stays.
    DVPtr w(t.frame.CreateDV(0, nullptr, -1));
    const BYTE mac[6] = {};
    ZuSetMbrOctets(w.get(), "Destination", mac, 6);
    ZuSetMbrOctets(w.get(), "Source", mac, 6);
    ZuSetMbrInt(w.get(), "Type", 10);
    Bytes data(30, 0x11);
    ZuSetMbrOctets(w.get(), "Data", data.data(), 30);
    CZuBitString keep;
    ZuEncodeSpecific(w.get(), keep, 0xFE100001);
    EXPECT_EQ(ZuIntOf(ZuMbr(w.get(), "Type")), 10);
    CZuBitString out;
    ZuEncodeSpecific(w.get(), out, 0xFE000001);
    EXPECT_EQ(ZuIntOf(ZuMbr(w.get(), "Type")), 30);
}

TEST(ESP, PayloadAndTrailer)
{
    Bytes esp(40, 0x33);
    esp[26] = 2;  // pad length
    esp[27] = 17; // next header
    CZuBitString bits = BitsOf(esp);
    DVPtr payload(CESPPayloadStr::GetShared()->CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    ZuDecodeSpecific(payload.get(), bits, pos, 1);
    EXPECT_EQ(ZuTextOf(payload.get()).GetLength(), 24);
    CESPTrailerStruct trailer;
    DVPtr tv(trailer.CreateDV(0, nullptr, -1));
    ZuDecodeSpecific(tv.get(), bits, pos, 1);
    EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Padding")).GetLength(), 2);
    EXPECT_EQ(ZuIntOf(ZuMbr(tv.get(), "Next Header")), 17);
    EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Auth Data")).GetLength(), 12);
    EXPECT_EQ(pos, 40 * 8);
    // Encoding sets "Pad Length" from "Padding".
    const BYTE three[3] = {1, 2, 3};
    ZuSetMbrOctets(tv.get(), "Padding", three, 3);
    CZuBitString out;
    ZuEncodeSpecific(tv.get(), out, 0xFE000001);
    EXPECT_EQ(ZuIntOf(ZuMbr(tv.get(), "Pad Length")), 3);
    // Not recognisable: the whole rest is payload.
    Bytes plain(40, 0x33);
    CZuBitString pb = BitsOf(plain);
    DVPtr whole(CESPPayloadStr::GetShared()->CreateDV(0, nullptr, -1));
    pos = 0;
    ZuDecodeSpecific(whole.get(), pb, pos, 1);
    EXPECT_EQ(ZuTextOf(whole.get()).GetLength(), 40);
}

// How an ESP packet splits, one row per trailer form: the payload (an inner packet, datagram or
// segment, or plain octets), the padding, the next header and the integrity check value (ICV).
TEST(ESP, TrailerWithTheIntegrityCheckValuesInUse)
{
    // An IPv4 packet of 28 octets (its total length says so), a UDP datagram of 12, a TCP segment
    // of 20 with data offset 5.
    Bytes ipv4 = {0x45, 0, 0, 28};
    ipv4.resize(28, 0x44);
    Bytes udp = {0x04, 0xD2, 0x00, 0x35, 0x00, 0x0C, 0, 0};
    udp.resize(12, 0x55);
    Bytes tcp(20, 0x66);
    tcp[12] = 0x50;
    struct CCase
    {
        const char* what;
        Bytes payload;
        Bytes padding;
        int next;
        size_t icv;
        // What the split gives: payload and padding octets, -1 when there is no trailer.
        int64_t payloadOctets;
        int64_t paddingOctets;
    };
    const Bytes two = {1, 2}, four = {1, 2, 3, 4}, odd = {9, 9};
    const CCase cases[] = {
        {"tunnel mode, HMAC-SHA-1-96", ipv4, two, 4, 12, 28, 2},
        {"tunnel mode, HMAC-SHA-256-128", ipv4, two, 4, 16, 28, 2},
        {"tunnel mode, HMAC-SHA-384-192", ipv4, four, 4, 24, 28, 4},
        {"tunnel mode, HMAC-SHA-512-256", ipv4, {}, 4, 32, 28, 0},
        {"UDP, HMAC-SHA-256-128", udp, two, 17, 16, 12, 2},
        {"TCP, HMAC-SHA-512-256", tcp, four, 6, 32, 20, 4},
        {"a 12-octet ICV after padding of another kind", udp, odd, 17, 12, 12, 2},
        {"padding of another kind before a 16-octet ICV: no trailer", udp, odd, 17, 16, -1, 0},
        {"no ICV (NULL integrity): no trailer", ipv4, two, 4, 0, -1, 0},
        {"an unknown next header: no trailer", ipv4, two, 50, 16, -1, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes esp = c.payload;
        esp.insert(esp.end(), c.padding.begin(), c.padding.end());
        esp.push_back(static_cast<BYTE>(c.padding.size()));
        esp.push_back(static_cast<BYTE>(c.next));
        for (size_t i = 0; i < c.icv; ++i)
            esp.push_back(static_cast<BYTE>(0xA0 + i));
        const CZuBitString bits = BitsOf(esp);
        DVPtr payload(CESPPayloadStr::GetShared()->CreateDV(0, nullptr, -1));
        int32_t pos = 0;
        ZuDecodeSpecific(payload.get(), bits, pos, 1);
        const int64_t payloadOctets = c.payloadOctets >= 0 ? c.payloadOctets : static_cast<int64_t>(esp.size());
        EXPECT_EQ(ZuTextOf(payload.get()).GetLength(), payloadOctets);
        CESPTrailerStruct trailer;
        DVPtr tv(trailer.CreateDV(0, nullptr, -1));
        ZuDecodeSpecific(tv.get(), bits, pos, 1);
        EXPECT_EQ(pos, static_cast<int32_t>(esp.size() * 8));
        if (c.payloadOctets < 0) {
            EXPECT_EQ(ZuMbr(tv.get(), "Next Header"), nullptr);
            continue;
        }
        if (ZuMbr(tv.get(), "Next Header") == nullptr) {
            ADD_FAILURE() << "no trailer";
            continue;
        }
        EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Padding")).GetLength(), c.paddingOctets);
        EXPECT_EQ(ZuIntOf(ZuMbr(tv.get(), "Next Header")), c.next);
        EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Auth Data")).GetLength(), static_cast<int64_t>(c.icv));
    }
}

} // namespace

namespace {

TEST(EthernetFrame, RandomSamplesAreSendable)
{
    EthernetTypes t;
    for (int i = 0; i < 20; ++i) {
        DVPtr v(t.frame.CreateDV(0x50, nullptr, -1));
        EXPECT_EQ(ZuMbr(v.get(), "FCS"), nullptr);
        const CZuDV* type = ZuMbr(v.get(), "Type");
        if (type) {
            EXPECT_GT(ZuIntOf(type), 1500);
        }
    }
    // Without the sample flags nothing is adjusted.
    DVPtr plain(t.frame.CreateDV(0, nullptr, -1));
    EXPECT_EQ(ZuMbr(plain.get(), "FCS"), nullptr);
}

} // namespace
