// Wire encoding and decoding of the built-in kinds, positions, the encoding cache, raw data and
// trailing stray data.
#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

using namespace enctest;

TEST(WireCoding, IntegersRoundTripInBothBitOrders)
{
    struct Case
    {
        int32_t width;
        int32_t order;
        BOOL isUnsigned;
        int64_t value;
        std::vector<int> octets;
    };
    const Case cases[] = {
        {16, 0, TRUE, 0x1234, {0x12, 0x34}},
        {16, 1, TRUE, 0x1234, {0x34, 0x12}},
        {32, 0, TRUE, 0xC0A80001, {0xC0, 0xA8, 0x00, 0x01}},
        {8, 0, FALSE, -2, {0xFE}},
        {64, 0, FALSE, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        CZuDTDInteger dtd(FALSE, c.width, c.isUnsigned, c.order);
        auto v = NewDV(dtd);
        Int(v.get())->SetVal(c.value);
        CZuBitString bits;
        ZuEncodeValue(Ptr(v), bits, 0);
        EXPECT_EQ(Octets(bits), c.octets) << c.width << "/" << c.order;
        auto back = NewDV(dtd);
        int32_t pos = 0;
        ZuDecodeSpecific(Ptr(back), bits, pos, 0);
        EXPECT_EQ(Int(back.get())->GetVal(), c.value);
        EXPECT_EQ(pos, c.width);
    }
}

TEST(WireCoding, SignExtensionFollowsTheUnsignedFlag)
{
    const CZuBitString bits = FromOctets({0xF0});
    CZuDTDInteger sgn(FALSE, 4, FALSE, 0);
    CZuDTDInteger uns(FALSE, 4, TRUE, 0);
    auto a = NewDV(sgn);
    auto b = NewDV(uns);
    int32_t p = 0;
    ZuDecodeSpecific(Ptr(a), bits, p, 0);
    p = 0;
    ZuDecodeSpecific(Ptr(b), bits, p, 0);
    EXPECT_EQ(Int(a.get())->GetVal(), -1);
    EXPECT_EQ(Int(b.get())->GetVal(), 15);
}

TEST(WireCoding, BitOrderOnePositionsAreMirroredInsideAnOctet)
{
    const CZuBitString bits = FromOctets({0xE0, 0x34, 0x12});
    CZuDTDInteger three(FALSE, 3, TRUE, 1);
    auto v = NewDV(three);
    int32_t pos = 5;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(v->GetEncPos().valuePos.first, 0);
    EXPECT_EQ(v->GetEncPos().valuePos.last, 2);

    CZuDTDInteger sixteen(FALSE, 16, TRUE, 1);
    auto w = NewDV(sixteen);
    pos = 8;
    ZuDecodeSpecific(Ptr(w), bits, pos, 0);
    EXPECT_EQ(Int(w.get())->GetVal(), 0x1234);
    EXPECT_EQ(w->GetEncPos().valuePos.first, 8);
    EXPECT_EQ(w->GetEncPos().valuePos.last, 23);
}

namespace {

// Two 4-bit fields, a 16-bit one, an optional boolean and a character string.
struct CHeaderTypes
{
    CZuDTDInteger hi{FALSE, 4, TRUE, 0};
    CZuDTDInteger lo{FALSE, 4, TRUE, 0};
    CZuDTDInteger word{FALSE, 16, TRUE, 0};
    CZuDTDStruct dtd;
    CHeaderTypes()
    {
        dtd.AddMbr(CZuIdentified("hi"), &hi, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("lo"), &lo, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("word"), &word, FALSE, nullptr);
    }
};

} // namespace

TEST(WireCoding, StructureMembersDecodeInOrderWithPositions)
{
    CHeaderTypes t;
    auto v = NewDV(t.dtd);
    const CZuBitString bits = FromOctets({0x45, 0xBE, 0xEF});
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    EXPECT_EQ(pos, 24);
    EXPECT_EQ(Int(Mbr(v.get(), 0))->GetVal(), 4);
    EXPECT_EQ(Int(Mbr(v.get(), 1))->GetVal(), 5);
    EXPECT_EQ(Int(Mbr(v.get(), 2))->GetVal(), 0xBEEF);
    EXPECT_EQ(Mbr(v.get(), 1)->GetEncPos().valuePos.first, 4);
    EXPECT_EQ(Mbr(v.get(), 2)->GetEncPos().valuePos.last, 23);
    EXPECT_EQ(v->GetEncPos().valuePos.first, 0);
    EXPECT_EQ(v->GetEncPos().valuePos.last, 23);
    CZuBitString again;
    ZuEncodeValue(Ptr(v), again, 0);
    EXPECT_EQ(Octets(again), Octets(bits));
}

TEST(WireCoding, MembersFilledFromTheLowEndOfAnOctetGiveTheStructureThatOctet)
{
    CZuDTDInteger a(FALSE, 4, TRUE, 1);
    CZuDTDInteger b(FALSE, 4, TRUE, 1);
    CZuDTDStruct dtd;
    dtd.AddMbr(CZuIdentified("a"), &a, FALSE, nullptr);
    dtd.AddMbr(CZuIdentified("b"), &b, FALSE, nullptr);
    auto v = NewDV(dtd);
    const CZuBitString bits = FromOctets({0x00, 0x21});
    int32_t pos = 8;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    EXPECT_EQ(Int(Mbr(v.get(), 0))->GetVal(), 1);
    EXPECT_EQ(Int(Mbr(v.get(), 1))->GetVal(), 2);
    EXPECT_EQ(v->GetEncPos().valuePos.first, 8);
    EXPECT_EQ(v->GetEncPos().valuePos.last, 15);
}

TEST(WireCoding, CharacterStringsWidenOnCodesAbove255)
{
    CZuDTDCharStr wide(16, FALSE, 0, FALSE);
    auto v = NewDV(wide);
    static_cast<CZuDVCharStr*>(v.get())->SetSize(3);
    const CZuBitString bits = FromOctets({0x00, 0x41, 0x26, 0x3A, 0x00, 0x42});
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    const CZuCharString& text = static_cast<CZuDVCharStr*>(v.get())->GetChars();
    ASSERT_EQ(text.GetLength(), 3);
    EXPECT_TRUE(text.IsWide());
    EXPECT_EQ(text.GetAt(1), 0x263A);
    CZuBitString again;
    ZuEncodeValue(Ptr(v), again, 0);
    EXPECT_EQ(Octets(again), Octets(bits));
}

// Octet characters are read as the octets they start at, wherever the string starts: on an octet
// bound of the data or of a view into it (also a view that starts inside an octet), in either bit
// order, and between octet bounds (each character then spans two octets). Bytes 0 and 0x80-0xFF
// stay single characters of the narrow text.
TEST(WireCoding, OctetCharactersReadTheOctetsTheyStartAt)
{
    const std::vector<int> data = {0x41, 0x00, 0xFF, 0x80, 0x7A, 0x35, 0xC3};
    struct Case
    {
        int32_t viewOffset; // -1: the data itself
        int32_t pos;
        int32_t order;
        int32_t count;
    };
    const Case cases[] = {
        {-1, 0, 0, 5}, {-1, 8, 1, 4}, {-1, 16, 0, 5}, {8, 8, 0, 3},  {3, 5, 0, 4},
        {3, 5, 1, 2},  {-1, 4, 0, 4}, {5, 7, 0, 3},   {-1, 0, 0, 0}, {-1, 24, 1, 4},
    };
    const CZuBitString whole = FromOctets(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewOffset << " pos " << c.pos << " order " << c.order);
        CZuBitString view(const_cast<CZuBitString*>(&whole), c.viewOffset < 0 ? 0 : c.viewOffset);
        view.SetBitLength(whole.GetLengthInBits() - static_cast<UINT>(c.viewOffset < 0 ? 0 : c.viewOffset));
        const CZuBitString& bits = c.viewOffset < 0 ? whole : view;
        CZuDTDCharStr octets(8, FALSE, c.order, FALSE);
        auto v = NewDV(octets);
        static_cast<CZuDVCharStr*>(v.get())->SetSize(c.count);
        int32_t pos = c.pos;
        ZuDecodeSpecific(Ptr(v), bits, pos, 0);
        EXPECT_EQ(pos, c.pos + 8 * c.count);
        const CZuCharString& text = static_cast<CZuDVCharStr*>(v.get())->GetChars();
        ASSERT_EQ(text.GetLength(), c.count);
        EXPECT_FALSE(text.IsWide());
        const int32_t first = (c.viewOffset < 0 ? 0 : c.viewOffset) + c.pos;
        for (int32_t i = 0; i < c.count; ++i) {
            // The eight bits from the character's first bit on, most significant first; an
            // octet read from its own bound is the same in either order.
            const int32_t at = first + 8 * i;
            const int hi = data[static_cast<size_t>(at / 8)];
            const int lo = at % 8 ? data[static_cast<size_t>(at / 8 + 1)] : 0;
            const int expected = ((hi << 8 | lo) >> (8 - at % 8)) & 0xFF;
            if (at % 8 == 0 || c.order == 0) {
                EXPECT_EQ(text.GetAt(i), expected) << i;
            }
        }
        // Too few bits left for one more character: the read fails as before.
        auto longer = NewDV(octets);
        static_cast<CZuDVCharStr*>(longer.get())->SetSize(static_cast<int32_t>(bits.GetLengthInBits()) / 8 + 1);
        pos = c.pos;
        EXPECT_THROW(ZuDecodeSpecific(Ptr(longer), bits, pos, 0), CExceptionEx);
    }
}

