// Integers and octet strings sized by another field of the tree, and extension-bit octets.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

CZuDTDInteger g_u8{FALSE, 8, TRUE, 0};
CZuDTDMembered::CSizeDepLinear g_pnBits{8, 1, 8}; // 0..3 give 8..32 bits
C0123to1246Bytes g_0123;
C123to148Bytes g_123;

// A QUIC-style header: "Packet Number Length" then the packet number it sizes.
struct CPacketNumberTypes
{
    CPacketNumberTypes() : pn(32, 1, CZuValPath("Packet Number Length"), &g_pnBits)
    {
        withLen.AddMbr(CZuIdentified("Packet Number Length"), &g_u8, FALSE, nullptr);
        withLen.AddMbr(CZuIdentified("Packet Number"), &pn, FALSE, nullptr);
        withoutLen.AddMbr(CZuIdentified("Packet Number"), &pn, FALSE, nullptr);
    }
    CIntWithRemoteEncSize pn;
    CZuDTDStruct withLen;
    CZuDTDStruct withoutLen;
};

// A STREAM-style frame: an optional "Length", then the data it sizes.
struct CStreamTypes
{
    CStreamTypes(BOOL writeBack, BOOL spread) : data(1, CZuValPath("Length"), nullptr, writeBack, spread)
    {
        frame.AddMbr(CZuIdentified("Length"), &g_u8, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Stream Data"), &data, FALSE, nullptr);
        bare.AddMbr(CZuIdentified("Stream Data"), &data, FALSE, nullptr);
    }
    COctetStrWithRemoteSize data;
    CZuDTDStruct frame;
    CZuDTDStruct bare;
};

} // namespace

TEST(RemoteSize, PacketNumberTakesItsWidthFromTheLengthField)
{
    CPacketNumberTypes t;
    auto v = NewDV(t.withLen);
    SetInt(v.get(), "Packet Number Length", 2);
    SetInt(v.get(), "Packet Number", 0x123456);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{2, 0x12, 0x34, 0x56}));
    // A number wider than the field keeps its low bits.
    SetInt(v.get(), "Packet Number", 0x7A123456);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{2, 0x12, 0x34, 0x56}));

    auto d = NewDV(t.withLen);
    EXPECT_TRUE(Decode(d.get(), FromOctets({2, 0xAB, 0xCD, 0xEF, 0x99})).empty());
    EXPECT_EQ(GetInt(d.get(), "Packet Number"), 0xABCDEF);
    auto e = NewDV(t.withLen);
    EXPECT_EQ(Decode(e.get(), FromOctets({3, 0xAB, 0xCD})), (std::vector<int32_t>{61265}));
}

TEST(RemoteSize, MissingLengthFieldGivesNoBitsAndZero)
{
    CPacketNumberTypes t;
    auto d = NewDV(t.withoutLen);
    int32_t pos = 0;
    const CZuBitString in = FromOctets({0xFF, 0xFF});
    d->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(GetInt(d.get(), "Packet Number"), 0);
    auto v = NewDV(t.withoutLen);
    SetInt(v.get(), "Packet Number", 77);
    EXPECT_EQ(Encode(v.get()).GetLengthInBits(), 0u);
}

TEST(RemoteSize, OlderQuicSizeRules)
{
    struct
    {
        const CZuDTDMembered::CSizeDep* dep;
        uint32_t number;
        int64_t bits;
    } cases[] = {{&g_0123, 0, 8}, {&g_0123, 1, 16}, {&g_0123, 2, 32}, {&g_0123, 3, 48}, {&g_0123, 4, 0},
                 {&g_123, 0, 0},  {&g_123, 1, 8},   {&g_123, 2, 32},  {&g_123, 3, 64},  {&g_123, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.dep->ValToSize(c.number), c.bits) << c.number;
    EXPECT_EQ(g_0123.SizeToVal(48), 3);
    EXPECT_EQ(g_123.SizeToVal(64), 3);

    // A 48-bit packet number of the older header, round trip.
    CIntWithRemoteEncSize pn(48, 1, CZuValPath("Packet Number Length"), &g_0123);
    CZuDTDStruct hdr;
    hdr.AddMbr(CZuIdentified("Packet Number Length"), &g_u8, FALSE, nullptr);
    hdr.AddMbr(CZuIdentified("Packet Number"), &pn, FALSE, nullptr);
    auto v = NewDV(hdr);
    SetInt(v.get(), "Packet Number Length", 3);
    SetInt(v.get(), "Packet Number", 0x010203040506);
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{3, 1, 2, 3, 4, 5, 6}));
    auto d = NewDV(hdr);
    EXPECT_TRUE(Decode(d.get(), bits).empty());
    EXPECT_EQ(GetInt(d.get(), "Packet Number"), 0x010203040506);
}

