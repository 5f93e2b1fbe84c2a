#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/encoding/EncodingLayer.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/ValueBounds.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kTwo40 = int64_t{1} << 40;

CZuRangeInt Range(DWORD kind, int64_t lo, int64_t hi)
{
    return CZuRangeInt(kind, lo, hi);
}

TEST(ValueBounds, IntersectTable)
{
    struct Case
    {
        CZuRangeInt a, b, expected;
    } cases[] = {
        {Range(3, 1, 10), Range(3 | ZU_RANGE_MIN_EXCL, 5, 20), Range(3 | ZU_RANGE_MIN_EXCL, 5, 10)},
        {Range(3, 1, 5), Range(3 | ZU_RANGE_MIN_EXCL, 5, 9), Range(3, 0, 0)},
        {Range(3, 1, 5), Range(3, 5, 9), Range(3, 5, 5)},
        {Range(ZU_RANGE_MIN, 3, 0), Range(3, 0, 8), Range(3, 3, 8)},
    };
    for (const Case& c : cases) {
        const CZuRangeInt r = ZuRangeIntersect(c.a, c.b);
        EXPECT_EQ(r.kind, c.expected.kind);
        EXPECT_EQ(r.min, c.expected.min);
        EXPECT_EQ(r.max, c.expected.max);
    }
    const CZuRangeInt open = ZuRangeIntersect(Range(ZU_RANGE_MAX, 0, 5), Range(ZU_RANGE_MAX, 0, 9));
    EXPECT_FALSE(open.HasMin());
    EXPECT_EQ(open.max, 5);
}

TEST(ValueBounds, SetBoundsFromRangesValuesAndContainedSets)
{
    CZuDCInteger set;
    set.AddRange(Range(3 | ZU_RANGE_MIN_EXCL, 10, 20));
    int64_t v = 0;
    ASSERT_TRUE(ZuGetSetBound(set, ZU_BOUND_MIN, v));
    EXPECT_EQ(v, 11);
    ASSERT_TRUE(ZuGetSetBound(set, ZU_BOUND_MAX, v));
    EXPECT_EQ(v, 20);
    // A range without a lower bound gives no smallest candidate; single values still do.
    CZuDCInteger open;
    open.AddRange(Range(ZU_RANGE_MAX, 0, 7));
    EXPECT_FALSE(ZuGetSetBound(open, ZU_BOUND_MIN, v));
    open.AddNumber(-3);
    ASSERT_TRUE(ZuGetSetBound(open, ZU_BOUND_MIN, v));
    EXPECT_EQ(v, -3);
    CZuDCInteger outer(100);
    outer.m_contained.push_back(&set);
    ASSERT_TRUE(ZuGetSetBound(outer, ZU_BOUND_MIN, v));
    EXPECT_EQ(v, 11);
    ASSERT_TRUE(ZuGetSetBound(outer, ZU_BOUND_MAX, v));
    EXPECT_EQ(v, 100);
}

TEST(ValueBounds, IntegerTypeBounds)
{
    struct Case
    {
        int32_t width;
        BOOL isUnsigned;
        int64_t lo, hi;
    } cases[] = {{8, TRUE, 0, 255},
                 {8, FALSE, -128, 127},
                 {64, TRUE, 0, INT64_MAX},
                 {64, FALSE, INT64_MIN, INT64_MAX},
                 {32, TRUE, 0, 0xFFFFFFFFll}};
    for (const Case& c : cases) {
        CZuDTDInteger dtd(FALSE, c.width, c.isUnsigned, 0);
        int64_t lo = 1;
        int64_t hi = 1;
        ASSERT_TRUE(ZuGetMinVal(&dtd, lo));
        ASSERT_TRUE(ZuGetMaxVal(&dtd, hi));
        EXPECT_EQ(lo, c.lo) << c.width;
        EXPECT_EQ(hi, c.hi) << c.width;
    }
    CZuDTDInteger ranged(FALSE, 16, TRUE, 0);
    ranged.GetNewSetTyped()->AddRange(Range(3, 10, 20));
    int64_t v = 0;
    ASSERT_TRUE(ZuGetMinVal(&ranged, v));
    EXPECT_EQ(v, 10);
    ASSERT_TRUE(ZuGetMaxVal(&ranged, v));
    EXPECT_EQ(v, 20);

    CZuDTDInteger named(TRUE, 8, TRUE, 0);
    named.AddNamedValStr(5, "five");
    named.AddNamedValStr(3, "three");
    named.AddNamedValStr(300, "too big"); // outside the width: not permitted
    ASSERT_TRUE(ZuGetMinVal(&named, v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(ZuGetMaxVal(&named, v));
    EXPECT_EQ(v, 5);
}

TEST(ValueBounds, SizeBounds)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    int64_t v = 0;
    EXPECT_FALSE(ZuGetMaxSize(&list, v));
    EXPECT_EQ(ZuGetMinSize(&list), 0);
    list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(5, 10));
    EXPECT_EQ(ZuGetMinSize(&list), 5);
    ASSERT_TRUE(ZuGetMaxSize(&list, v));
    EXPECT_EQ(v, 10);
    ASSERT_NE(ZuGetSizeSet(&list), nullptr);
}

