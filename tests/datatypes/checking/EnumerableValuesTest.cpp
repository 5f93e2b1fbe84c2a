#include "datatypes/checking/EnumerableValues.h"
#include "datatypes/datatypes.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

namespace {

TEST(EnumerableValues, BooleanOffersTrueThenFalse)
{
    CZuDTDBoolean b;
    EXPECT_TRUE(b.IsEnumerated());
    EXPECT_EQ(2, ZuEnumValCount(&b));
    EXPECT_EQ(CZuDVBoolean::SharedTrue(), ZuEnumValAt(&b, 0, nullptr));
    EXPECT_EQ(CZuDVBoolean::SharedFalse(), ZuEnumValAt(&b, 1, nullptr));
}

TEST(EnumerableValues, NamedValuesWithoutConfinement)
{
    CZuDTDInteger t(FALSE, 8, TRUE, 0);
    t.AddNamedValStr(1, "one");
    t.AddNamedValStr(2, "two");
    EXPECT_FALSE(t.IsEnumerated());
    EXPECT_EQ(2, ZuEnumValCount(&t));
    const CZuIdentified* ident = nullptr;
    const auto* v = static_cast<const CZuDVInteger*>(ZuEnumValAt(&t, 1, &ident));
    ASSERT_NE(nullptr, ident);
    EXPECT_STREQ("two", ident->GetId());
    EXPECT_EQ(2, v->GetVal());
}

TEST(EnumerableValues, SingleValuesBesideRangesDoNotEnumerate)
{
    CZuDTDInteger t(FALSE, 8, TRUE, 0);
    CZuDCInteger* set = t.GetNewSetTyped();
    set->AddNumber(1);
    set->AddNumber(5);
    set->AddRange(CZuRangeInt(10, 20));
    EXPECT_TRUE(t.IsEnumerated());
    EXPECT_EQ(0, ZuEnumValCount(&t));
    t.AddNamedValStr(7, "seven");
    EXPECT_EQ(1, ZuEnumValCount(&t));

    CZuDTDInteger plain(FALSE, 8, TRUE, 0);
    CZuDCInteger* only = plain.GetNewSetTyped();
    only->AddNumber(3);
    only->AddNumber(4);
    EXPECT_EQ(2, ZuEnumValCount(&plain));
    const CZuIdentified* ident = reinterpret_cast<const CZuIdentified*>(1);
    EXPECT_NE(nullptr, ZuEnumValAt(&plain, 1, &ident));
    EXPECT_EQ(nullptr, ident);
    EXPECT_STREQ("4", ZuEnumValText(&plain, 1));
}

TEST(EnumerableValues, KindAndSyntaxTexts)
{
    CZuDTDStruct s;
    EXPECT_STREQ("", s.GetSyntaxDescr());
    EXPECT_STREQ("a set of named, arbitrary-type members", s.GetKindDescr());
    EXPECT_STREQ("integer number in decimal (e.g., '584') or hexadecimal (e.g., '0x1F793') form",
                 CZuDTDInteger::Default()->GetSyntaxDescr());
}

TEST(EnumerableValues, DescriptorMembers)
{
    CZuDTDInteger t(FALSE, 8, TRUE, 0);
    t.AddNamedValStr(5, "five");
    EXPECT_EQ(1, t.GetEnumValCount());
    const CZuIdentified* ident = nullptr;
    EXPECT_EQ(5, static_cast<CZuDVInteger*>(t.GetEnumVal(0, &ident))->GetVal());
    ASSERT_NE(nullptr, ident);
    EXPECT_STREQ("five", ident->GetId());
    EXPECT_NE(-1, t.GetEnumValText(0).Find("5"));
}

} // namespace
