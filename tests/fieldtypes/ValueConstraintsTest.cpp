// The singular discriminator and the array-element and encoded-integer constraints.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

std::unique_ptr<CZuDV> OctetsValue(const std::vector<int>& octets)
{
    auto v = NewDV(*CZuDTDOctetStr::Default());
    auto* o = dynamic_cast<CZuDVOctetStr*>(v.get());
    o->SetSize(static_cast<int32_t>(octets.size()));
    for (size_t i = 0; i < octets.size(); ++i)
        o->SetBits(static_cast<UINT>(i * 8), static_cast<ULONGLONG>(octets[i]), 8, 0);
    return v;
}

CZuDVArray* Arr(CZuDV* v)
{
    return dynamic_cast<CZuDVArray*>(v);
}

void SetElem(CZuDVArray* a, int32_t i, int octet)
{
    auto* o = dynamic_cast<CZuDVOctetStr*>(a->GetElement(i));
    o->SetSize(1);
    o->SetBits(0, static_cast<ULONGLONG>(octet), 8, 0);
}

} // namespace

TEST(SingularDiscr, AnswersTheLastAlternativeWhateverTheData)
{
    CSingularTypeDiscr d;
    EXPECT_EQ(d.Get(FromOctets({1, 2}), nullptr), -1);
    int64_t key = -7;
    d.AddAlternative(nullptr, 2, &key);
    EXPECT_EQ(key, 0);
    d.AddAlternative(nullptr, 5, nullptr);
    EXPECT_EQ(d.Get(FromOctets({0xFF}), nullptr), 5);
    EXPECT_EQ(d.Get(CZuBitString(), nullptr), 5);
    EXPECT_EQ(d.GetOrdinalCount(), 1);
    std::unique_ptr<CZuTypeDiscr> c = d.Clone();
    EXPECT_EQ(c->Get(FromOctets({0}), nullptr), 5);
}

TEST(EncodedIntConstraint, ChecksEnforcesAndDescribes)
{
    CConstrOnEncodedInt v4(4, 0, 4, 0);
    EXPECT_TRUE(v4.Check(OctetsValue({0x45, 0x00}).get(), 0));
    EXPECT_FALSE(v4.Check(OctetsValue({0x60}).get(), 0));
    EXPECT_FALSE(v4.Check(OctetsValue({}).get(), 0));
    EXPECT_STREQ(ZuDescribeDC(&v4).GetText(), "bits 0..3 contain 4");

    auto v = OctetsValue({0x65, 0x11});
    EXPECT_TRUE(v4.Conform(v.get()));
    EXPECT_EQ(Octets(*ZuAsBitsDV(v.get())), (std::vector<int>{0x45, 0x11}));

    // A string too short is lengthened with zero bits.
    auto e = OctetsValue({});
    EXPECT_TRUE(v4.Conform(e.get()));
    EXPECT_EQ(Octets(*ZuAsBitsDV(e.get())), (std::vector<int>{0x40}));

    // TLS version: the 16 bits from bit 8.
    CConstrOnEncodedInt version(16, 0, 0x0303, 8);
    EXPECT_TRUE(version.Check(OctetsValue({0x16, 0x03, 0x03, 0x00}).get(), 0));
    EXPECT_FALSE(version.Check(OctetsValue({0x16, 0x03, 0x01}).get(), 0));
    EXPECT_STREQ(ZuDescribeDC(&version).GetText(), "bits 8..23 contain 771");
}

TEST(AnyElemConstraint, EmptyArrayAndAppend)
{
    CConstrOnEncodedInt v4(4, 0, 4, 0);
    CZuDTDArray arrT(CZuDTDOctetStr::Default());
    CConstrOnAnyOfArrElems append(&v4, TRUE);
    CConstrOnAnyOfArrElems noAppend(&v4, FALSE);

    auto a = NewDV(arrT);
    EXPECT_FALSE(append.Check(a.get(), 0));
    EXPECT_FALSE(noAppend.Conform(a.get()));
    EXPECT_EQ(Arr(a.get())->GetSize(), 0);
    EXPECT_TRUE(append.Conform(a.get()));
    ASSERT_EQ(Arr(a.get())->GetSize(), 1);
    EXPECT_TRUE(append.Check(a.get(), 0));
    EXPECT_STREQ(ZuDescribeDC(&append).GetText(), "with at least one element bits 0..3 contain 4");
}

TEST(AnyElemConstraint, EnforcingChangesOnlyTheFirstElement)
{
    CConstrOnEncodedInt v4(4, 0, 4, 0);
    CZuDTDArray arrT(CZuDTDOctetStr::Default());
    CConstrOnAnyOfArrElems c(&v4, FALSE);
    auto a = NewDV(arrT);
    Arr(a.get())->SetSize(2);
    SetElem(Arr(a.get()), 0, 0x65);
    SetElem(Arr(a.get()), 1, 0x60);
    EXPECT_FALSE(c.Check(a.get(), 0));
    EXPECT_TRUE(c.Conform(a.get()));
    EXPECT_EQ(Octets(*ZuAsBitsDV(Arr(a.get())->GetElement(0))), (std::vector<int>{0x45}));
    EXPECT_EQ(Octets(*ZuAsBitsDV(Arr(a.get())->GetElement(1))), (std::vector<int>{0x60}));

    // Already satisfied: nothing changes.
    SetElem(Arr(a.get()), 0, 0x61);
    SetElem(Arr(a.get()), 1, 0x47);
    EXPECT_TRUE(c.Conform(a.get()));
    EXPECT_EQ(Octets(*ZuAsBitsDV(Arr(a.get())->GetElement(0))), (std::vector<int>{0x61}));

    // In constraint combinations.
    CZuDCNot notAny(&c);
    EXPECT_FALSE(notAny.Check(a.get(), 0));
}
