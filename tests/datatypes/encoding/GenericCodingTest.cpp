// The generic value encoding: worked byte strings, round trips of every kind, older versions
// read from hand-built vectors, and malformed input.
#include "datatypes/encoding/GenericCoding.h"
#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace enctest;

namespace {

struct CExampleTypes
{
    CZuDTDStruct dtd;
    CExampleTypes()
    {
        dtd.AddMbr(CZuIdentified("a"), CZuDTDInteger::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("b"), CZuDTDBoolean::Default(), TRUE, nullptr);
    }
};

std::unique_ptr<CZuDV> ReadBack(const CZuDTD& dtd, const CZuBitString& bits, DWORD opts = ZU_ENC_GENERIC)
{
    auto v = NewDV(dtd);
    int32_t pos = 0;
    ZuDecodeGeneric(Ptr(v), bits, pos, opts);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    return v;
}

} // namespace

TEST(GenericCoding, WorkedExampleGivesFourteenOctets)
{
    CExampleTypes t;
    auto v = NewDV(t.dtd);
    Int(Mbr(v.get(), 0))->SetVal(5);
    static_cast<CZuDVBoolean*>(Mbr(v.get(), 1))->SetVal(1);
    const std::vector<int> expected = {0x02, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0x05,
                                       0x00, 0x01, 0x02, 0xFF, 0xFF, 0x01, 0x01};
    EXPECT_EQ(Generic(v.get()), expected);

    Int(Mbr(v.get(), 0))->SetVal(-2);
    const std::vector<int> neg = Generic(v.get());
    EXPECT_EQ(std::vector<int>(neg.begin() + 3, neg.begin() + 16),
              (std::vector<int>{0x02, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    Mbr(v.get(), 0)->SetEncPos(CZuDV::EncPos(16, 23));
    const std::vector<int> placed = Generic(v.get());
    EXPECT_EQ(std::vector<int>(placed.begin() + 3, placed.begin() + 7), (std::vector<int>{0x02, 0x10, 0x00, 0x07}));

    // Read back into a fresh value and written again: the same octets.
    CZuBitString bits;
    ZuEncodeValue(Ptr(v), bits, ZU_ENC_GENERIC);
    auto back = ReadBack(t.dtd, bits);
    EXPECT_EQ(Int(Mbr(back.get(), 0))->GetVal(), -2);
    EXPECT_EQ(Mbr(back.get(), 0)->GetEncPos().valuePos.first, 16);
    EXPECT_EQ(Generic(back.get()), placed);
}

// Generic coding picks a kind's layout with one switch over the kind code, as the wire path does:
// a union is coded as a union without asking the descriptor for the casts of the kinds before it.
class CCastCountingUnion : public CZuDTDUnion
{
public:
    CZuDTDInteger* AsInteger() override { return Count(), nullptr; }
    CZuDTDReal* AsReal() override { return Count(), nullptr; }
    CZuDTDBoolean* AsBoolean() override { return Count(), nullptr; }
    CZuDTDBitStr* AsBitStr() override { return Count(), nullptr; }
    CZuDTDOctetStr* AsOctetStr() override { return Count(), nullptr; }
    CZuDTDCharStr* AsCharStr() override { return Count(), nullptr; }
    CZuDTDObjId* AsObjId() override { return Count(), nullptr; }
    CZuDTDArray* AsArray() override { return Count(), nullptr; }
    CZuDTDStruct* AsStruct() override { return Count(), nullptr; }
    mutable int casts = 0;

private:
    void Count() const { ++casts; }
};

TEST(GenericCoding, KindsArePickedByTheirKindCode)
{
    CCastCountingUnion dtd;
    dtd.AddAlt(CZuIdentified("a"), CZuDTDInteger::Default());
    dtd.AddAlt(CZuIdentified("b"), CZuDTDBoolean::Default());
    auto v = NewDV(dtd);
    static_cast<CZuDVUnion*>(v.get())->SelectAlt(1, 0);
    static_cast<CZuDVBoolean*>(static_cast<CZuDVUnion*>(v.get())->GetChosenVal())->SetVal(1);
    dtd.casts = 0;
    CZuBitString bits;
    ZuEncodeValGenericBuiltin(&dtd, v.get(), bits, ZU_ENC_GENERIC);
    auto back = NewDV(dtd);
    int32_t pos = 0;
    ZuDecodeValGenericBuiltin(&dtd, back.get(), bits, pos, ZU_ENC_GENERIC, 2);
    EXPECT_EQ(dtd.casts, 0);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    EXPECT_EQ(static_cast<CZuDVUnion*>(back.get())->GetChosen(), 1);
}

TEST(GenericCoding, IntegerCodes)
{
    struct Case
    {
        bool defined;
        int64_t value;
        std::vector<int> octets;
    };
    const Case cases[] = {
        {false, 0, {0x02, 0xFF, 0xFF, 0xFF, 0xFF}},
        {true, 0xFFFD, {0x02, 0xFF, 0xFF, 0xFD, 0xFF}},
        {true, 0xFFFE, {0x02, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0}},
        {true, -1, {0x02, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        auto v = NewDV(*CZuDTDInteger::Default());
        if (c.defined) Int(v.get())->SetVal(c.value);
        EXPECT_EQ(Generic(v.get()), c.octets) << c.value;
        auto back = ReadBack(*CZuDTDInteger::Default(), FromOctets(c.octets));
        EXPECT_EQ(Int(back.get())->IsUndefined() != 0, !c.defined);
        if (c.defined) {
            EXPECT_EQ(Int(back.get())->GetVal(), c.value);
        }
    }
}

TEST(GenericCoding, StringLengthsAndPadding)
{
    auto bs = NewDV(*CZuDTDBitStr::Default());
    auto* b = dynamic_cast<CZuBitString*>(bs.get());
    b->FromBinaryText("101");
    EXPECT_EQ(Generic(bs.get()), (std::vector<int>{0x02, 0xFF, 0xFF, 0x03, 0x00, 0xA0}));
    auto back = ReadBack(*CZuDTDBitStr::Default(), FromOctets({0x02, 0xFF, 0xFF, 0x03, 0x00, 0xA0}));
    EXPECT_EQ(dynamic_cast<CZuBitString*>(back.get())->GetLengthInBits(), 3u);

    CZuDTDOctetStr large;
    large.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 100000));
    auto os = NewDV(large);
    static_cast<CZuDVOctetStr*>(os.get())->SetSize(70000);
    const std::vector<int> big = Generic(os.get());
    EXPECT_EQ(std::vector<int>(big.begin() + 3, big.begin() + 13),
              (std::vector<int>{0xFF, 0xFF, 0x70, 0x11, 0x01, 0, 0, 0, 0, 0}));
}

TEST(GenericCoding, UnionWithoutAlternativeWritesMinusOne)
{
    CZuDTDUnion dtd;
    dtd.AddAlt(CZuIdentified("x"), CZuDTDInteger::Default());
    auto v = NewDV(dtd);
    static_cast<CZuDVUnion*>(v.get())->SetChosenVal(-1, nullptr);
    EXPECT_EQ(Generic(v.get()),
              (std::vector<int>{0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // An index beyond the alternatives is refused.
    try {
        ReadBack(dtd, FromOctets({0x02, 0xFF, 0xFF, 0x05, 0x00}));
        FAIL();
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61330);
    }
}

namespace {

// A structure holding one member of every kind.
struct CAllKinds
{
    CZuDTDInteger i16{FALSE, 16, FALSE, 0};
    CZuDTDCharStr wide{16, FALSE, 0, FALSE};
    CZuDTDArray arr{CZuDTDInteger::Default()};
    CZuDTDUnion uni;
    CZuDTDStruct dtd;
    CAllKinds()
    {
        uni.AddAlt(CZuIdentified("n"), CZuDTDInteger::Default());
        uni.AddAlt(CZuIdentified("t"), CZuDTDCharStr::Default());
        dtd.AddMbr(CZuIdentified("int"), &i16, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("real"), CZuDTDReal::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("bool"), CZuDTDBoolean::Default(), TRUE, nullptr);
        dtd.AddMbr(CZuIdentified("bits"), CZuDTDBitStr::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("octets"), CZuDTDOctetStr::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("text"), CZuDTDCharStr::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("wide"), &wide, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("oid"), CZuDTDObjId::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("array"), &arr, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("union"), &uni, FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("any"), CZuDTDAny::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("empty"), CZuDTDEmpty::Default(), FALSE, nullptr);
        dtd.AddMbr(CZuIdentified("absent"), CZuDTDBoolean::Default(), TRUE, nullptr);
    }
    std::unique_ptr<CZuDV> Sample()
    {
        auto v = NewDV(dtd);
        CZuDV* s = v.get();
        Int(Mbr(s, 0))->SetVal(-300);
        static_cast<CZuDVReal*>(Mbr(s, 1))->SetVal(0.1);
        static_cast<CZuDVBoolean*>(Mbr(s, 2))->SetVal(0);
        dynamic_cast<CZuBitString*>(Mbr(s, 3))->FromBinaryText("1100101");
        auto* os = static_cast<CZuDVOctetStr*>(Mbr(s, 4));
        os->SetSize(3);
        os->SetBits(0, 0xC0FFEE, 24, 0);
        static_cast<CZuDVCharStr*>(Mbr(s, 5))->SetChars(CZuCharString("hello"));
        CZuCharString w("a");
        w.Widen();
        w.AppendChar(0x263A);
        static_cast<CZuDVCharStr*>(Mbr(s, 6))->SetChars(w);
        auto* oid = static_cast<CZuDVObjId*>(Mbr(s, 7));
        oid->SetSize(3);
        oid->Components()[0].nArc = 1;
        oid->Components()[1].nArc = 3;
        oid->Components()[2].nArc = 0x123456789ull;
        auto* arr = static_cast<CZuDVArray*>(Mbr(s, 8));
        arr->SetSize(2);
        Int(arr->GetElement(0))->SetVal(10);
        Int(arr->GetElement(1))->SetVal(-20);
        auto* u = static_cast<CZuDVUnion*>(Mbr(s, 9));
        static_cast<CZuDVCharStr*>(u->SelectAlt(1, 0))->SetChars(CZuCharString("alt"));
        auto* any = static_cast<CZuDVAny*>(Mbr(s, 10));
        std::unique_ptr<CZuDV> c = CZuDTDBoolean::Default()->CreateDV(0, any, 2);
        static_cast<CZuDVBoolean*>(c.get())->SetVal(1);
        any->SetContained(std::move(c));
        Mbr(s, 11);
        Mbr(s, 3)->SetEncPos(CZuDV::EncPos(0x20000, 0x20006));
        return v;
    }
};

} // namespace

TEST(GenericCoding, EveryKindRoundTrips)
{
    CAllKinds t;
    auto v = t.Sample();
    CZuBitString bits;
    ZuEncodeValue(Ptr(v), bits, ZU_ENC_GENERIC);
    auto back = ReadBack(t.dtd, bits);
    CZuBitString again;
    ZuEncodeValue(Ptr(back), again, ZU_ENC_GENERIC);
    EXPECT_EQ(Octets(again), Octets(bits));
    CZuDV* b = back.get();
    EXPECT_EQ(Int(Mbr(b, 0))->GetVal(), -300);
    EXPECT_EQ(static_cast<CZuDVReal*>(Mbr(b, 1))->GetVal(), 0.1);
    EXPECT_EQ(static_cast<CZuDVBoolean*>(Mbr(b, 2))->GetVal(), 0);
    EXPECT_TRUE(dynamic_cast<CZuBitString*>(Mbr(b, 3))->IsEqual(*dynamic_cast<CZuBitString*>(Mbr(v.get(), 3))));
    EXPECT_EQ(Mbr(b, 3)->GetEncPos().valuePos.first, 0x20000);
    EXPECT_EQ(Octets(*dynamic_cast<CZuBitString*>(Mbr(b, 4))), (std::vector<int>{0xC0, 0xFF, 0xEE}));
    EXPECT_STREQ(static_cast<CZuDVCharStr*>(Mbr(b, 5))->GetChars().GetStr(), "hello");
    EXPECT_EQ(static_cast<CZuDVCharStr*>(Mbr(b, 6))->GetChars().GetAt(1), 0x263A);
    EXPECT_EQ(static_cast<CZuDVObjId*>(Mbr(b, 7))->Components()[2].nArc, 0x123456789ull);
    EXPECT_EQ(Int(static_cast<CZuDVArray*>(Mbr(b, 8))->GetElement(1))->GetVal(), -20);
    EXPECT_EQ(static_cast<CZuDVUnion*>(Mbr(b, 9))->GetChosen(), 1);
    CZuDV* any = static_cast<CZuDVAny*>(Mbr(b, 10))->GetContained();
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->GetDTD(), CZuDTDBoolean::Default());
    EXPECT_EQ(Struct(b)->GetSubValAt(12), nullptr);
}

TEST(GenericCoding, RealsKeepTheirNumberEvenWhenNamed)
{
    for (double d : {0.1, 1e-7, -2.5, 123456789.125, 0.0}) {
        CZuDTDReal dtd;
        auto named = NewDV(dtd);
        static_cast<CZuDVReal*>(named.get())->SetVal(d);
        dtd.AddNamedValDV(std::move(named), CZuIdentified("special"));
        auto v = NewDV(dtd);
        static_cast<CZuDVReal*>(v.get())->SetVal(d);
        CZuBitString bits;
        ZuEncodeValue(Ptr(v), bits, ZU_ENC_GENERIC);
        auto back = ReadBack(dtd, bits);
        EXPECT_EQ(static_cast<CZuDVReal*>(back.get())->GetVal(), d);
    }
}

TEST(GenericCoding, RawDataUsesTheExtendedHeaderAndAnIndex)
{
    CZuDTDInteger dtd(FALSE, 16, TRUE, 0);
    auto v = NewDV(dtd);
    Int(v.get())->SetVal(3);
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    auto raw = ZuDowncast<CZuDVAny>(ph->CreateDV(ZU_DV_DEFINED, v.get(), ZU_IDX_RAW_DATA));
    std::unique_ptr<CZuDV> os = CZuDTDOctetStr::Default()->CreateDV(0, raw.get(), 0);
    static_cast<CZuDVOctetStr*>(os.get())->SetSize(2);
    raw->SetContained(std::move(os));
    v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
    CZuBitString bits;
    ZuEncodeGeneric(Ptr(v), bits, ZU_ENC_GENERIC);
    const std::vector<int> o = Octets(bits);
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o[0], 0x82);
    auto back = ReadBack(dtd, bits);
    CZuDV* r = back->GetRawData();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->GetFlags() & ZU_DV_DEFINED, 0u);
    CZuDV* c = static_cast<CZuDVAny*>(r)->GetContained();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDTD(), CZuDTDOctetStr::Default());
    EXPECT_EQ(dynamic_cast<CZuBitString*>(c)->GetLengthInBits(), 16u);
}

TEST(GenericCoding, HeaderVersions)
{
    // Version 3 is refused.
    try {
        ReadBack(*CZuDTDInteger::Default(), FromOctets({0x13, 0xFF, 0xFF, 0x05, 0x00}));
        FAIL();
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_NE(e.GetDescription().Find("generic encoding version mismatch"), -1);
    }
    // Version 0: compact position, integer as in version 2.
    auto v0 = ReadBack(*CZuDTDInteger::Default(), FromOctets({0x00, 0x0A, 0x00, 0x05, 0x07, 0x00}));
    EXPECT_EQ(Int(v0.get())->GetVal(), 7);
    EXPECT_EQ(v0->GetEncPos().valuePos.first, 10);
    EXPECT_EQ(v0->GetEncPos().valuePos.last, 15);
    // Version 1 (0x11: high bits ignored): raw flag, full position, defined flag and the value in
    // (bits 11-13 + 1) octets, sign-extended from the width.
    CZuDTDInteger i16(FALSE, 16, FALSE, 0);
    auto v1 = ReadBack(i16, FromOctets({0x11, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xFE, 0xFF}));
    EXPECT_EQ(Int(v1.get())->GetVal(), -2);
    // Version 1 union index is most significant octet first; counts are 32 bits.
    CZuDTDUnion u;
    u.AddAlt(CZuIdentified("x"), CZuDTDBoolean::Default());
    u.AddAlt(CZuIdentified("y"), CZuDTDBoolean::Default());
    auto vu = ReadBack(u, FromOctets({0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x01}));
    EXPECT_EQ(static_cast<CZuDVUnion*>(vu.get())->GetChosen(), 1);
    CZuDTDArray arr(CZuDTDBoolean::Default());
    auto va = ReadBack(arr, FromOctets({0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                        0x02, 0xFF, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(static_cast<CZuDVArray*>(va.get())->GetSize(), 1);
}

TEST(GenericCoding, SenderOptions)
{
    // Version 1 sender word: bits outside 4-11 are refused, 0x0FF0 is stored as 0xFF.
    const std::vector<int> head = {0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    std::vector<int> bad = head;
    for (int o : {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF})
        bad.push_back(o);
    try {
        ReadBack(*CZuDTDInteger::Default(), FromOctets(bad), ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS);
        FAIL();
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_NE(e.GetDescription().Find("invalid sender options"), -1);
    }
    std::vector<int> good = head;
    for (int o : {0xF0, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x05, 0, 0, 0, 0, 0, 0, 0})
        good.push_back(o);
    auto v = ReadBack(*CZuDTDInteger::Default(), FromOctets(good), ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS);
    EXPECT_EQ(v->GetSenderFlags(), 0xFFu);
    // Written back with the bit: extended header with the flags octet, read back the same.
    CZuBitString bits;
    ZuEncodeValue(Ptr(v), bits, ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS);
    EXPECT_EQ(Octets(bits)[0], 0x82);
    auto w = ReadBack(*CZuDTDInteger::Default(), bits, ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS);
    EXPECT_EQ(w->GetSenderFlags(), 0xFFu);
    EXPECT_EQ(Int(w.get())->GetVal(), 5);
}

TEST(GenericCoding, AnyWithUnknownIndexIsAnError)
{
    // Index 7 of the placeholder's three types.
    try {
        ReadBack(*CZuDTD::GetDefaultPlaceHolderShared(),
                 FromOctets({0x02, 0xFF, 0xFF, 0x01, 0x07, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00}));
        FAIL();
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
    }
}

TEST(GenericCoding, LargeCountsAreCheckedBeforeAnythingIsSized)
{
    struct Case
    {
        const CZuDTD* dtd;
        std::vector<int> octets;
        int32_t code;
    };
    CZuDTDArray arr(CZuDTDInteger::Default());
    const Case cases[] = {
        {CZuDTDOctetStr::Default(), {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1}, 61265},
        {CZuDTDBitStr::Default(),
         {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         61265},
        {CZuDTDObjId::Default(), {0x02, 0xFF, 0xFF, 0xF0, 0xFF, 0x01}, 61265},
        {&arr, {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0}, 61265},
        {CZuDTDCharStr::Default(), {0x02, 0xFF, 0xFF, 0x00, 0x80, 0x41}, 61265},
        {CZuDTDReal::Default(), {0x02, 0xFF, 0xFF, 0x10, 0x00, 0x31}, 61265},
    };
    for (const Case& c : cases) {
        try {
            ReadBack(*c.dtd, FromOctets(c.octets));
            ADD_FAILURE() << c.dtd->GetKindName().str();
        } catch (const CExceptionEx& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.dtd->GetKindName().str();
        }
    }
}

TEST(GenericCoding, EveryTruncationFailsCleanly)
{
    CAllKinds t;
    auto v = t.Sample();
    CZuBitString bits;
    ZuEncodeValue(Ptr(v), bits, ZU_ENC_GENERIC);
    const std::vector<int> all = Octets(bits);
    for (size_t n = 0; n < all.size(); ++n) {
        const CZuBitString cut = FromOctets(std::vector<int>(all.begin(), all.begin() + static_cast<int64_t>(n)));
        auto w = NewDV(t.dtd);
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(w), cut, pos, &errors, ZU_ENC_GENERIC);
        EXPECT_EQ(errors.GetSize(), 1) << n;
    }
}

namespace {

// A placeholder value whose raw data is a placeholder, and so on, `depth` records in all.
CZuBitString NestedRawData(int32_t depth)
{
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    auto root = NewDV(*ph);
    CZuDV* v = root.get();
    for (int32_t i = 1; i < depth; ++i) {
        std::unique_ptr<CZuDV> made = ph->CreateDV(ZU_DV_DEFINED, v, ZU_IDX_RAW_DATA);
        CZuDV* raw = made.get();
        v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(made));
        v = raw;
    }
    CZuBitString bits;
    ZuEncodeGeneric(root.get(), bits, ZU_ENC_GENERIC);
    return bits;
}

CZuBitString Slice(const CZuBitString& bits, UINT from, UINT to)
{
    CZuBitString out;
    for (UINT p = from; p < to; ++p)
        out.AppendBits(bits.GetBits(p, 1, 0), 1, 0);
    return out;
}

} // namespace

TEST(GenericCoding, DeeplyNestedRecordsAreRefusedInLinearTime)
{
    // Each level writes the same prefix before the level below: E(d) = P^(d-1) E(1).
    const CZuBitString one = NestedRawData(1);
    const CZuBitString two = NestedRawData(2);
    const UINT unit = two.GetLengthInBits() - one.GetLengthInBits();
    const CZuBitString prefix = Slice(two, 0, unit);
    CZuBitString three = prefix;
    three += two;
    ASSERT_TRUE(three.IsEqual(NestedRawData(3)));

    // Nesting that the readers accept still reads back.
    {
        auto v = NewDV(*CZuDTD::GetDefaultPlaceHolderShared());
        CZuExceptions errors;
        int32_t pos = 0;
        ZuDecodeValue(Ptr(v), NestedRawData(50), pos, &errors, ZU_ENC_GENERIC);
        EXPECT_EQ(errors.GetSize(), 0);
    }

    // 20,000 levels: an error, no stack overflow, and quickly.
    CZuBitString deep;
    for (int i = 0; i < 19999; ++i)
        deep += prefix;
    deep += one;
    const auto start = std::chrono::steady_clock::now();
    auto v = NewDV(*CZuDTD::GetDefaultPlaceHolderShared());
    CZuExceptions errors;
    int32_t pos = 0;
    EXPECT_NO_THROW(ZuDecodeValue(Ptr(v), deep, pos, &errors, ZU_ENC_GENERIC));
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), ZU_ERR_GENERIC_ENCODING);
    EXPECT_NE(errors[0]->GetDescription().Find("nested too deeply"), -1) << errors[0]->GetDescription().str();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
