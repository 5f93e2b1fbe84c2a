#include "../paths/PathTestTypes.h"
#include "datatypes/text/ObjIdText.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

std::unique_ptr<CZuDV> FromText(const CZuDTD* dtd, const char* text)
{
    std::unique_ptr<CZuDV> v(dtd->CreateDV(0, nullptr, -1));
    EXPECT_TRUE(ZuValFromStr(v.get(), text)) << text;
    return v;
}

TEST(Equality, ScalarsAndIdentifiers)
{
    struct Case
    {
        const CZuDTD* dtd;
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {CZuDTDReal::Default(), "1.50", "1.5", true}, // reals compare as numbers
        {CZuDTDReal::Default(), "1.0", "1", true},
        {CZuDTDReal::Default(), "0.1", "0.10000001", false},
        {CZuDTDInteger::Default(), "0x10", "16", true},
        {CZuDTDInteger::Default(), "16", "17", false},
        {CZuDTDBoolean::Default(), "true", "TRUE", true},
        {CZuDTDObjId::Default(), "{iso(1) 2 3}", "1 two(2) 3", true}, // names do not count
        {CZuDTDObjId::Default(), "1 2 3", "1 2", false},
    };
    for (const Case& c : cases) {
        auto a = FromText(c.dtd, c.a);
        auto b = FromText(c.dtd, c.b);
        EXPECT_EQ(ZuIsEqual(a.get(), b.get(), 0) != FALSE, c.equal) << c.a << " / " << c.b;
    }
}

TEST(Equality, UndefinedIntegersAndIncompatibleTypes)
{
    std::unique_ptr<CZuDV> a(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> b(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
    EXPECT_TRUE(ZuIsEqual(a.get(), b.get(), 0));
    auto t = FromText(CZuDTDBoolean::Default(), "true");
    try {
        ZuIsEqual(a.get(), t.get(), 0);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    std::unique_ptr<CZuDV> ub(CZuDTDBoolean::Default()->CreateDV(0, nullptr, -1));
    EXPECT_THROW(ZuIsEqual(ub.get(), t.get(), 0), CZuExceptionDV);
    EXPECT_FALSE(ZuIsEqual(ub.get(), t.get(), 1));
}

TEST(Equality, ComposedValues)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> x(t.NewRoot());
    std::unique_ptr<CZuDV> y(t.NewRoot());
    EXPECT_TRUE(ZuIsEqual(x.get(), y.get(), 0));
    static_cast<CZuDVInteger*>(CZuDVRef(x.get(), 0).FindByPath(CZuValPath("list", "1", "c")))->SetVal(4);
    EXPECT_FALSE(ZuIsEqual(x.get(), y.get(), 0));
    static_cast<CZuDVInteger*>(CZuDVRef(y.get(), 0).FindByPath(CZuValPath("list", "1", "c")))->SetVal(4);
    EXPECT_TRUE(ZuIsEqual(x.get(), y.get(), 0));
    CZuDVRef(x.get(), 0).FindByPath(CZuValPath("u"));
    CZuDVRef(y.get(), 0).FindByPath(CZuValPath("u"));
    EXPECT_TRUE(ZuIsEqual(x.get(), y.get(), 0)) << "both chose x without a value set";
    CZuDVRef(y.get(), 0).FindByPath(CZuValPath("u", "y"));
    EXPECT_FALSE(ZuIsEqual(x.get(), y.get(), 0));
}

TEST(Equality, RawData)
{
    auto a = FromText(CZuDTDInteger::Default(), "1");
    auto b = FromText(CZuDTDInteger::Default(), "1");
    CZuDV* ra = CZuDVRef(a.get(), 0).FindByPath(CZuValPath("raw_data_"));
    EXPECT_FALSE(ZuIsEqual(a.get(), b.get(), 0));
    EXPECT_FALSE(ZuIsEqual(b.get(), a.get(), 0));
    CZuDV* rb = CZuDVRef(b.get(), 0).FindByPath(CZuValPath("raw_data_"));
    EXPECT_TRUE(ZuIsEqual(a.get(), b.get(), 0)); // both empty raw data
    ASSERT_TRUE(ra && rb);
    EXPECT_TRUE(ZuEqualsNoThrow(a.get(), b.get()));
}

void ExpectViolation(const CZuDV* v, DWORD flags, const char* text, int32_t weak)
{
    try {
        ZuValidate(v, flags);
        ADD_FAILURE() << "no violation";
    } catch (const CZuExceptionConstraintViolation& e) {
        EXPECT_EQ(e.GetCode(), 61220);
        EXPECT_STREQ(e.GetPlainMessage(), ZuFormat("value not in specified subset (%s)", text));
        EXPECT_EQ(e.IsWeak(), weak);
    }
}

TEST(Validation, RawDataEmptyAnyAndIdentifiers)
{
    auto v = FromText(CZuDTDInteger::Default(), "1");
    EXPECT_NO_THROW(ZuValidate(v.get(), 0));
    CZuDVRef(v.get(), 0).FindByPath(CZuValPath("raw_data_"));
    EXPECT_NO_THROW(ZuValidate(v.get(), 1));
    ExpectViolation(v.get(), 0, "value is substituted with [raw data]", 1);

    PathTestTypes t;
    std::unique_ptr<CZuDV> any(t.any.CreateDV(0, nullptr, -1));
    ExpectViolation(any.get(), 0, "empty ANY", 0);
    ExpectViolation(any.get(), 8, "empty ANY", 1);

    auto one = FromText(CZuDTDObjId::Default(), "1");
    ExpectViolation(one.get(), 0, "at least 2 components of object identifier required", 0);
    auto two = FromText(CZuDTDObjId::Default(), "1 3");
    EXPECT_NO_THROW(ZuValidate(two.get(), 0));

    auto stray = FromText(CZuDTDInteger::Default(), "2");
    CZuDVRef(stray.get(), 0).FindByPath(CZuValPath("trailing_stray_data_"));
    ExpectViolation(stray.get(), 0, "trailing stray data present", 1);
    EXPECT_NO_THROW(ZuValidate(stray.get(), 1));
}

TEST(Validation, InnermostFailingValueIsReported)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDV* any = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("anything"));
    ASSERT_NE(any, nullptr);
    try {
        ZuValidate(root.get(), 0);
        FAIL();
    } catch (const CZuExceptionConstraintViolation& e) {
        EXPECT_EQ(e.GetVal(), any);
    }
    std::unique_ptr<CZuExceptionDV> err = CZuDVRef(root.get(), 1).Validate(0);
    ASSERT_NE(err, nullptr);
    EXPECT_NE(dynamic_cast<CZuExceptionConstraintViolation*>(err.get()), nullptr);
}