TEST(ValueBounds, RandomSizesStayInsideTheirConstraint)
{
    CZuDCSize size(CZuRangeSize(5, 10));
    ZuSRand(1);
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 500; ++i) {
        const int64_t n = ZuRandomSize(size, 100);
        ASSERT_GE(n, 5);
        ASSERT_LE(n, 10);
        sawLow |= n == 5;
        sawHigh |= n == 10;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    CZuDCSize none;
    for (int i = 0; i < 100; ++i) {
        const int64_t n = ZuRandomSize(none, 7);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 7);
    }
}

// 64-bit bounds are used at their full width: random numbers never leave the constraint.
TEST(ValueBounds, RandomValuesHonourSixtyFourBitBounds)
{
    struct Case
    {
        CZuRangeInt range;
        int64_t lo, hi;
    } cases[] = {
        {Range(3, kTwo40, kTwo40 + 10), kTwo40, kTwo40 + 10},
        {Range(ZU_RANGE_MAX, 0, -kTwo40), INT64_MIN, -kTwo40},
        {Range(ZU_RANGE_MIN, kTwo40, 0), kTwo40, INT64_MAX},
        {Range(3 | ZU_RANGE_MAX_EXCL, -5, -1), -5, -2},
    };
    ZuSRand(1);
    for (const Case& c : cases) {
        CZuDTDInteger dtd(FALSE, 64, FALSE, 0);
        dtd.GetNewSetTyped()->AddRange(c.range);
        for (int i = 0; i < 300; ++i) {
            int64_t n = 0;
            ASSERT_TRUE(ZuRandomVal(&dtd, n, CZuRangeInt(0, 0)));
            ASSERT_GE(n, c.lo);
            ASSERT_LE(n, c.hi);
        }
    }
}

TEST(ValueBounds, RandomValuesOfNamedValuesAndRanges32)
{
    CZuDTDInteger named(TRUE, 8, TRUE, 0);
    named.AddNamedValStr(3, "a");
    named.AddNamedValStr(9, "b");
    ZuSRand(1);
    for (int i = 0; i < 50; ++i) {
        int64_t n = 0;
        ASSERT_TRUE(ZuRandomVal(&named, n, CZuRangeInt(0, 0)));
        EXPECT_TRUE(n == 3 || n == 9) << n;
    }
    for (int i = 0; i < 50; ++i) {
        const int64_t n = ZuRangeRandomIn(CZuRangeSize(3, 48, 57));
        ASSERT_GE(n, 48);
        ASSERT_LE(n, 57);
    }
}

template <class T> std::unique_ptr<T> Sample(CZuDTD* dtd, DWORD flags)
{
    std::unique_ptr<T> v(dynamic_cast<T*>(dtd->CreateDV(0, nullptr, -1).release()));
    ZuFillSample(v.get(), flags);
    return v;
}

TEST(Samples, IntegerSamplesTakeTheSmallestPermitted)
{
    CZuDTDInteger plain(FALSE, 16, FALSE, 0);
    EXPECT_EQ(Sample<CZuDVInteger>(&plain, 0x10)->GetVal(), 0);
    CZuDTDInteger ranged(FALSE, 16, FALSE, 0);
    ranged.GetNewSetTyped()->AddRange(Range(3, 10, 20));
    EXPECT_EQ(Sample<CZuDVInteger>(&ranged, 0x10)->GetVal(), 10);
    CZuDTDInteger excluded(FALSE, 16, FALSE, 0);
    excluded.GetNewSetTyped()->AddRange(Range(3 | ZU_RANGE_MIN_EXCL, 10, 20));
    EXPECT_EQ(Sample<CZuDVInteger>(&excluded, 0x10)->GetVal(), 11);
    // No sample with 0x04.
    auto none = Sample<CZuDVInteger>(&ranged, 0x14);
    EXPECT_TRUE(none->IsUndefined());
    ZuSRand(1);
    for (int i = 0; i < 100; ++i) {
        const int64_t n = Sample<CZuDVInteger>(&ranged, 0x50)->GetVal();
        ASSERT_GE(n, 10);
        ASSERT_LE(n, 20);
    }
}

