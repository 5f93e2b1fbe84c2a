// Padding members sized to an alignment, and bit strings completed to whole octets.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

// Encodes a value after `before` bits already in the output; answers the bits it added.
uint32_t EncodedBitsAfter(const CZuDV* v, uint32_t before, DWORD flags = 0)
{
    CZuBitString out;
    for (uint32_t p = 0; p < before; p += 8)
        out.AppendBits(0x5A, before - p < 8 ? before - p : 8, 0);
    v->EncodeSpecific(out, flags);
    return out.GetLengthInBits() - before;
}

std::unique_ptr<CZuDV> BitsValue(const CZuDTD& dtd, uint32_t n, uint64_t number)
{
    auto v = NewDV(dtd);
    auto* b = dynamic_cast<CZuDVBitStr*>(v.get());
    b->SetSize(static_cast<int32_t>(n));
    b->SetBits(0, number, n, 0);
    return v;
}

} // namespace

TEST(PaddingFields, PaddingSizeFollowsThePosition)
{
    CPaddingBits bits32(32, 0, TRUE);
    auto b = NewDV(bits32);
    EXPECT_EQ(EncodedBitsAfter(b.get(), 72), 24u);
    EXPECT_EQ(EncodedBitsAfter(b.get(), 96), 0u);
    EXPECT_EQ(EncodedBitsAfter(b.get(), 1), 31u);

    CPaddingOctets octets14(14, TRUE, FALSE, 0);
    auto o = NewDV(octets14);
    EXPECT_EQ(EncodedBitsAfter(o.get(), 160), 64u);
    EXPECT_EQ(dynamic_cast<CZuDVOctetStr*>(o.get())->GetSize(), 8);
    EXPECT_EQ(EncodedBitsAfter(o.get(), 112), 0u);

    // An offset counts as if that many octets came before.
    CPaddingOctets offset(4, TRUE, FALSE, 1);
    auto f = NewDV(offset);
    EXPECT_EQ(EncodedBitsAfter(f.get(), 8), 16u);
}

TEST(PaddingFields, PaddingContentIsZeroWhenGrown)
{
    CPaddingOctets pad(4, TRUE, FALSE, 0);
    auto o = NewDV(pad);
    CZuBitString out = FromOctets({1});
    o->EncodeSpecific(out, 0);
    EXPECT_EQ(Octets(out), (std::vector<int>{1, 0, 0, 0}));
}

TEST(PaddingFields, AsIsFlagSendsTheValueUnchanged)
{
    CPaddingOctets pad(4, TRUE, FALSE, 0);
    auto o = NewDV(pad);
    auto* ov = dynamic_cast<CZuDVOctetStr*>(o.get());
    ov->SetSize(3);
    for (int i = 0; i < 3; ++i)
        ov->SetBits(static_cast<UINT>(i * 8), 0xA0 + i, 8, 0);
    EXPECT_EQ(EncodedBitsAfter(o.get(), 0, 0x100000), 24u);
    EXPECT_EQ(EncodedBitsAfter(o.get(), 16, 0x100000), 24u);
}