TEST(WireCoding, StringsTakeTheirCurrentSizeAndAnyTakesTheRest)
{
    auto os = NewDV(*CZuDTDOctetStr::Default());
    static_cast<CZuDVOctetStr*>(os.get())->SetSize(2);
    const CZuBitString bits = FromOctets({0xAB, 0xCD, 0xEF, 0x80});
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(os), bits, pos, 0);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(Octets(*dynamic_cast<CZuBitString*>(os.get())), (std::vector<int>{0xAB, 0xCD}));

    // 13 bits before the end: one whole octet.
    auto any = NewDV(*CZuDTDAny::Default());
    pos = 19;
    ZuDecodeSpecific(Ptr(any), bits, pos, 0);
    CZuDV* c = static_cast<CZuDVAny*>(any.get())->GetContained();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dynamic_cast<CZuBitString*>(c)->GetLengthInBits(), 8u);
    EXPECT_EQ(pos, 27);
}

TEST(WireCoding, ArraysDecodeEveryElementOfTheirSize)
{
    CZuDTDInteger e(FALSE, 8, TRUE, 0);
    CZuDTDArray dtd(&e);
    auto v = NewDV(dtd);
    static_cast<CZuDVArray*>(v.get())->SetSize(3);
    const CZuBitString bits = FromOctets({1, 2, 3});
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    EXPECT_EQ(Int(static_cast<CZuDVArray*>(v.get())->GetElement(2))->GetVal(), 3);
}

