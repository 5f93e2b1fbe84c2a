// Size limits of sized values and the value-level encoding operations.
#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

using namespace enctest;

TEST(GenericCoding, SizeLimitsOfSizedValues)
{
    struct Case
    {
        const CZuDTD* dtd;
        int32_t ok;
        int32_t tooBig;
    };
    const Case cases[] = {{CZuDTDBitStr::Default(), 0x80000, 0x80001},
                          {CZuDTDOctetStr::Default(), 0x10000, 0x10001},
                          {CZuDTDObjId::Default(), 0x10000, 0x10001}};
    for (const Case& c : cases) {
        auto v = NewDV(*c.dtd);
        auto* sized = dynamic_cast<CZuDVSized*>(v.get());
        EXPECT_NO_THROW(sized->SetSize(c.ok));
        try {
            sized->SetSize(c.tooBig);
            ADD_FAILURE() << c.dtd->GetKindName().str();
        } catch (const CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), ZU_ERR_TOO_BIG_SIZE);
        }
    }
    // A size constraint that permits more lets the size through.
    CZuDTDOctetStr big;
    big.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 0x20000));
    auto v = NewDV(big);
    EXPECT_NO_THROW(static_cast<CZuDVOctetStr*>(v.get())->SetSize(0x20000));
}

TEST(ValueCodingMembers, ValueOperationsReachTheLayer)
{
    CZuDTDStruct dtd;
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    dtd.AddMbr(CZuIdentified("a"), &u16, FALSE, nullptr);
    dtd.AddMbr(CZuIdentified("b"), &u16, FALSE, nullptr);
    auto v = NewDV(dtd);
    const CZuBitString bits = FromOctets({0x00, 0x05, 0x00, 0x06});
    int32_t pos = 0;
    v->DecodeSpecific(bits, pos, 0);
    EXPECT_EQ(Int(Mbr(v.get(), 1))->GetVal(), 6);
    CZuBitString out;
    EXPECT_EQ(Octets(v->Encode(out, 0)), Octets(bits));
    CZuBitString generic;
    v->EncodeGeneric(generic, ZU_ENC_GENERIC);
    auto w = NewDV(dtd);
    pos = 0;
    w->DecodeGeneric(generic, pos, ZU_ENC_GENERIC);
    EXPECT_EQ(Int(Mbr(w.get(), 0))->GetVal(), 5);
    CZuExceptions errors;
    pos = 0;
    w->Decode(FromOctets({0x00}), pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetDescription().Find("a: "), 0);
    pos = 0;
    EXPECT_THROW(w->DecodeOrThrow(FromOctets({0x00}), pos, 0), CZuExceptionDV);
    for (int i = 0; i < 3; ++i) {
        CZuBitString b;
        v->EncodeSpecific(b, 0x03000001);
    }
    CZuDV::CEncCacheBitStr* cache = static_cast<CZuDV::CEncCacheBitStr*>(v->GetEncCache(1));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetStart(), 0);
    EXPECT_EQ(v->GetEncCache(8), nullptr);
    CTextStyleScope style(1);
    EXPECT_TRUE(v->CanHaveStrayler(1));
    EXPECT_FALSE(Mbr(v.get(), 0)->CanHaveStrayler(1));
    CZuDV* s = v->GetOrMakeStrayler(1);
    EXPECT_EQ(v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), s);
}

TEST(ValueCodingMembers, FieldRangeOperations)
{
    CZuDTDOctetStr host;
    CZuDTDInteger i12(FALSE, 12, TRUE, 0);
    host.AddFieldAt(CZuIdentified("x"), &i12, 4);
    CZuRangeSize lo;
    CZuRangeSize hi;
    host.GetMbrBitRanges(0, lo, hi);
    EXPECT_EQ(lo.min, 4u);
    EXPECT_EQ(hi.max, 15u);
    i12.GetBitRanges(0, lo, hi);
    EXPECT_EQ(lo.max, 11u);
    uint32_t minEnd = 0;
    uint32_t maxEnd = 0;
    EXPECT_TRUE(host.GetFieldExtents(minEnd, maxEnd));
    EXPECT_EQ(maxEnd, 16u);
    uint32_t a = 0;
    uint32_t b = 0;
    CZuDTDBitStr bits;
    bits.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(3, 9));
    EXPECT_TRUE(bits.GetEncSizeRange(a, b));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 9u);
}
