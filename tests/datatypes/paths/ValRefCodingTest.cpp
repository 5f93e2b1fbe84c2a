// Wire encoding and decoding through value references.
#include "datatypes/datatypes.h"
#include "datatypes/paths/ValRef.h"
#include "tests/datatypes/encoding/EncodingTestUtil.h"

#include <gtest/gtest.h>

using namespace enctest;

namespace {

struct RefCodingTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct header;
    RefCodingTypes()
    {
        header.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        header.AddMbr(CZuIdentified("length"), &u16, FALSE, nullptr);
    }
};

TEST(ValRefCoding, EncodeAppendsTheReferencedValue)
{
    RefCodingTypes t;
    auto v = NewDV(t.header);
    Int(Mbr(v.get(), 0))->SetVal(0x11);
    Int(Mbr(v.get(), 1))->SetVal(0x2233);
    CZuBitString bits = FromOctets({0xFF});
    CZuDVRef(v.get(), 1).EncodeSpecific(bits, ZU_ENC_SPECIFIC);
    EXPECT_EQ(Octets(bits), (std::vector<int>{0xFF, 0x11, 0x22, 0x33}));
    // The member alone, reached by name; option nibble 0 means the wire method.
    CZuBitString member;
    CZuDVRef(v.get()).GetSubValByName("length").EncodeSpecific(member, 0);
    EXPECT_EQ(Octets(member), (std::vector<int>{0x22, 0x33}));
    EXPECT_THROW(CZuDVRef().EncodeSpecific(member, ZU_ENC_SPECIFIC), CInvalidArgException);
}

TEST(ValRefCoding, DecodeFillsTheValueAndAdvances)
{
    RefCodingTypes t;
    auto v = NewDV(t.header);
    const CZuBitString bits = FromOctets({0x00, 0x07, 0x01, 0x02, 0x99});
    int32_t pos = 8;
    CZuDVRef(v.get()).DecodeSpecific(bits, pos, ZU_ENC_SPECIFIC);
    EXPECT_EQ(pos, 32);
    EXPECT_EQ(Int(Struct(v.get())->GetSubValAt(0))->GetVal(), 7);
    EXPECT_EQ(Int(Struct(v.get())->GetSubValAt(1))->GetVal(), 0x0102);
    EXPECT_EQ(v->GetEncPos().valuePos.first, 8);
    EXPECT_EQ(v->GetEncPos().valuePos.last, 31);

    // Too few bits: the error passes on and the position stays where reading stopped.
    auto w = NewDV(t.u16);
    pos = 32;
    EXPECT_ANY_THROW(CZuDVRef(w.get()).DecodeSpecific(bits, pos, ZU_ENC_SPECIFIC));
    int32_t none = 0;
    EXPECT_THROW(CZuDVRef().DecodeSpecific(bits, none, ZU_ENC_SPECIFIC), CInvalidArgException);
}

} // namespace