TEST(Validation, RestrictedArcs)
{
    CZuDTDObjId restricted;
    restricted.AddFlags(0x10);
    std::unique_ptr<CZuDV> v(restricted.CreateDV(0, nullptr, -1));
    ASSERT_TRUE(ZuValFromStr(v.get(), "0 0 5"));
    EXPECT_NO_THROW(ZuValidate(v.get(), 0));
    ASSERT_TRUE(ZuValFromStr(v.get(), "0 9 5"));
    ExpectViolation(v.get(), 0, "component with value \"9\" is not permitted after the root node {itu-t(0)}", 0);
}

TEST(Equality, CompareNames)
{
    EXPECT_EQ(CompareNamesNoCase(nullptr, ""), 0);
    EXPECT_EQ(CompareNamesNoCase("Data", "data"), 0);
    EXPECT_LT(CompareNamesNoCase("a", "B"), 0);
}

} // namespace

namespace {

TEST(Validation, FailingSetsAndTheirMessages)
{
    CZuDTDInteger ranged(FALSE, 16, FALSE, 0);
    ranged.GetNewSetTyped()->AddRange(CZuRangeInt(3, 10, 20));
    auto v = FromText(&ranged, "15");
    EXPECT_NO_THROW(ZuValidate(v.get(), 0));
    ASSERT_TRUE(ZuValFromStr(v.get(), "25"));
    try {
        ZuValidate(v.get(), ZU_VALIDATE_EXT_RULES);
        FAIL();
    } catch (const CZuExceptionConstraintViolation& e) {
        EXPECT_EQ(e.IsWeak(), 0); // no extension marker after the set
        EXPECT_NE(e.GetPlainMessage().Find("10..20"), -1);
    }
    ranged.AddExtMarker();
    try {
        ZuValidate(v.get(), ZU_VALIDATE_EXT_RULES);
        FAIL();
    } catch (const CZuExceptionConstraintViolation& e) {
        EXPECT_EQ(e.IsWeak(), 1);
    }
}

TEST(Validation, MessagesStartInLowerCase)
{
    auto v = FromText(CZuDTDInteger::Default(), "1");
    try {
        ZuThrowViolation(v.get(), ZU_SEE_TYPE_DEFINITION, 0, 0);
    } catch (const CZuExceptionConstraintViolation& e) {
        CString hint = ZU_SEE_TYPE_DEFINITION;
        hint.MakeLower();
        EXPECT_EQ(CString(e.GetPlainMessage()), ZuFormat("value not in specified subset (%s)", hint.GetString()));
        EXPECT_EQ(e.GetVal(), v.get());
    }
}

} // namespace

#include "datatypes/values/UnguardedAssign.h"

