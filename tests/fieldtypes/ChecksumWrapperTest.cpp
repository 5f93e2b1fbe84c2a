// IPv4, UDP and TCP headers over the checksum, total-length and length wrappers.
#include "DecodeDump.h"
#include "FieldTestTypes.h"
#include "tests/stack/support/DecodeErrorCompare.h"

#include <gtest/gtest.h>

#include <random>

using namespace ftest;

namespace {

// An IPv4 header with a 4-octet option (Record Route stub), carrying 8 octets of data; the
// checksum as RFC 1071 gives it.
const std::vector<int> kIPv4WithOption = {0x46, 0x00, 0x00, 0x20, 0x12, 0x34, 0x40, 0x00, 0x40, 0x11, 0x00,
                                          0x00, 0x0a, 0x01, 0x02, 0x03, 0xc0, 0xa8, 0x01, 0x01, 0x01, 0x01,
                                          0x01, 0x00, 0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03, 0x04};

std::vector<int> WithInternetChecksum(std::vector<int> octets, size_t at, size_t headerLen)
{
    octets[at] = octets[at + 1] = 0;
    std::vector<BYTE> bytes(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(headerLen));
    const WORD c = ZuInetChecksum(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    octets[at] = c >> 8;
    octets[at + 1] = c & 0xFF;
    return octets;
}

} // namespace

TEST(ChecksumWrapper, IPv4HeaderEncodesLengthsAndChecksumInPlace)
{
    CIPFamilyTypes t;
    auto v = t.NewIPv4("10.1.2.3", "192.168.1.1", 17, {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4});
    SetOctets(v.get(), "Options", {1, 1, 1, 0});
    const auto expected = WithInternetChecksum(kIPv4WithOption, 10, 24);
    EXPECT_EQ(Octets(Encode(v.get())), expected);
    EXPECT_EQ(GetInt(v.get(), "IHL"), 6);
    EXPECT_EQ(GetInt(v.get(), "Total Length"), 32);
    EXPECT_EQ(GetInt(v.get(), "Header Checksum"), expected[10] << 8 | expected[11]);
}

TEST(ChecksumWrapper, IPv4HeaderDecodesAndReencodesTheSameBytes)
{
    CIPFamilyTypes t;
    const auto bytes = WithInternetChecksum(kIPv4WithOption, 10, 24);
    auto v = NewDV(t.ipv4);
    EXPECT_TRUE(Decode(v.get(), FromOctets(bytes)).empty());
    EXPECT_EQ(GetOctets(v.get(), "Options"), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(GetOctets(v.get(), "Data"), (std::vector<int>{0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4}));
    EXPECT_EQ(Text(St(v.get())->GetSubValByName("Source Address")), "10.1.2.3 -> Private-Use");
    EXPECT_EQ(Octets(Encode(v.get())), bytes);
}

TEST(ChecksumWrapper, WrongChecksumIsReportedAndPreserveReplaysIt)
{
    CIPFamilyTypes t;
    auto bytes = WithInternetChecksum(kIPv4WithOption, 10, 24);
    const int good = bytes[10] << 8 | bytes[11];
    bytes[11] ^= 0x01;
    const int bad = bytes[10] << 8 | bytes[11];
    auto v = NewDV(t.ipv4);
    CZuExceptions errors;
    EXPECT_EQ(Decode(v.get(), FromOctets(bytes), ZU_CS_PRESERVE, &errors), (std::vector<int32_t>{62017}));
    const CString expected =
        ZuFormat("Incorrect checksum (actual = %d (0x%x), expected = %d (0x%x))", bad, bad, good, good);
    EXPECT_EQ(errors[0]->GetDescription(), expected);
    EXPECT_EQ(CWrappedInChecksum::IsKeptAsDecoded(v.get()), 1);
    // Replayed as received with Preserve, corrected without.
    EXPECT_EQ(Octets(Encode(v.get(), ZU_CS_PRESERVE | ZU_CS_HONOUR_KEPT)), bytes);
    EXPECT_EQ(Octets(Encode(v.get())), WithInternetChecksum(bytes, 10, 24));
    // The keep-as-decoded flag travels with the generic encoding of the sender options.
    CZuBitString generic;
    v->GetXSenderOpts()->EncodeGeneric(generic);
    EXPECT_EQ(Octets(generic), (std::vector<int>{1}));
}

// A decoding with an error list keeps the mismatch of the value it decodes without unwinding; a
// decoding without a list throws it. Both ways leave the same tree and the same error (code,
// text, path, value, octet), with and without the sender options; a header nested in another
// structure still throws it to the level that decides, with the member's path.
TEST(ChecksumWrapper, MismatchKeptInTheListEqualsTheThrownOne)
{
    CIPFamilyTypes t;
    auto bytes = WithInternetChecksum(kIPv4WithOption, 10, 24);
    bytes[11] ^= 0x01;
    for (const DWORD flags : {DWORD{0}, ZU_CS_PRESERVE}) {
        SCOPED_TRACE(flags);
        auto listed = NewDV(t.ipv4);
        CZuExceptions errors;
        EXPECT_EQ(Decode(listed.get(), FromOctets(bytes), flags, &errors), (std::vector<int32_t>{62017}));
        ASSERT_EQ(errors.GetSize(), 1);
        auto thrown = NewDV(t.ipv4);
        int32_t pos = 0;
        std::unique_ptr<CExceptionEx> caught;
        try {
            thrown->Decode(FromOctets(bytes), pos, nullptr, flags);
        } catch (const CExceptionEx& e) {
            caught.reset(e.Clone());
        }
        ASSERT_TRUE(caught);
        EXPECT_EQ(pos, 8 * static_cast<int32_t>(bytes.size()));
        stacktest::ExpectSameDecodeOutcome(errors[0], listed.get(), caught.get(), thrown.get());
        EXPECT_EQ(CWrappedInChecksum::IsKeptAsDecoded(listed.get()), CWrappedInChecksum::IsKeptAsDecoded(thrown.get()));
        EXPECT_EQ(Octets(Encode(listed.get())), Octets(Encode(thrown.get())));
    }

    CZuDTDStruct outer;
    CIPFamilyTypes::Add(outer, "Lead", t.u8);
    CIPFamilyTypes::Add(outer, "Header", t.ipv4);
    auto v = NewDV(outer);
    std::vector<int> nested = bytes;
    nested.insert(nested.begin(), 0x2a);
    CZuExceptions errors;
    EXPECT_EQ(Decode(v.get(), FromOctets(nested), 0, &errors), (std::vector<int32_t>{62017}));
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(ZuValPathText(errors[0]->GetPath()), "Header");
    EXPECT_EQ(CString(errors[0]->GetDescription()).Find("Header: Incorrect checksum"), 0)
        << errors[0]->GetDescription();
}

TEST(ChecksumWrapper, ChecksumFlagsKeepTheMemberAsSet)
{
    CIPFamilyTypes t;
    struct Case
    {
        DWORD flags;
        int64_t value;
        bool kept;
    };
    const Case cases[] = {
        {ZU_CS_NO_CHECKSUM, 0x1234, true}, {ZU_CS_KEEP_ZERO, 0, true}, {ZU_CS_KEEP_ZERO, 5, false}, {0, 0x1234, false}};
    for (const Case& c : cases) {
        auto v = t.NewIPv4("1.2.3.4", "5.6.7.8", 6, {});
        SetInt(v.get(), "Header Checksum", c.value);
        const auto out = Octets(Encode(v.get(), c.flags));
        EXPECT_EQ((out[10] << 8 | out[11]) == c.value, c.kept) << c.flags;
    }
}

TEST(ChecksumWrapper, UdpChecksumUsesTheIPv4PseudoHeader)
{
    CIPFamilyTypes t;
    auto udp = NewDV(t.udp);
    SetInt(udp.get(), "Source Port", 53);
    SetInt(udp.get(), "Destination Port", 5353);
    SetOctets(udp.get(), "Data", {'a', 'b', 'c'});
    auto ip = t.NewIPv4("10.0.0.1", "10.0.0.2", 17, {});
    CZuPDUNode node(ip.get());
    CZuCurrentPDUNodeScope scope(&node);
    const auto seg = Octets(Encode(udp.get()));
    ASSERT_EQ(seg.size(), 11u);
    EXPECT_EQ(GetInt(udp.get(), "Length"), 11);
    // Pseudo-header sum by hand: addresses, protocol, length.
    std::vector<BYTE> pseudo = {10, 0, 0, 1, 10, 0, 0, 2, 0, 17, 0, 11};
    pseudo.insert(pseudo.end(), seg.begin(), seg.end());
    pseudo[12 + 6] = pseudo[12 + 7] = 0;
    const WORD c = ZuInetChecksum(pseudo.data(), static_cast<int64_t>(pseudo.size()), 0);
    EXPECT_EQ(seg[6] << 8 | seg[7], c == 0 ? 0xFFFF : c);
    auto back = NewDV(t.udp);
    EXPECT_TRUE(Decode(back.get(), FromOctets(seg)).empty());
}

TEST(ChecksumWrapper, SegmentWithoutIPPacketBelowAcceptsAnyChecksum)
{
    CIPFamilyTypes t;
    auto udp = NewDV(t.udp);
    SetInt(udp.get(), "Source Port", 1);
    SetInt(udp.get(), "Destination Port", 2);
    SetOctets(udp.get(), "Data", {});
    const auto seg = Octets(Encode(udp.get()));
    EXPECT_EQ(seg, (std::vector<int>{0, 1, 0, 2, 0, 8, 0, 0}));
    auto bytes = seg;
    bytes[6] = 0x12;
    auto back = NewDV(t.udp);
    EXPECT_TRUE(Decode(back.get(), FromOctets(bytes)).empty());
}

TEST(TotalLengthWrapper, TotalLengthBoundsTheStructure)
{
    CIPFamilyTypes t;
    struct Case
    {
        int64_t totalLength;
        size_t dataOctets;
        int32_t endPos;
        std::vector<int32_t> errors;
    };
    // 20 header octets and 8 data octets on the wire.
    const Case cases[] = {{0, 8, 28 * 8, {}}, {24, 4, 24 * 8, {}}, {28, 8, 28 * 8, {}}, {100, 8, 28 * 8, {61265}}};
    for (const Case& c : cases) {
        auto v = t.NewIPv4("1.2.3.4", "5.6.7.8", 17, {1, 2, 3, 4, 5, 6, 7, 8});
        SetInt(v.get(), "IHL", 5);
        SetInt(v.get(), "Total Length", c.totalLength);
        // The lengths as set; the checksum still computed.
        const CZuBitString wire = Encode(v.get(), ZU_CODE_AS_IS);
        ASSERT_EQ(wire.GetLengthInBits(), 28u * 8);
        auto w = NewDV(t.ipv4);
        CZuExceptions errors;
        int32_t pos = 0;
        w->Decode(wire, pos, &errors, 0);
        std::vector<int32_t> codes;
        for (int64_t i = 0; i < errors.GetSize(); ++i)
            codes.push_back(errors[i]->GetCode());
        EXPECT_EQ(codes, c.errors) << c.totalLength;
        EXPECT_EQ(pos, c.endPos) << c.totalLength;
        EXPECT_EQ(GetOctets(w.get(), "Data").size(), c.dataOctets) << c.totalLength;
        if (c.totalLength == 100) {
            EXPECT_EQ(errors[0]->GetDescription(), "insufficient or illegal binary data: 'Total Length'=100 octets, "
                                                   "but only 28 octets are available");
        }
    }
}

TEST(TotalLengthWrapper, EncodingCountsWholeOctetsOnly)
{
    CZuDTDInteger u4(FALSE, 4, TRUE, 0);
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CWrapInTotalLen<CWrapInLen<CZuDTDStruct>> st;
    st.AddMbr(CZuIdentified("Total"), &u8, FALSE, nullptr);
    st.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
    st.AddMbr(CZuIdentified("B"), &u4, FALSE, nullptr);
    st.SetTotalLenMember(0);
    EXPECT_TRUE(st.GetMbr(0).GetAttrs().dwAttrs & ZU_MBR_AUTOCALC);
    auto v = NewDV(st);
    SetInt(v.get(), "A", 0xAA);
    SetInt(v.get(), "B", 0xF);
    const CZuBitString out = Encode(v.get());
    EXPECT_EQ(out.GetLengthInBits(), 20u);
    EXPECT_EQ(out.GetBits(0, 8, 0), 2u);
}

TEST(ChecksumWrapper, UdpChecksumComputingToZeroIsSentAsOnes)
{
    // The pseudo-header function with nothing below answers 0 for the plain sum of the octets.
    const BYTE zeroSum[] = {0xFF, 0xFF};
    EXPECT_EQ(ZuInetChecksum(zeroSum, 2, 0), 0);
    CIPFamilyTypes t;
    auto ip = t.NewIPv4("0.0.0.0", "0.0.0.0", 0, {});
    SetInt(ip.get(), "Protocol", 0);
    CZuPDUNode node(ip.get());
    CZuCurrentPDUNodeScope scope(&node);
    // Octets whose sum with the pseudo-header (length only) is 0xFFFF: one's complement 0.
    const BYTE seg[] = {0xFF, 0xF5};
    auto udp = NewDV(t.udp);
    SetInt(udp.get(), "Length", 0x0A);
    EXPECT_EQ(UDPChecksumCallback(seg, 2, udp.get()), 0xFFFFu);
    EXPECT_EQ(TCPChecksumCallback(seg, 2, udp.get()), ZuInetChecksum(seg, 2, 2));
}

TEST(ChecksumWrapper, ControlPrimitiveBelowGivesPlainSumAndTrace)
{
    CIPFamilyTypes t;
    CZuDTDStruct primitive;
    CZuIPChecksumTypes types = ZuGetIPChecksumTypes();
    types.pDataIndication = &primitive;
    ZuSetIPChecksumTypes(types);
    auto lower = NewDV(primitive);
    CZuPDUNode node(lower.get());
    CZuCurrentPDUNodeScope scope(&node);
    const BYTE seg[] = {1, 2, 3, 4};
    EXPECT_EQ(TCPChecksumCallback(seg, 4, nullptr), ZuInetChecksum(seg, 4, 0));
}

namespace {

// An integer class outside the plain integer list: a header led by it takes the general total
// length decoding (the members up to the total length read first), the reference for the
// decoding that reads the total length from the octets.
class CUnlistedInt : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
};

// An IPv4-style header: version, IHL (the length of the header in words), a service structure of
// two integers, the total length, then fields, options and data.
struct CTotalLenHeader
{
    explicit CTotalLenHeader(CZuDTDInteger& version)
    {
        tos.AddMbr(CZuIdentified("DSCP"), &u6, FALSE, nullptr);
        tos.AddMbr(CZuIdentified("ECN"), &u2, FALSE, nullptr);
        CIPFamilyTypes::Add(hdr, "Version", version);
        CIPFamilyTypes::Add(hdr, "IHL", u4);
        hdr.SetLastMemberAsLen(&words);
        CIPFamilyTypes::Add(hdr, "Service", tos);
        CIPFamilyTypes::Add(hdr, "Total Length", u16);
        CIPFamilyTypes::Add(hdr, "Identification", u16);
        CIPFamilyTypes::Add(hdr, "Header Checksum", u16);
        CIPFamilyTypes::Add(hdr, "Options", rest);
        CIPFamilyTypes::Add(hdr, "Padding", octets);
        CIPFamilyTypes::Add(hdr, "Data", rest);
        hdr.SetLenRangeByNames("Version", "Padding");
        hdr.SetTotalLenMember(3);
        hdr.SetChecksumMember(CZuValPath("Header Checksum"), InternetChecksumCallback, nullptr, "Padding", 1, 0,
                              nullptr, 1, -1);
    }
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u6{FALSE, 6, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct tos;
    CRestOctets rest;
    CZuDTDOctetStr octets;
    CZuDTDMembered::CSizeDepLinear words{32, 1, 0};
    IPv4Type hdr{ZU_LEN_NO_STRAY};
};

} // namespace

TEST(TotalLengthWrapper, LengthReadFromTheOctetsDecodesAsReadingTheLeadingMembersFirst)
{
    CZuDTDInteger version(FALSE, 4, TRUE, 0);
    CUnlistedInt versionRef(FALSE, 4, TRUE, 0);
    CTotalLenHeader fast(version);
    CTotalLenHeader ref(versionRef);
    std::mt19937 rng(20261228);
    // A header of 6 words with options and 9 octets of data.
    std::vector<int> base = {0x46, 0xB8, 0, 33, 0x12, 0x34, 0, 0, 1, 1, 1, 1, 7, 7, 7, 7, 7,
                             7,    7,    7, 7,  7,    7,    7, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> bytes = base;
        switch (round % 4) {
        case 0: // IHL and total length of any value, short ones among them
            bytes[0] = 0x40 | static_cast<int>(rng() % 16);
            bytes[2] = rng() % 4 ? 0 : static_cast<int>(rng() & 0xFF);
            bytes[3] = static_cast<int>(rng() % 40);
            break;
        case 1: // a few octets anywhere changed
            for (int k = 0; k < 3; ++k)
                bytes[rng() % bytes.size()] = static_cast<int>(rng() & 0xFF);
            break;
        case 2: // random octets
            for (int& b : bytes)
                b = static_cast<int>(rng() & 0xFF);
            break;
        default: // the header as it is
            break;
        }
        bytes.resize(rng() % (bytes.size() + 4), 0x5A);
        CZuBitString bits = FromOctets(bytes);
        if (round % 9 == 0 && bits.GetLengthInBits() > 5) bits.SetBitLength(bits.GetLengthInBits() - 1 - rng() % 5);
        const std::string want = DecodeDump(&ref.hdr, bits);
        EXPECT_EQ(DecodeDump(&fast.hdr, bits), want) << round;
        // Into values decoded before (with the base header, or with a header of IHL 1).
        for (const std::vector<int>& before : {base, std::vector<int>{0x41, 0, 0, 40, 1, 2, 3, 4, 5, 6, 7, 8}}) {
            auto again = NewDV(fast.hdr);
            auto againRef = NewDV(ref.hdr);
            EXPECT_EQ(DecodeDumpInto(again.get(), FromOctets(before)),
                      DecodeDumpInto(againRef.get(), FromOctets(before)));
            EXPECT_EQ(DecodeDumpInto(again.get(), bits), DecodeDumpInto(againRef.get(), bits)) << round;
        }
    }
}
