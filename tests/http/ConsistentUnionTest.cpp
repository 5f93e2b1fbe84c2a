// The consistent union as the dynamic-table entry's "Name" uses it: the 32-bit alternative index
// before the alternative's value, FF FF FF FF for none, 61330 for an index outside the
// alternatives, and shallow and deep clones.
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "tests/support/OctetBits.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::FromOctets;
using testsupport::Octets;

namespace {

struct CNameUnion
{
    CConsistentUnion name;
    CNameUnion()
    {
        name.AddAlt(CZuIdentified("Static Index"), CZuDTDInteger::Default());
        name.AddAlt(CZuIdentified("Literal"), CConsistentCharStr::GetShared());
    }
};

std::unique_ptr<CZuDV> NewDV(const CZuDTD& dtd)
{
    return std::unique_ptr<CZuDV>(dtd.CreateDV(0, nullptr, -1));
}

CZuDVUnion* Un(CZuDV* v)
{
    return dynamic_cast<CZuDVUnion*>(v);
}

std::vector<int> Encode(const CZuDV* v)
{
    CZuBitString bits;
    v->GetDTD()->EncodeValSpecific(v, bits, 0);
    return Octets(bits);
}

int32_t RaisedCode(CZuDV* v, const std::vector<int>& octets, CString* text = nullptr, int32_t* pos = nullptr)
{
    int32_t p = 0;
    try {
        v->GetDTD()->DecodeValSpecific(v, FromOctets(octets), p, 0);
    } catch (CExceptionEx& e) {
        if (text) *text = e.GetDescription();
        if (pos) *pos = p;
        return e.GetCode();
    }
    if (pos) *pos = p;
    return 0;
}

TEST(ConsistentUnionName, StaticIndexAndLiteral)
{
    CNameUnion u;
    auto v = NewDV(u.name);
    dynamic_cast<CZuDVInteger*>(Un(v.get())->SelectAlt(0, 0))->SetVal(2);
    // The index, then the default integer's own encoding of 2.
    auto two = NewDV(*CZuDTDInteger::Default());
    dynamic_cast<CZuDVInteger*>(two.get())->SetVal(2);
    std::vector<int> expected = {0, 0, 0, 0};
    for (int o : Encode(two.get()))
        expected.push_back(o);
    EXPECT_EQ(Encode(v.get()), expected);
    auto back = NewDV(u.name);
    EXPECT_EQ(RaisedCode(back.get(), expected), 0);
    EXPECT_TRUE(back->IsEqualTo(v.get(), 0));

    auto lit = NewDV(u.name);
    ASSERT_TRUE(Un(lit.get())->SelectAlt(1, 0)->FromStr("x-custom", nullptr));
    EXPECT_EQ(Encode(lit.get()), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 8, 'x', '-', 'c', 'u', 's', 't', 'o', 'm'}));
    auto lback = NewDV(u.name);
    int32_t pos = 0;
    EXPECT_EQ(RaisedCode(lback.get(), Encode(lit.get()), nullptr, &pos), 0);
    EXPECT_EQ(pos, 16 * 8);
    EXPECT_EQ(Un(lback.get())->GetChosen(), 1);
}

TEST(ConsistentUnionName, BadIndexesAndShortData)
{
    CNameUnion u;
    struct
    {
        std::vector<int> octets;
        int32_t code;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 2, 0},
         61330,
         "2 is encoded as a choice alternative index, whereas the greatest alternative index is 1"},
        {{0xFF, 0xFF, 0xFF, 0xFF},
         61330,
         "-1 is encoded as a choice alternative index, whereas the greatest alternative index is 1"},
        {{0, 0, 0}, 61265, ""},
    };
    for (const auto& c : cases) {
        CZuDVUnion v(&u.name, 0, nullptr, -1);
        const int32_t before = v.GetChosen();
        CString text;
        EXPECT_EQ(RaisedCode(&v, c.octets, &text), c.code);
        EXPECT_NE(text.Find(c.text), -1) << text;
        EXPECT_EQ(v.GetChosen(), before); // nothing chosen by the failed decoding
    }
}

TEST(ConsistentUnionName, ShallowAndDeepClones)
{
    CNameUnion u;
    auto shallow = u.name.Clone(FALSE);
    auto deep = u.name.Clone(TRUE);
    auto* s = dynamic_cast<CConsistentUnion*>(shallow.get());
    auto* d = dynamic_cast<CConsistentUnion*>(deep.get());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetMbrCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s->GetMbr(i).pDTD, u.name.GetMbr(i).pDTD);
        EXPECT_NE(d->GetMbr(i).pDTD, u.name.GetMbr(i).pDTD);
    }
    // A deep clone still writes and reads the same form.
    auto v = NewDV(*d);
    ASSERT_TRUE(Un(v.get())->SelectAlt(1, 0)->FromStr("ab", nullptr));
    EXPECT_EQ(Encode(v.get()), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 2, 'a', 'b'}));
}

} // namespace