TEST(Samples, BooleanSamples)
{
    CZuDTDBoolean plain;
    EXPECT_EQ(Sample<CZuDVBoolean>(&plain, 0x10)->GetVal(), FALSE);
    CZuDTDBoolean onlyTrue;
    onlyTrue.GetNewSetTyped()->AddVal(CZuDVBoolean::SharedTrue());
    EXPECT_EQ(Sample<CZuDVBoolean>(&onlyTrue, 0x10)->GetVal(), TRUE);
}

TEST(Samples, CharacterStringSamples)
{
    CZuDTDCharStr three;
    three.GetNewSetTyped()->GetPart1().AddSize(3);
    EXPECT_EQ(Sample<CZuDVCharStr>(&three, 0x10)->GetChars().GetStr(), CString("aaa"));

    CZuDTDCharStr digits;
    digits.GetNewSetTyped()->GetPart1().AddSize(3);
    CZuDCSingleValTyped<CZuDVCharStr> alphabet;
    alphabet.m_codeRanges.push_back({3, '0', '9'});
    digits.GetNewSetTyped()->GetPart2().m_alphabets.push_back(alphabet);
    EXPECT_EQ(Sample<CZuDVCharStr>(&digits, 0x10)->GetChars().GetStr(), CString("000"));
    ZuSRand(1);
    for (int i = 0; i < 50; ++i) {
        const CZuCharString s = Sample<CZuDVCharStr>(&digits, 0x50)->GetChars();
        for (int32_t k = 0; k < s.GetLength(); ++k) {
            ASSERT_GE(s.GetAt(k), '0');
            ASSERT_LE(s.GetAt(k), '9');
        }
    }
    // An 8-bit string without constraints gets at most 100 random characters.
    CZuDTDCharStr free;
    for (int i = 0; i < 50; ++i)
        ASSERT_LE(Sample<CZuDVCharStr>(&free, 0x50)->GetChars().GetLength(), 100);
}

TEST(Samples, OctetAndBitStringSamples)
{
    ZuSRand(1);
    for (int i = 0; i < 200; ++i) {
        auto octets = Sample<CZuDVOctetStr>(CZuDTDOctetStr::Default(), 0x50);
        ASSERT_LE(octets->GetLengthInBytes(), 100u);
        for (UINT k = 0; k < octets->GetLengthInBytes(); ++k)
            ASSERT_NE(octets->GetOctetAt(k), 255);
    }
    CZuDTDOctetStr sized;
    sized.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(4, 6));
    EXPECT_EQ(Sample<CZuDVOctetStr>(&sized, 0x10)->GetLengthInBytes(), 4u);
    CZuDTDBitStr bits;
    bits.GetNewSetTyped()->GetPart1().AddSize(12);
    auto b = Sample<CZuDVBitStr>(&bits, 0x10);
    EXPECT_EQ(b->GetLengthInBits(), 12u);
    EXPECT_EQ(b->GetBits(0, 12, 0), 0u);
}

TEST(Samples, ObjectIdentifierSamples)
{
    auto oid = Sample<CZuDVObjId>(CZuDTDObjId::Default(), 0x10);
    ASSERT_EQ(oid->Components().size(), 2u);
    EXPECT_EQ(oid->Components()[0].nArc, 0u);
    EXPECT_EQ(oid->Components()[1].nArc, 0u);
    ZuSRand(1);
    for (int i = 0; i < 20; ++i) {
        auto r = Sample<CZuDVObjId>(CZuDTDObjId::Default(), 0x50);
        ASSERT_GE(r->Components().size(), 2u);
        ASSERT_LE(r->Components().size(), 17u);
    }
}

TEST(Samples, StructureMembersAndValidation)
{
    CZuDTDInteger ranged(FALSE, 16, FALSE, 0);
    ranged.GetNewSetTyped()->AddRange(Range(3, 10, 20));
    CZuDTDStruct st;
    st.AddMbr(CZuIdentified("a"), &ranged, FALSE, nullptr);
    st.AddMbr(CZuIdentified("b"), &ranged, TRUE, nullptr);
    std::unique_ptr<CZuDV> v(st.CreateDV(0x10, nullptr, -1));
    EXPECT_EQ(static_cast<CZuDVInteger*>(v->GetSubValAt(0))->GetVal(), 10);
    ASSERT_NE(v->GetSubValAt(0), nullptr);
    EXPECT_EQ(v->GetSubValAt(1), nullptr);
    // Samples validate against their descriptors.
    ZuSRand(1);
    for (DWORD flags : {0x10u, 0x50u}) {
        std::unique_ptr<CZuDV> s(st.CreateDV(flags, nullptr, -1));
        EXPECT_NO_THROW(s->Validate(0)) << flags;
    }
}

} // namespace