TEST(RemoteSize, StreamDataTakesTheLengthOrTheRest)
{
    CStreamTypes t(TRUE, TRUE);
    auto d = NewDV(t.frame);
    int32_t pos = 0;
    const CZuBitString in = FromOctets({5, 1, 2, 3, 4, 5, 6, 7});
    d->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(GetOctets(d.get(), "Stream Data"), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(pos, 48);

    auto b = NewDV(t.bare);
    pos = 0;
    b->DecodeSpecific(FromOctets({1, 2, 3}), pos, 0);
    EXPECT_EQ(GetOctets(b.get(), "Stream Data"), (std::vector<int>{1, 2, 3}));

    // A length beyond the data is refused before the value is sized for it.
    auto e = NewDV(t.frame);
    EXPECT_EQ(Decode(e.get(), FromOctets({200, 1, 2})), (std::vector<int32_t>{61265}));
}

// A 64-bit length whose low 32 bits fit the data is still a length beyond the data.
TEST(RemoteSize, WideLengthIsNotCutToItsLowBits)
{
    CZuDTDInteger u64(FALSE, 64, TRUE, 0);
    COctetStrWithRemoteSize data(1, CZuValPath("Length"), nullptr, FALSE, FALSE);
    CZuDTDStruct frame;
    frame.AddMbr(CZuIdentified("Length"), &u64, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("Stream Data"), &data, FALSE, nullptr);
    for (const std::vector<int>& length :
         {std::vector<int>{0, 0, 0, 1, 0, 0, 0, 2}, {0x3f, 0xff, 0xff, 0xff, 0, 0, 0, 2}}) {
        std::vector<int> in = length;
        in.insert(in.end(), {1, 2, 3});
        auto d = NewDV(frame);
        EXPECT_EQ(Decode(d.get(), FromOctets(in)), (std::vector<int32_t>{61265}));
    }
}

TEST(RemoteSize, WriteBackFillsTheEarlierEncodedLength)
{
    CStreamTypes t(TRUE, TRUE);
    auto v = NewDV(t.frame);
    SetInt(v.get(), "Length", 0);
    SetOctets(v.get(), "Stream Data", {1, 2, 3, 4, 5, 6, 7});
    const CZuBitString out = Encode(v.get());
    EXPECT_EQ(Octets(out), (std::vector<int>{7, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(GetInt(v.get(), "Length"), 7);
    const CZuEncRange r = St(v.get())->GetSubValByName("Length")->GetEncPos().valuePos;
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 7);

    // Inside a larger output: the length is found where it was encoded.
    CZuBitString longer = FromOctets({0xEE, 0xEE});
    SetOctets(v.get(), "Stream Data", {9, 9});
    v->EncodeSpecific(longer, 0);
    EXPECT_EQ(Octets(longer), (std::vector<int>{0xEE, 0xEE, 2, 9, 9}));

    // The data encoded alone: the length's recorded bits are not in that output, nothing is
    // written there and the length keeps its value.
    SetOctets(v.get(), "Stream Data", {4, 4, 4});
    EXPECT_EQ(Octets(Encode(St(v.get())->GetSubValByName("Stream Data"))), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(GetInt(v.get(), "Length"), 2);

    // Decoding the encoding gives the same value back.
    auto d = NewDV(t.frame);
    EXPECT_TRUE(Decode(d.get(), out).empty());
    EXPECT_EQ(GetOctets(d.get(), "Stream Data"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(RemoteSize, WithoutWriteBackTheLengthFieldRules)
{
    // Spread off: the data is cut or lengthened to the length field's size.
    CStreamTypes cut(FALSE, FALSE);
    auto v = NewDV(cut.frame);
    SetInt(v.get(), "Length", 3);
    SetOctets(v.get(), "Stream Data", {1, 2, 3, 4, 5});
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{3, 1, 2, 3}));
    SetInt(v.get(), "Length", 4);
    SetOctets(v.get(), "Stream Data", {1});
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{4, 1, 0, 0, 0}));

    // Spread on: the data goes out unchanged and the length keeps its value.
    CStreamTypes keep(FALSE, TRUE);
    auto w = NewDV(keep.frame);
    SetInt(w.get(), "Length", 3);
    SetOctets(w.get(), "Stream Data", {1, 2, 3, 4, 5});
    EXPECT_EQ(Octets(Encode(w.get())), (std::vector<int>{3, 1, 2, 3, 4, 5}));
}

TEST(RemoteSize, ArrayRemoteGivesItsElementCount)
{
    CZuDTDArray arr(&g_u8);
    COctetStrWithRemoteSize data(1, CZuValPath("Items"), nullptr, FALSE, FALSE);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("Items"), &arr, FALSE, nullptr);
    s.AddMbr(CZuIdentified("Data"), &data, FALSE, nullptr);
    auto v = NewDV(s);
    dynamic_cast<CZuDVArray*>(Sub(v.get(), "Items"))->SetSize(2);
    for (int i = 0; i < 2; ++i)
        dynamic_cast<CZuDVInteger*>(dynamic_cast<CZuDVArray*>(St(v.get())->GetSubValByName("Items"))->GetElement(i))
            ->SetVal(i);
    SetOctets(v.get(), "Data", {7, 7, 7});
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0, 1, 7, 7}));
}