TEST(WireCoding, CacheIsMadeAtTheThresholdAndReusedOnlyAtItsOffset)
{
    struct Case
    {
        DWORD opts;
        int32_t encodings;
        bool cached;
    };
    const Case cases[] = {
        {0, 99, false}, {0, 100, true}, {0x03000001, 3, true}, {0xFF000001, 300, false}, {0x11, 200, false}};
    CZuDTDInteger dtd(FALSE, 16, TRUE, 0);
    for (const Case& c : cases) {
        auto v = NewDV(dtd);
        Int(v.get())->SetVal(7);
        for (int32_t i = 0; i < c.encodings; ++i) {
            CZuBitString bits;
            ZuEncodeSpecific(Ptr(v), bits, c.opts);
        }
        EXPECT_EQ(v->GetEncCache() != nullptr, c.cached) << std::hex << c.opts << " x" << std::dec << c.encodings;
    }
    auto v = NewDV(dtd);
    Int(v.get())->SetVal(7);
    for (int32_t i = 0; i < 100; ++i) {
        CZuBitString bits;
        ZuEncodeSpecific(Ptr(v), bits, 0);
    }
    ASSERT_NE(v->GetEncCache(), nullptr);
    // A store that bypasses change marking shows whether the descriptor ran.
    Int(v.get())->DoSetVal(9);
    CZuBitString same;
    ZuEncodeSpecific(Ptr(v), same, 0);
    EXPECT_EQ(Octets(same), (std::vector<int>{0x00, 0x07}));
    CZuBitString shifted = FromOctets({0xAA});
    ZuEncodeSpecific(Ptr(v), shifted, 0);
    EXPECT_EQ(Octets(shifted), (std::vector<int>{0xAA, 0x00, 0x09}));
    CZuBitString drop;
    ZuEncodeSpecific(Ptr(v), drop, 0xFE000001);
    EXPECT_EQ(v->GetEncCache(), nullptr);
    // Changing a value drops the cache of the value and of its parents.
    CHeaderTypes t;
    auto s = NewDV(t.dtd);
    for (int32_t i = 0; i < 3; ++i)
        Int(Mbr(s.get(), i))->SetVal(1);
    for (int32_t i = 0; i < 3; ++i) {
        CZuBitString bits;
        ZuEncodeSpecific(Ptr(s), bits, 0x03000001);
    }
    ASSERT_NE(s->GetEncCache(), nullptr);
    Int(Mbr(s.get(), 2))->SetVal(2);
    EXPECT_EQ(s->GetEncCache(), nullptr);
    CZuBitString fresh;
    ZuEncodeSpecific(Ptr(s), fresh, 0x03000001);
    EXPECT_EQ(Octets(fresh), (std::vector<int>{0x11, 0x00, 0x02}));
}