namespace {

TEST(Samples, FieldedStringsCoverTheirFields)
{
    CZuDTDInteger nibble(FALSE, 4, TRUE, 0);
    CZuDTDInteger twelve(FALSE, 12, TRUE, 0);
    CZuDTDOctetStr header;
    header.AddField(CZuIdentified("version"), &nibble);
    header.AddField(CZuIdentified("length"), &twelve);
    auto v = Sample<CZuDVOctetStr>(&header, 0x10);
    EXPECT_EQ(v->GetLengthInBytes(), 2u);
    auto* version = dynamic_cast<CZuDVInteger*>(v->GetSubValAt(0));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetVal(), 0);
    CZuDTDBitStr flags;
    flags.AddField(CZuIdentified("a"), &nibble);
    flags.AddField(CZuIdentified("b"), &nibble);
    flags.AddField(CZuIdentified("c"), &nibble);
    EXPECT_EQ(Sample<CZuDVBitStr>(&flags, 0x10)->GetLengthInBits(), 12u);
}

} // namespace

namespace {

TEST(ValueBounds, MemberForms)
{
    CZuDTDInteger ranged(FALSE, 16, FALSE, 0);
    ranged.GetNewSetTyped()->AddRange(Range(3, -4, 9));
    int64_t v = 0;
    ASSERT_TRUE(ranged.GetMinVal(v));
    EXPECT_EQ(v, -4);
    ASSERT_TRUE(ranged.GetMaxVal(v));
    EXPECT_EQ(v, 9);
    ASSERT_TRUE(ranged.GetSetAt(0)->GetBound(ZU_BOUND_MAX, v));
    EXPECT_EQ(v, 9);
    ASSERT_TRUE(ranged.RandomVal(v, CZuRangeInt(0, 0)));
    EXPECT_TRUE(v >= -4 && v <= 9);
    CZuDTDCharStr text;
    text.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(2, 8));
    EXPECT_EQ(text.GetMinSize(), 2);
    ASSERT_TRUE(text.GetMaxSize(v));
    EXPECT_EQ(v, 8);
    EXPECT_EQ(text.GetAlphabetSet(), nullptr);
    const CZuDCSize* size = text.GetSizeSet();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetMinSize(), 2);
    const int64_t r = size->RandomSize(100);
    EXPECT_TRUE(r >= 2 && r <= 8);
}

} // namespace

namespace {

// Random and first samples of constrained types pass their own validation.
TEST(Samples, SamplesValidateAgainstTheirDescriptors)
{
    CZuDTDInteger big(FALSE, 64, FALSE, 0);
    big.GetNewSetTyped()->AddRange(Range(3, kTwo40, kTwo40 + 1000));
    CZuDTDInteger small(FALSE, 8, TRUE, 0);
    small.GetNewSetTyped()->AddRange(Range(3 | ZU_RANGE_MIN_EXCL, 200, 255));
    CZuDTDCharStr sized;
    sized.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(3, 5));
    CZuDTDOctetStr octets;
    octets.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(2, 40));
    CZuDTDStruct st;
    st.AddMbr(CZuIdentified("big"), &big, FALSE, nullptr);
    st.AddMbr(CZuIdentified("small"), &small, TRUE, nullptr);
    st.AddMbr(CZuIdentified("text"), &sized, FALSE, nullptr);
    st.AddMbr(CZuIdentified("data"), &octets, TRUE, nullptr);
    ZuSRand(1);
    for (int i = 0; i < 100; ++i) {
        const DWORD flags = i == 0 ? 0x10 : 0x50;
        std::unique_ptr<CZuDV> v(st.CreateDV(flags, nullptr, -1));
        ASSERT_NO_THROW(v->Validate(0)) << "sample " << i;
    }
    // The check has teeth: a number outside the range is refused.
    std::unique_ptr<CZuDV> bad(st.CreateDV(0x10, nullptr, -1));
    static_cast<CZuDVInteger*>(bad->GetSubValAt(0))->SetVal(5);
    EXPECT_THROW(bad->Validate(0), CZuExceptionDV);
}

} // namespace