TEST(ExtBitOctets, ReadsUpToTheMarkedOctet)
{
    auto v = NewDV(*COctetStrWithExtBit::GetShared());
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x01, 0x02, 0x83, 0x04}), pos, 0);
    EXPECT_EQ(Octets(*ZuAsBitsDV(v.get())), (std::vector<int>{0x01, 0x02, 0x83}));
    EXPECT_EQ(pos, 24);
    // Encoding is the octets as they are.
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0x01, 0x02, 0x83}));
}

TEST(ExtBitOctets, EndOfDataWithAndWithoutTheStopFlag)
{
    COctetStrWithExtBit stop(TRUE);
    auto v = NewDV(stop);
    EXPECT_TRUE(Decode(v.get(), FromOctets({0x01, 0x02})).empty());
    EXPECT_EQ(Octets(*ZuAsBitsDV(v.get())), (std::vector<int>{0x01, 0x02}));
    auto w = NewDV(*COctetStrWithExtBit::GetShared());
    EXPECT_EQ(Decode(w.get(), FromOctets({0x01, 0x02})), (std::vector<int32_t>{61265}));
    // The clone keeps the flag.
    auto c = stop.Clone(FALSE);
    EXPECT_TRUE(dynamic_cast<COctetStrWithExtBit*>(c.get())->IsStopAtEnd());
}

TEST(ExtBitOctets, SampleIsOneMarkedOctet)
{
    std::unique_ptr<CZuDV> s = COctetStrWithExtBit::GetShared()->CreateDV(ZU_DV_SAMPLE, nullptr, -1);
    EXPECT_EQ(Octets(*ZuAsBitsDV(s.get())), (std::vector<int>{0x80}));
    std::unique_ptr<CZuDV> n = COctetStrWithExtBit::GetShared()->CreateDV(ZU_DV_SAMPLE | ZU_DV_NOSAMPLE, nullptr, -1);
    EXPECT_NE(Octets(*ZuAsBitsDV(n.get())), (std::vector<int>{0x80}));
}
