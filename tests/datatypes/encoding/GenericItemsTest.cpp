// Items of the generic value encoding: lengths, range items and encoding positions.
#include "datatypes/encoding/GenericItems.h"

#include "foundation/bits/BitOctStrException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Octets(const CZuBitString& bits)
{
    std::vector<int> out;
    for (UINT p = 0; p + 8 <= bits.GetLengthInBits(); p += 8)
        out.push_back(static_cast<int>(bits.GetBits(p, 8, 1)));
    return out;
}

} // namespace

TEST(GenericItems, LengthsUseTheEscapeFrom0xFFFF)
{
    struct Case
    {
        uint64_t len;
        std::vector<int> octets;
    };
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CZuBitString bits;
        ZuWriteGenericLen(bits, c.len);
        EXPECT_EQ(Octets(bits), c.octets) << c.len;
        int32_t pos = 0;
        EXPECT_EQ(ZuReadGenericLen(bits, pos), c.len);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    }
}

TEST(GenericItems, MinusOneIsTheEscapeWithAllBitsSetAndReadsBack)
{
    CZuBitString bits;
    ZuWriteGenericSignedLen(bits, -1);
    EXPECT_EQ(Octets(bits), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    int32_t pos = 0;
    EXPECT_EQ(static_cast<int32_t>(ZuReadGenericLen(bits, pos)), -1);
}

TEST(GenericItems, Version1CountsAre32Bits)
{
    CZuBitString bits;
    ZuWriteGenericNum(bits, 0x12345, 32);
    int32_t pos = 0;
    EXPECT_EQ(ZuReadGenericLenOfVersion(bits, pos, 1), 0x12345u);
    EXPECT_EQ(pos, 32);
}

TEST(GenericItems, RangeItemsChooseCompactOrFullForm)
{
    CZuBitString compact;
    ZuEncodeGenericSizeRange(compact, CZuEncRange{3, 16, 23});
    EXPECT_EQ(Octets(compact), (std::vector<int>{0x01, 0x10, 0x00, 0x17, 0x00}));
    CZuBitString full;
    ZuEncodeGenericSizeRange(full, CZuEncRange{3, 0x10000, 0x10007});
    EXPECT_EQ(Octets(full), (std::vector<int>{0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00}));
    CZuBitString none;
    ZuEncodeGenericSizeRange(none, CZuEncRange{3, -1, -1});
    int32_t pos = 0;
    const CZuEncRange r = ZuDecodeGenericSizeRange(none, pos);
    EXPECT_EQ(r.first, -1);
    EXPECT_EQ(r.last, -1);
    pos = 0;
    const CZuEncRange f = ZuDecodeGenericSizeRange(full, pos);
    EXPECT_EQ(f.first, 0x10000);
    EXPECT_EQ(f.last, 0x10007);
}

TEST(GenericItems, FullPositionRoundTripsTagsAndExtraOffset)
{
    CZuDV::EncPos p(40, 47);
    p.extraOffset = 12;
    p.tagPos.push_back(CZuEncRange{3, 24, 31});
    p.lenPos.push_back(CZuEncRange{3, 32, 39});
    CZuBitString bits;
    ZuEncodeGenericEncPos(bits, p);
    int32_t pos = 0;
    CZuDV::EncPos q;
    ZuDecodeGenericEncPos(bits, pos, q);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    EXPECT_EQ(q.valuePos.first, 40);
    EXPECT_EQ(q.valuePos.last, 47);
    EXPECT_EQ(q.extraOffset, 12);
    ASSERT_EQ(q.tagPos.size(), 1u);
    EXPECT_EQ(q.tagPos[0].first, 24);
    EXPECT_EQ(q.lenPos[0].last, 39);
}

TEST(GenericItems, CompactPositionHoldsFirstBitAndSpan)
{
    CZuBitString bits;
    ZuEncodeGenericCompactPos(bits, CZuDV::EncPos(16, 23));
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x10, 0x00, 0x07}));
    EXPECT_TRUE(ZuFitsCompactEncPos(CZuDV::EncPos(0, 255)));
    EXPECT_FALSE(ZuFitsCompactEncPos(CZuDV::EncPos(0, 256)));
    EXPECT_FALSE(ZuFitsCompactEncPos(CZuDV::EncPos(10, 9)));
    EXPECT_TRUE(ZuFitsCompactEncPos(CZuDV::EncPos()));
    CZuBitString in;
    ZuWriteGenericNum(in, 10, 16);
    ZuWriteGenericNum(in, 5, 8);
    int32_t pos = 0;
    CZuDV::EncPos p;
    ZuDecodeGenericCompactPos(in, pos, p);
    EXPECT_EQ(p.valuePos.first, 10);
    EXPECT_EQ(p.valuePos.last, 15);
}

TEST(GenericItems, CountCheckRefusesCountsTheBitsCannotHold)
{
    CZuBitString bits;
    ZuWriteGenericNum(bits, 0, 32);
    EXPECT_NO_THROW(ZuCheckGenericCount(bits, 0, 4, 8));
    try {
        ZuCheckGenericCount(bits, 8, 0xFFFFFFFFFFull, 8);
        FAIL();
    } catch (const CZuExceptionBitOctStr& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
}