namespace {

TEST(Equality, CompareByPathAndUnguardedAssign)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDV* a = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("a", "c"));
    CZuDV* b = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("list", "0", "c"));
    EXPECT_LT(ZuCompareByPath(a, b), 0);
    EXPECT_GT(ZuCompareByPath(b, a), 0);
    EXPECT_EQ(ZuCompareByPath(a, a), 0);

    auto src = FromText(CZuDTDInteger::Default(), "9");
    a->ClearFlags(ZU_DV_CHANGED);
    EXPECT_EQ(ZuAssignUnguarded(a, src.get()), a);
    EXPECT_EQ(static_cast<CZuDVInteger*>(a)->GetVal(), 9);
    EXPECT_FALSE(a->IsSuspended());
}

} // namespace

namespace {

// A set given to a member's type after its values were made is checked from then on, through
// the value's container; a set behind an extension marker only under the extension rules.
TEST(Validation, SetsAddedAfterTheValuesAreChecked)
{
    CZuDTDInteger member(FALSE, 16, FALSE, 0);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("n"), &member, FALSE, nullptr);
    std::unique_ptr<CZuDV> root(outer.CreateDV(0, nullptr, -1));
    auto* n = static_cast<CZuDVInteger*>(CZuDVRef(root.get(), 0).FindByPath(CZuValPath("n")));
    ASSERT_NE(n, nullptr);
    n->SetVal(25);
    EXPECT_NO_THROW(ZuValidate(root.get(), 0));
    EXPECT_NO_THROW(ZuValidate(root.get(), ZU_VALIDATE_EXT_RULES));

    member.GetNewSetTyped()->AddRange(CZuRangeInt(3, 10, 20));
    struct Case
    {
        bool marker;
        DWORD flags;
        bool fails;
        int32_t weak;
    };
    const Case cases[] = {
        {false, 0, true, 0},
        {false, ZU_VALIDATE_EXT_RULES, true, 0},
        {false, ZU_VALIDATE_ALL_WEAK, true, 1},
        {true, 0, false, 0}, // the set behind the marker is left out
        {true, ZU_VALIDATE_EXT_RULES, true, 1},
    };
    for (const Case& c : cases) {
        if (c.marker) member.AddExtMarker();
        try {
            ZuValidate(root.get(), c.flags);
            EXPECT_FALSE(c.fails) << c.marker << " " << c.flags;
        } catch (const CZuExceptionConstraintViolation& e) {
            EXPECT_TRUE(c.fails) << c.marker << " " << c.flags;
            EXPECT_EQ(e.GetVal(), n);
            EXPECT_EQ(e.IsWeak(), c.weak) << c.marker << " " << c.flags;
            EXPECT_STREQ(e.GetPlainMessage(), "value not in specified subset (10..20)");
        }
    }
    n->SetVal(15);
    EXPECT_NO_THROW(ZuValidate(root.get(), ZU_VALIDATE_EXT_RULES));
}

} // namespace

namespace {

// A derived integer type is checked the general way; the plain type must answer alike.
class CDerivedInteger : public CZuDTDInteger
{
public:
    using CZuDTDInteger::CZuDTDInteger;
};

std::string Outcome(const CZuDTDInteger& type, int64_t number, DWORD flags)
{
    std::unique_ptr<CZuDV> v(type.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(v.get())->SetVal(number);
    try {
        ZuValidate(v.get(), flags);
        return "passes";
    } catch (const CZuExceptionConstraintViolation& e) {
        EXPECT_EQ(e.GetVal(), v.get());
        return std::string(e.GetPlainMessage()) + (e.IsWeak() ? " (weak)" : "");
    }
}

TEST(Validation, PlainIntegerTypesAnswerAsDerivedOnes)
{
    struct Case
    {
        BOOL confined;
        int32_t width;
        BOOL isUnsigned;
        int64_t number;
        bool passes;
    };
    const Case cases[] = {
        {FALSE, 8, TRUE, 255, true},   {FALSE, 8, TRUE, 256, false},  {FALSE, 8, TRUE, -1, false},
        {FALSE, 8, FALSE, -128, true}, {FALSE, 8, FALSE, 128, false}, {FALSE, 64, FALSE, INT64_MIN, true},
        {FALSE, 1, TRUE, 1, true},     {TRUE, 8, TRUE, 3, true},      {TRUE, 8, TRUE, 5, false},
        {TRUE, 16, FALSE, -3, false},
    };
    for (const Case& c : cases) {
        CZuDTDInteger plain(c.confined, c.width, c.isUnsigned, 0);
        CDerivedInteger derived(c.confined, c.width, c.isUnsigned, 0);
        plain.AddNamedValStr(3, "three");
        derived.AddNamedValStr(3, "three");
        for (DWORD flags : {DWORD{0}, ZU_VALIDATE_EXT_RULES, ZU_VALIDATE_ALL_WEAK}) {
            const std::string got = Outcome(plain, c.number, flags);
            EXPECT_EQ(got, Outcome(derived, c.number, flags)) << c.width << " " << c.number;
            EXPECT_EQ(got == "passes", c.passes) << c.width << " " << c.number << ": " << got;
        }
    }
}

} // namespace
