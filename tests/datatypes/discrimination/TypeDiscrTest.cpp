#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/encoding/EncodingLayer.h"

#include <gtest/gtest.h>

namespace {

// A header type whose values read each integer member as one octet of the data, so the tests
// choose alternatives from bytes without the wire layer of every kind.
class CHeaderDTD : public CZuDTDStruct
{
public:
    void Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions*, DWORD) const override
    {
        auto* s = static_cast<CZuDVStruct*>(val);
        for (int32_t i = 0; i < GetMbrCount(); ++i) {
            auto* m = static_cast<CZuDVInteger*>(s->GetOrCreateSubVal(i, 0));
            m->SetVal(static_cast<int64_t>(bits.GetBits(static_cast<UINT>(pos), 8, 0)));
            pos += 8;
        }
    }
};

CZuBitString Bytes(std::initializer_list<BYTE> b)
{
    std::vector<BYTE> v(b);
    return CZuBitString(v.data(), static_cast<int>(v.size()));
}

struct TypeDiscrFixture : ::testing::Test
{
    // Member default values are referenced by their descriptors, as definitions that live for
    // the whole run do; the tests keep theirs here.
    CZuDV* Keep(CZuDV* val)
    {
        kept.emplace_back(val);
        return val;
    }
    std::vector<std::unique_ptr<CZuDV>> kept;

    TypeDiscrFixture() : octet(FALSE, 8, TRUE, 0)
    {
        header.AddMbr(CZuIdentified("version"), &octet, FALSE, nullptr);
        header.AddMbr(CZuIdentified("msgType"), &octet, FALSE, nullptr);
        // Alternatives: msgType defaults to 1 and 2; the third has no default but permits only 7.
        for (int64_t d : {1, 2}) {
            auto* s = new CZuDTDStruct;
            s->AddMbr(CZuIdentified("version"), &octet, FALSE, nullptr);
            s->AddMbr(CZuIdentified("msgType"), &octet, FALSE, Keep(new CZuDVInteger(d, &octet)));
            alts.emplace_back(s);
        }
        seven.GetNewSetTyped()->AddNumber(7);
        auto* s = new CZuDTDStruct;
        s->AddMbr(CZuIdentified("version"), &octet, FALSE, nullptr);
        s->AddMbr(CZuIdentified("msgType"), &seven, FALSE, nullptr);
        alts.emplace_back(s);
    }

    CZuDTDInteger octet;
    CZuDTDInteger seven{FALSE, 8, TRUE, 0};
    CHeaderDTD header;
    std::vector<std::unique_ptr<CZuDTDStruct>> alts;
};

TEST_F(TypeDiscrFixture, ChoosesTheAlternativeFromBytes)
{
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), -1, {}, {}, &header, 0, {});
    for (int32_t i = 0; i < 3; ++i)
        d.AddAlternative(alts[static_cast<size_t>(i)].get(), i, nullptr);
    EXPECT_EQ(d.GetBitOffset(), 8); // the version octet before the discriminating member
    EXPECT_EQ(d.Get(Bytes({0, 1}), nullptr), 0);
    EXPECT_EQ(d.Get(Bytes({0, 2}), nullptr), 1);
    EXPECT_EQ(d.Get(Bytes({0, 7}), nullptr), 2);
    CString error;
    EXPECT_EQ(d.Get(Bytes({0, 9}), &error), -1);
    EXPECT_EQ(error.Left(10), CString("msgType = "));
    EXPECT_NE(error.Find("9"), -1);
}

TEST_F(TypeDiscrFixture, BitOffsetIsComputedOnceAndLaterKeysReplace)
{
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), -1, {}, {}, &header, 0, {});
    d.AddAlternative(alts[0].get(), 0, nullptr);
    CZuDTDStruct wide;
    wide.AddMbr(CZuIdentified("a"), &octet, FALSE, nullptr);
    wide.AddMbr(CZuIdentified("b"), &octet, FALSE, nullptr);
    wide.AddMbr(CZuIdentified("msgType"), &octet, FALSE, Keep(new CZuDVInteger(int64_t{1}, &octet)));
    d.AddAlternative(&wide, 5, nullptr);
    EXPECT_EQ(d.GetBitOffset(), 8);
    CZuDVInteger one(int64_t{1}, nullptr);
    EXPECT_EQ(d.LookUp(&one), 5);
    EXPECT_EQ(d.GetKeyCount(), 1);
}