TEST(PaddingFields, TolerantPaddingIsCutAtTheEnd)
{
    const CZuBitString in = FromOctets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CPaddingOctets tolerant(14, FALSE, TRUE, 0);
    auto t = NewDV(tolerant);
    int32_t pos = 64;
    t->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(Octets(*ZuAsBitsDV(t.get())), (std::vector<int>{9, 10}));
    EXPECT_EQ(pos, 80);

    CPaddingOctets strict(14, FALSE, FALSE, 0);
    auto s = NewDV(strict);
    pos = 64;
    try {
        s->DecodeSpecific(in, pos, 0);
        FAIL() << "no error";
    } catch (CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
}

TEST(PaddingFields, PaddingBitsDecodeToTheBoundary)
{
    CPaddingBits pad(8, 0, FALSE);
    CZuDTDStruct s;
    CZuDTDInteger u3(FALSE, 3, TRUE, 0);
    s.AddMbr(CZuIdentified("Flags"), &u3, FALSE, nullptr);
    s.AddMbr(CZuIdentified("Padding"), &pad, FALSE, nullptr);
    s.AddMbr(CZuIdentified("Next"), &u3, FALSE, nullptr);
    auto v = NewDV(s);
    EXPECT_TRUE(Decode(v.get(), FromOctets({0xBF, 0x20})).empty());
    EXPECT_EQ(GetInt(v.get(), "Flags"), 5);
    EXPECT_EQ(ZuAsBitsDV(St(v.get())->GetSubValByName("Padding"))->GetLengthInBits(), 5u);
    EXPECT_EQ(GetInt(v.get(), "Next"), 1);
}

TEST(PaddingFields, ReversedOrderPaddingRoundTrips)
{
    CPaddingBits pad(8, 1, FALSE);
    auto v = BitsValue(pad, 5, 0x13);
    CZuBitString out;
    out.AppendBits(0x5, 3, 0);
    v->EncodeSpecific(out, 0x100000);
    ASSERT_EQ(out.GetLengthInBits(), 8u);
    auto d = NewDV(pad);
    int32_t pos = 3;
    d->DecodeSpecific(out, pos, 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(ZuAsBitsDV(d.get())->GetLengthInBits(), 5u);
    EXPECT_EQ(ZuAsBitsDV(d.get())->GetBits(0, 5, 0), 0x13u);
}

TEST(PaddingFields, NewValuesAreFilled)
{
    CPaddingBits zero(16, 0, TRUE);
    auto z = zero.CreateDV(ZU_DV_SAMPLE, nullptr, -1);
    const CZuBitString* zb = ZuAsBitsDV(z.get());
    for (UINT p = 0; p < zb->GetLengthInBits(); ++p)
        EXPECT_EQ(zb->GetBits(p, 1, 0), 0u);
}

TEST(PaddingFields, HeadAndTailPaddedBitStrings)
{
    auto h = BitsValue(*CBitStrWithHeadPadding::GetShared(), 12, 0xABC);
    EXPECT_EQ(Octets(Encode(h.get())), (std::vector<int>{0x0A, 0xBC}));
    auto t = BitsValue(*CBitStrWithTailPadding::GetShared(), 12, 0xABC);
    EXPECT_EQ(Octets(Encode(t.get())), (std::vector<int>{0xAB, 0xC0}));

    auto d = BitsValue(*CBitStrWithHeadPadding::GetShared(), 12, 0);
    int32_t pos = 0;
    d->DecodeSpecific(FromOctets({0x0A, 0xBC}), pos, 0);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(ZuAsBitsDV(d.get())->GetBits(0, 12, 0), 0xABCu);
    auto e = BitsValue(*CBitStrWithTailPadding::GetShared(), 12, 0);
    pos = 0;
    e->DecodeSpecific(FromOctets({0xAB, 0xC0, 0x11}), pos, 0);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(ZuAsBitsDV(e.get())->GetBits(0, 12, 0), 0xABCu);

    // Whole octets get no padding either way.
    const CZuDTD* whole[] = {CBitStrWithHeadPadding::GetShared(), CBitStrWithTailPadding::GetShared()};
    for (const CZuDTD* dtd : whole) {
        auto w = BitsValue(*dtd, 16, 0x1234);
        EXPECT_EQ(Octets(Encode(w.get())), (std::vector<int>{0x12, 0x34}));
    }
}

TEST(PaddingFields, ClonesOfPaddingMembersArePlainStrings)
{
    // A copy of a padding member is its base kind: it keeps the constraint sets (the preset
    // size) and drops the padding behaviour; the padded bit strings copy as themselves.
    CPaddingOctets pad(4, TRUE, FALSE, 0);
    std::unique_ptr<CZuDTD> copy = pad.Clone(FALSE);
    EXPECT_EQ(dynamic_cast<CPaddingOctets*>(copy.get()), nullptr);
    ASSERT_NE(dynamic_cast<CZuDTDOctetStr*>(copy.get()), nullptr);
    CPaddingBits bits(8, 0, TRUE);
    std::unique_ptr<CZuDTD> bitsCopy = bits.Clone(TRUE);
    EXPECT_EQ(dynamic_cast<CPaddingBits*>(bitsCopy.get()), nullptr);
    ASSERT_NE(dynamic_cast<CZuDTDBitStr*>(bitsCopy.get()), nullptr);
    auto c2 = CBitStrWithHeadPadding::GetShared()->Clone(TRUE);
    EXPECT_NE(dynamic_cast<CBitStrWithHeadPadding*>(c2.get()), nullptr);
}
