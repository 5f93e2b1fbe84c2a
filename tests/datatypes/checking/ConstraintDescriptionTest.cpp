#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/SetVisitor.h"
#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ConstraintDescription : public ::testing::Test
{
protected:
    void SetUp() override {}
    static CString Text(const CZuDC* dc)
    {
        const CZuFormatted f = ZuDescribeDC(dc);
        EXPECT_TRUE(f.IsLeaf());
        return f.GetText();
    }
};

struct RangeText
{
    DWORD kind;
    int64_t min;
    int64_t max;
    const char* text;
};

TEST_F(ConstraintDescription, RangeTexts)
{
    const RangeText cases[] = {
        {0x3, 1, 10, "1..10"},   {0x3, 20, 20, "20"},  {0x2, 0, 5, "MIN..5"},   {0x1, 7, 0, "7..MAX"},
        {0xF, 0, 10, "0<..<10"}, {0x7, 4, 4, "4<..4"}, {0x0, 0, 0, "MIN..MAX"}, {0x3, -5, -1, "-5..-1"},
    };
    for (const RangeText& c : cases)
        EXPECT_STREQ(c.text, ZuFormatIntRange(CZuRangeInt(c.kind, c.min, c.max)));
}

TEST_F(ConstraintDescription, IntegerRangeSet)
{
    CZuDCIntRange r(CZuRangeInt(1, 10));
    r.AddRange(CZuRangeInt(20, 20));
    EXPECT_STREQ("1..10 | 20", Text(&r));
}

struct ImplicitText
{
    int32_t width;
    BOOL isUnsigned;
    BOOL confined;
    const char* text;
};

TEST_F(ConstraintDescription, ImplicitConstraintOfIntegers)
{
    const ImplicitText cases[] = {
        {8, TRUE, FALSE, "8 bits wide unsigned: 0..255"},
        {8, TRUE, TRUE, "8 bits wide unsigned: 0..255, enumerated values only"},
        {16, FALSE, FALSE, "16 bits wide: -32768..32767"},
        {64, TRUE, FALSE, "64 bits wide unsigned: 0..18446744073709551615"},
        {64, FALSE, FALSE, ""},
        {64, FALSE, TRUE, "enumerated values only"},
    };
    for (const ImplicitText& c : cases) {
        CZuDTDInteger t(c.confined, c.width, c.isUnsigned, 0);
        EXPECT_STREQ(c.text, ZuDescribeDC(t.GetAt(0)).GetText()) << c.width;
    }
}

TEST_F(ConstraintDescription, SizeTexts)
{
    CZuDCSize one(CZuRangeSize(1, 8));
    EXPECT_STREQ("size 1..8", Text(&one));
    CZuDCSize two(CZuRangeSize(1, 8));
    two.AddSize(16);
    EXPECT_STREQ("size (1..8 | 16)", Text(&two));
    CZuDCSize single(CZuRangeSize(4, 4));
    EXPECT_STREQ("size 4", Text(&single));
}

TEST_F(ConstraintDescription, SingleValuesAndNegation)
{
    CZuDCSingleVal sv;
    CZuDVInteger three(3, nullptr);
    CZuDVInteger five(5, nullptr);
    sv.AddVal(&three);
    sv.AddVal(&five);
    EXPECT_STREQ("= 3 | 5", Text(&sv));
    CZuDCSingleVal one(&five);
    CZuDCNot notFive(&one);
    EXPECT_STREQ("except (= 5)", Text(&notFive));
}

TEST_F(ConstraintDescription, AndUsesAmpersandOrUsesBar)
{
    CZuDCIntRange low(CZuRangeInt(1, 2));
    CZuDCIntRange high(CZuRangeInt(5, 6));
    CZuDCAnd both(&low, &high);
    CZuDCOr either(&low, &high);
    EXPECT_STREQ("1..2 & 5..6", Text(&both));
    EXPECT_STREQ("1..2 | 5..6", Text(&either));
    EXPECT_STREQ("", Text(CZuDCTrue::Default()));
    CZuDCRegExp re("^[a-z]+$", 0);
    EXPECT_STREQ("^[a-z]+$", Text(&re));
}