TEST_F(TypeDiscrFixture, NamedValuesAreAllKeys)
{
    CZuDTDInteger named(FALSE, 8, TRUE, 0);
    named.AddNamedValStr(3, "three");
    named.AddNamedValStr(4, "four");
    named.AddNamedValStr(5, "five");
    CZuDTDStruct alt;
    alt.AddMbr(CZuIdentified("msgType"), &named, FALSE, nullptr);
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), 0, {}, {}, nullptr, 1, {});
    int64_t ordinal = -1;
    d.AddAlternative(&alt, 4, &ordinal);
    EXPECT_EQ(ordinal, 3);
    EXPECT_EQ(d.GetOwnerDTD(), &alt);
    for (int64_t v : {3, 4, 5}) {
        CZuDVInteger key(v, nullptr);
        EXPECT_EQ(d.LookUp(&key), 4) << v;
    }
}

TEST_F(TypeDiscrFixture, ComposedKeyNumber)
{
    CZuDTDStruct alt;
    alt.AddMbr(CZuIdentified("hi"), &octet, FALSE, Keep(new CZuDVInteger(int64_t{2}, &octet)));
    alt.AddMbr(CZuIdentified("lo"), &octet, FALSE, Keep(new CZuDVInteger(int64_t{3}, &octet)));
    CArrayEx<CZuValPath> paths;
    paths.Add(CZuValPath("hi"));
    paths.Add(CZuValPath("lo"));
    CArrayEx<int64_t> mult;
    mult.Add(256);
    mult.Add(1);
    CArrayEx<int64_t> bases;
    bases.Add(0);
    bases.Add(0);
    CZuTypeDiscrBySubval d(CZuValPath(), 0, paths, mult, &alt, 0, bases);
    int64_t ordinal = -1;
    d.AddAlternative(&alt, 0, &ordinal);
    EXPECT_EQ(ordinal, 256 * 2 + 3);
    EXPECT_EQ(d.GetOrdinalCount(), 255 * 256 + 255 + 1);
}

TEST_F(TypeDiscrFixture, OrdinalVariantCountsPositions)
{
    CZuTypeDiscrBySubvalOrdinal d(CZuValPath("msgType"), 8, {}, &header);
    int64_t ordinal = -1;
    d.AddAlternative(alts[0].get(), 0, &ordinal);
    d.AddAlternative(alts[1].get(), 1, &ordinal);
    d.AddAlternative(alts[2].get(), 4, &ordinal);
    EXPECT_EQ(ordinal, 4);
    EXPECT_EQ(d.GetOrdinalCount(), 5);
    std::unique_ptr<CZuTypeDiscr> copy(d.Clone());
    EXPECT_EQ(copy->GetValCount(), 5);
    EXPECT_EQ(copy->Get(Bytes({0, 7}), nullptr), 4);
}

TEST_F(TypeDiscrFixture, EightBitDiscriminatorDistinguishes256Values)
{
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), -1, {}, {}, &header, 0, {});
    EXPECT_EQ(d.GetValCount(), 256);
}

TEST_F(TypeDiscrFixture, AlternativeWithoutTheMemberIsNotEntered)
{
    CZuDTDStruct other;
    other.AddMbr(CZuIdentified("somethingElse"), &octet, FALSE, Keep(new CZuDVInteger(int64_t{1}, &octet)));
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), 0, {}, {}, &header, 0, {});
    d.AddAlternative(&other, 0, nullptr);
    EXPECT_EQ(d.GetKeyCount(), 0);
    CZuTypeDiscrBySubval p(CZuValPath("^msg"), 0, {}, {}, &header, 0, {});
    p.AddAlternative(alts[1].get(), 3, nullptr); // a pattern step selects the first matching member
    CZuDVInteger two(int64_t{2}, nullptr);
    EXPECT_EQ(p.LookUp(&two), 3);
}

} // namespace

namespace {

// The owner type's own wire decoding chooses the alternative.
TEST_F(TypeDiscrFixture, ChoosesFromBytesThroughTheWireDecoding)
{
    CZuDTDStruct owner;
    owner.AddMbr(CZuIdentified("version"), &octet, FALSE, nullptr);
    owner.AddMbr(CZuIdentified("msgType"), &octet, FALSE, nullptr);
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), -1, {}, {}, &owner, 0, {});
    for (int32_t i = 0; i < 3; ++i)
        d.AddAlternative(alts[static_cast<size_t>(i)].get(), i, nullptr);
    EXPECT_EQ(d.Get(Bytes({1, 2, 0xAA}), nullptr), 1);
    EXPECT_EQ(d.Get(Bytes({1, 7}), nullptr), 2);
    CString error;
    EXPECT_EQ(d.Get(Bytes({1, 3}), &error), -1);
    EXPECT_EQ(error, CString("msgType = 3"));
}

} // namespace