TEST(WireCoding, RawDataStandsForItsValue)
{
    CZuDTDInteger dtd(FALSE, 16, TRUE, 0);
    auto v = NewDV(dtd);
    Int(v.get())->SetVal(1);
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    auto raw = ZuDowncast<CZuDVAny>(ph->CreateDV(ZU_DV_DEFINED, v.get(), ZU_IDX_RAW_DATA));
    std::unique_ptr<CZuDV> os = CZuDTDOctetStr::Default()->CreateDV(0, raw.get(), 0);
    static_cast<CZuDVOctetStr*>(os.get())->SetSize(3);
    raw->SetContained(std::move(os));
    v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
    CZuBitString bits;
    ZuEncodeSpecific(Ptr(v), bits, 0);
    EXPECT_EQ(bits.GetLengthInBits(), 24u);
}

TEST(WireCoding, TrailingStrayDataBecomeBitOrOctetStrings)
{
    CTextStyleScope style(1);
    CHeaderTypes t;
    const CZuBitString bits = FromOctets({0x45, 0xBE, 0xEF, 0x12, 0x34});
    for (const auto& [pos, expectBits] : std::vector<std::pair<int32_t, bool>>{{20, true}, {24, false}}) {
        auto v = NewDV(t.dtd);
        CZuDV* s = ZuSetStraylerBits(Ptr(v), bits, pos, TRUE, 1, 0);
        ASSERT_NE(s, nullptr);
        CZuDV* c = static_cast<CZuDVAny*>(s)->GetContained();
        EXPECT_EQ(c->GetDTD()->AsBitStr() != nullptr, expectBits);
        EXPECT_EQ(s->GetEncPos().valuePos.first, pos);
        EXPECT_EQ(s->GetEncPos().valuePos.last, 39);
        // Stray data have a place among the placeholder's possible types.
        EXPECT_GE(CZuDTD::GetDefaultPlaceHolderShared()->AsAny()->GetRegisteredIdx(c->GetDTD()), 0);
    }
    CTextStyleScope off(0);
    auto v = NewDV(t.dtd);
    EXPECT_EQ(ZuSetStraylerBits(Ptr(v), bits, 24, TRUE, 1, 0), nullptr);
}

TEST(WireCoding, ByEncPosOrdersUnpositionedFirst)
{
    EXPECT_EQ(CompareEncPos(CZuDV::EncPos(), CZuDV::EncPos(0, 3)), -1);
    EXPECT_EQ(CompareEncPos(CZuDV::EncPos(8, 9), CZuDV::EncPos(0, 3)), 1);
    EXPECT_EQ(CompareEncPos(CZuDV::EncPos(), CZuDV::EncPos()), 0);
}

TEST(WireCoding, FieldedStringsKeepTheirFieldsAndBitsInStep)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u4(FALSE, 4, TRUE, 0);
    CZuDTDStruct pair;
    pair.AddMbr(CZuIdentified("x"), &u4, FALSE, nullptr);
    pair.AddMbr(CZuIdentified("y"), &u4, FALSE, nullptr);
    CZuDTDOctetStr dtd;
    dtd.AddField(CZuIdentified("a"), &u8);
    dtd.AddField(CZuIdentified("p"), &pair);
    auto v = NewDV(dtd);
    auto* os = static_cast<CZuDVOctetStr*>(v.get());
    os->SetSize(2);
    CZuDV* a = Mbr(v.get(), 0);
    CZuDV* p = Mbr(v.get(), 1);
    // Decoding the string decodes its complex field from the string's bits.
    const CZuBitString bits = FromOctets({0x12, 0x34});
    int32_t pos = 0;
    ZuDecodeSpecific(Ptr(v), bits, pos, 0);
    EXPECT_EQ(Int(a)->GetVal(), 0x12);
    EXPECT_EQ(Int(Mbr(p, 0))->GetVal(), 3);
    EXPECT_EQ(Int(Mbr(p, 1))->GetVal(), 4);
    // Changing a member of the complex field writes it back into the string.
    Int(Mbr(p, 1))->SetVal(9);
    EXPECT_EQ(Octets(*os), (std::vector<int>{0x12, 0x39}));
    // A field beyond the string's end reads as undefined.
    os->SetSize(0);
    try {
        (void)Int(a)->GetVal();
        FAIL();
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), ZU_ERR_UNDEFINED_VALUE);
    }
}

TEST(WireCoding, EncodeAtWritesInsideAnExistingString)
{
    CZuDTDInteger dtd(FALSE, 16, TRUE, 0);
    auto v = NewDV(dtd);
    Int(v.get())->SetVal(0xBEEF);
    CZuBitString bits = FromOctets({0x11, 0x00, 0x00, 0x22});
    int32_t pos = 8;
    ZuEncodeAt(Ptr(v), bits, pos, 0);
    EXPECT_EQ(pos, 24);
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x11, 0xBE, 0xEF, 0x22}));
}