void AddEntry(CZuDCInnerMultiple::CComponents& list, const char* name, int32_t presence,
              std::shared_ptr<CZuDC> constraint = nullptr)
{
    CZuDCInnerMultiple::CEntry e;
    e.strName = name;
    e.nPresence = presence;
    e.pConstraint = std::move(constraint);
    list.Entries().push_back(e);
}

TEST_F(ConstraintDescription, ComponentSets)
{
    CZuDCInnerMultiple::CComponents two(1);
    AddEntry(two, "a", CZuDCInnerMultiple::present);
    AddEntry(two, "b", CZuDCInnerMultiple::absent);
    EXPECT_STREQ("with ... | with a: present | with b: absent", Text(std::make_unique<CZuDCInnerMultiple>(two).get()));

    CZuDCInnerMultiple::CComponents one(1);
    AddEntry(one, "a", CZuDCInnerMultiple::present);
    EXPECT_STREQ("with ... a: present", Text(std::make_unique<CZuDCInnerMultiple>(one).get()));

    CZuDCInnerMultiple::CComponents full(0);
    AddEntry(full, "a", CZuDCInnerMultiple::optional, std::make_shared<CZuDCIntRange>(CZuRangeInt(1, 3)));
    AddEntry(full, "b", CZuDCInnerMultiple::unconstrained, std::make_shared<CZuDCIntRange>(CZuRangeInt(0, 0)));
    EXPECT_STREQ("with a: optional, 1..3 | with b 0", Text(std::make_unique<CZuDCInnerMultiple>(full).get()));
}

TEST_F(ConstraintDescription, OneLineDescriptionListsLastSetFirst)
{
    CZuDTDInteger t(FALSE, 64, FALSE, 0);
    t.GetNewSetTyped()->GetPart1().AddRange(CZuRangeInt(1, 10));
    t.GetNewSetTyped()->GetPart1().AddRange(CZuRangeInt(5, 5));
    CString line;
    EXPECT_TRUE(t.GetSubtypeDescrLine(line));
    EXPECT_STREQ("5; 1..10", line);
}

TEST_F(ConstraintDescription, CharacterRangesAndAlphabets)
{
    EXPECT_STREQ("'a'", ZuFormatCharBound('a'));
    EXPECT_STREQ("' '", ZuFormatCharBound(' '));
    CZuDTDCharStr t;
    CZuDCCharStr* set = t.GetNewSetTyped();
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'z'});
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '0'});
    set->GetPart2().m_alphabets.push_back(alt);
    EXPECT_STREQ("from 'a'..'z' | '0'", Text(set));
}

TEST_F(ConstraintDescription, EnumValsFollowsNamedMembers)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), &u8, TRUE, nullptr);
    s.AddMbr(CZuIdentified("b"), &u8, TRUE, nullptr);
    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(s.CreateDV(0, nullptr, -1));
    CZuDCInnerMultiple::CComponents list(1);
    AddEntry(list, "a", CZuDCInnerMultiple::present);
    CZuDCInnerMultiple inner(list);
    std::vector<CZuDV*> out;
    ZuEnumVals(&inner, out, v.get());
    EXPECT_TRUE(out.empty()); // the named member is absent
    CZuDV* a = v->GetOrCreateSubVal(0, 0);
    ZuEnumVals(&inner, out, v.get());
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(a, out[0]);
    out.clear();
    CZuDCIntRange r(CZuRangeInt(1, 2));
    CZuDCNot n(&r);
    CZuDCAnd both(&n, &inner);
    ZuEnumVals(&both, out, v.get());
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(v.get(), out[0]);
    EXPECT_EQ(a, out[1]);
}

} // namespace