namespace {

// The key read from its own bits: where the owner type allows it, the answer is the full
// decode's (also on cut data and for keys without an alternative); alternatives and members
// added later are taken into account; owner types that decode in their own way, or whose key
// follows a member of no fixed place, are decoded in full.
TEST_F(TypeDiscrFixture, KeyReadFromItsBitsWhereTheOwnerTypeAllowsIt)
{
    CZuDTDInteger nibble(FALSE, 4, TRUE, 0);
    CZuDTDStruct owner;
    owner.AddMbr(CZuIdentified("version"), &nibble, FALSE, nullptr);
    owner.AddMbr(CZuIdentified("msgType"), &octet, FALSE, nullptr);
    owner.AddMbr(CZuIdentified("rest"), &octet, FALSE, nullptr);
    CZuTypeDiscrBySubval d(CZuValPath("msgType"), -1, {}, {}, &owner, 0, {});
    for (int32_t i = 0; i < 2; ++i)
        d.AddAlternative(alts[static_cast<size_t>(i)].get(), i, nullptr);
    int32_t offset = -1, width = -1;
    ASSERT_TRUE(d.HasKeyBitsRead(&offset, &width));
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(width, 8);
    struct CCase
    {
        std::initializer_list<BYTE> bytes;
        int32_t alt;
    };
    for (const CCase& c : {CCase{{0x00, 0x10}, 0}, CCase{{0xF0, 0x2F, 0xFF}, 1}, CCase{{0x00, 0x1}, -1},
                           CCase{{0x00}, -1}, CCase{{}, -1}, CCase{{0x00, 0x70}, -1}}) {
        const CZuBitString bits = Bytes(c.bytes);
        CString cheap, full;
        EXPECT_EQ(d.Get(bits, &cheap), c.alt);
        EXPECT_EQ(d.GetByFullDecode(bits, &full), c.alt);
        EXPECT_EQ(cheap, full);
    }
    // An alternative added after the first reads is found.
    d.AddAlternative(alts[2].get(), 2, nullptr);
    EXPECT_EQ(d.Get(Bytes({0x00, 0x70}), nullptr), 2);
    // A member added to the owner type after the first read: decoded in full from then on.
    CZuDTDStruct grown;
    grown.AddMbr(CZuIdentified("version"), &nibble, FALSE, nullptr);
    grown.AddMbr(CZuIdentified("msgType"), &octet, FALSE, nullptr);
    CZuTypeDiscrBySubval g(CZuValPath("msgType"), -1, {}, {}, &grown, 0, {});
    g.AddAlternative(alts[0].get(), 0, nullptr);
    EXPECT_EQ(g.Get(Bytes({0x00, 0x10}), nullptr), 0);
    grown.AddMbr(CZuIdentified("rest"), &octet, FALSE, nullptr);
    EXPECT_EQ(g.Get(Bytes({0x00, 0x10, 0x00}), nullptr), 0);

    // An optional member before the key, or an owner of its own decoding: no key read.
    CZuDTDStruct optional;
    optional.AddMbr(CZuIdentified("version"), &octet, TRUE, nullptr);
    optional.AddMbr(CZuIdentified("msgType"), &octet, FALSE, nullptr);
    CZuTypeDiscrBySubval o(CZuValPath("msgType"), -1, {}, {}, &optional, 0, {});
    o.AddAlternative(alts[0].get(), 0, nullptr);
    EXPECT_FALSE(o.HasKeyBitsRead());
    CZuTypeDiscrBySubval h(CZuValPath("msgType"), -1, {}, {}, &header, 0, {});
    h.AddAlternative(alts[0].get(), 0, nullptr);
    EXPECT_FALSE(h.HasKeyBitsRead());
    EXPECT_EQ(h.Get(Bytes({0, 1}), nullptr), 0);
    // A key wider than the patterns answered in advance is decoded in full.
    CZuDTDInteger word(FALSE, 16, TRUE, 0);
    CZuDTDStruct wide;
    wide.AddMbr(CZuIdentified("msgType"), &word, FALSE, nullptr);
    CZuTypeDiscrBySubval w(CZuValPath("msgType"), -1, {}, {}, &wide, 0, {});
    EXPECT_FALSE(w.HasKeyBitsRead());
}

} // namespace
