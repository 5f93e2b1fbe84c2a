#include "operations/formula/FormulaValue.h"
#include "platform/Rand.h"

#include <climits>
#include <gtest/gtest.h>

using N = CFormulaNumber;

namespace {

N Num(double x)
{
    return N::FromDouble(x);
}

TEST(FormulaNumber, FloorAndParts)
{
    EXPECT_EQ(ZuFloor(-2.5), -3);
    EXPECT_EQ(ZuFloor(2.9999999999), 3);
    EXPECT_EQ(ZuFloor(-3.0), -3);
    EXPECT_EQ(ZuFloor(-1e-12), 0); // within the tolerance below 0
    EXPECT_EQ(ZuFloor(1e300), INT64_MAX);
    EXPECT_EQ(ZuFloor(-1e300), INT64_MIN);
    const N n = Num(-2.5);
    EXPECT_EQ(n.whole, -3);
    EXPECT_DOUBLE_EQ(n.fraction, 0.5);
    const N m = N::FromParts(INT64_MAX, 1.5);
    EXPECT_EQ(m.whole, INT64_MAX);
    EXPECT_EQ(m.fraction, 0);
}

TEST(FormulaNumber, Arithmetic)
{
    EXPECT_TRUE(N::Equal(N::Add(Num(0.1), Num(0.2)), Num(0.3)));
    EXPECT_FALSE(N::Less(N::Add(Num(0.1), Num(0.2)), Num(0.3)) && N::Greater(N::Add(Num(0.1), Num(0.2)), Num(0.3)));
    const N ov = N::Add(N(INT64_MAX, 0), N(1, 0));
    EXPECT_EQ(ov.whole, INT64_MAX);
    EXPECT_EQ(ov.Format(-1), "9223372036854775807");
    EXPECT_EQ(N::Divide(N(7, 0), N(2, 0)).Format(-1), "3.5");
    EXPECT_EQ(N::Divide(N(-7, 0), N(2, 0)).Format(-1), "-3.5");
    EXPECT_EQ(N::Divide(Num(7.5), N(2, 0)).Format(-1), "3.75");
    EXPECT_EQ(N::Modulo(Num(5.5), N(3, 0)).Format(-1), "2.5");
    EXPECT_EQ(N::Modulo(Num(-4.5), N(5, 0)).Format(-1), "0.5");
    EXPECT_EQ(N::Abs(Num(-2.25)).Format(-1), "2.25");
}

TEST(FormulaNumber, SixtyFourBitEdgesNeverTrap)
{
    // Products beyond 64 bits give the overflow marks by their sign.
    EXPECT_EQ(N::Multiply(N(INT64_MAX, 0), N(2, 0)).whole, INT64_MAX);
    EXPECT_EQ(N::Multiply(N(INT64_MAX, 0), N(-2, 0)).whole, INT64_MIN);
    EXPECT_EQ(N::Multiply(N(INT64_MIN, 0), N(INT64_MIN, 0)).whole, INT64_MAX);
    // INT64_MIN / -1 is the positive mark; mod -1 leaves no remainder of the whole part.
    EXPECT_EQ(N::Divide(N(INT64_MIN, 0), N(-1, 0)).whole, INT64_MAX);
    const N r = N::Modulo(N(INT64_MIN, 0), N(-1, 0));
    EXPECT_EQ(r.whole, 0);
    EXPECT_EQ(r.fraction, 0);
    EXPECT_EQ(N::Modulo(N(7, 0.25), N(-1, 0)).Format(-1), "0.25");
    EXPECT_EQ(N::Negate(N(INT64_MIN, 0)).whole, INT64_MAX);
    EXPECT_EQ(N::Divide(N(-7, 0.5), N(-1, 0)).Format(-1), "6.5");
}

TEST(FormulaNumber, Format)
{
    struct Case
    {
        double x;
        int precision;
        const char* text;
    } cases[] = {
        {2.7, 0, "2"},      {-2.5, 0, "-3"}, {-2.5, -1, "-2.5"},    {-2.75, 2, "-2.75"},    {2.9999999, -1, "3"},
        {2.5, -1, "2.5"},   {2.0, -1, "2"},  {2.0, 2, "2.00"},      {-3.0, 2, "-3.00"},     {0.126, 2, "0.13"},
        {-0.5, -1, "-0.5"}, {1e-7, -1, "0"}, {123.456, 1, "123.5"}, {-2.0000001, -1, "-2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.x).Format(c.precision), c.text) << c.x << " " << c.precision;
    EXPECT_EQ(N(-3, 0.25).Format(2), "-2.75");
}

TEST(FormulaNumber, Literals)
{
    struct Case
    {
        const char* text;
        bool literal;
        int64_t integer;
        double fraction;
    } cases[] = {
        {"12", true, 12, 0},      {"-2.5", true, -2, -0.5}, {"5.", true, 5, 0},      {".5", false, 0, 0.5},
        {"-.5", false, 0, -0.5},  {"0x1F", true, 31, 0},    {"0X1F", false, 99, 99}, {"1e5", false, 99, 99},
        {"-0", true, 0, 0},       {"", false, 99, 99},      {"0x", false, 99, 99},   {"0xZZ", false, 0, 0},
        {"1.2.3", false, 99, 99}, {"-", false, 99, 99},
    };
    for (const Case& c : cases) {
        int64_t i = 99;
        double f = 99;
        EXPECT_EQ(ZuParseFormulaNumber(c.text, i, f), c.literal) << c.text;
        EXPECT_EQ(i, c.integer) << c.text;
        EXPECT_DOUBLE_EQ(f, c.fraction) << c.text;
    }
}

TEST(FormulaValue, ConversionsAndTexts)
{
    EXPECT_EQ(CFormulaValue::FromDouble(2.5).AsInt(), 3);
    EXPECT_EQ(CFormulaValue::FromDouble(-2.5).AsInt(), -2);
    EXPECT_EQ(CFormulaValue::FromDouble(1e12).AsInt(), INT32_MAX);
    EXPECT_EQ(CFormulaValue(CString("x")).AsInt(), 0);
    EXPECT_EQ(CFormulaValue().GetText(), "#formula error");
    EXPECT_EQ(CFormulaValue(CString("a\tb\xE9 c")).GetText(), "a\\09b\\E9 c");
    EXPECT_TRUE(CFormulaValue::FromDouble(3.0000000001).IsInteger());
}

TEST(FormulaValue, ListsCopyAndKeepTrue)
{
    CFormulaValue v(int64_t{0});
    v.Append(CFormulaValue(int64_t{2}));
    v.Append(CFormulaValue(CString("s")));
    v.Append(CFormulaValue(int64_t{5}));
    CFormulaValue copy = v;
    copy.KeepTrue();
    ASSERT_TRUE(copy.IsNumber());
    EXPECT_EQ(copy.whole, 2);
    ASSERT_TRUE(copy.next);
    EXPECT_EQ(copy.next->whole, 5);
    EXPECT_FALSE(copy.next->next);
    EXPECT_EQ(v.next->next->text, "s"); // the original list is untouched
    CFormulaValue none(int64_t{0});
    none.KeepTrue();
    EXPECT_TRUE(none.IsEmpty());
    // A long list is copied and destroyed without deep recursion.
    CFormulaValue longList(int64_t{1});
    CFormulaValue* tail = &longList;
    for (int i = 0; i < 200000; ++i) {
        tail->next = std::make_unique<CFormulaValue>(int64_t{i});
        tail = tail->next.get();
    }
    CFormulaValue longCopy(longList);
    EXPECT_TRUE(longCopy.next);
}

TEST(FormulaValue, RandomFractionUsesThreeDraws)
{
    ZuSRand(1);
    const uint32_t r1 = ZuRand(), r2 = ZuRand(), r3 = ZuRand();
    ZuSRand(1);
    const double r = ZuRandomFraction();
    EXPECT_DOUBLE_EQ(r, static_cast<double>(((r1 << 15) + r2) * 4 + (r3 % 4)) / 4294967296.0);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
    // The classic generator seeded with 1 draws 41, 18467, 6334 first.
    ZuSRand(1);
    EXPECT_DOUBLE_EQ(ZuRandomFraction(), static_cast<double>(((41u << 15) + 18467u) * 4 + 6334u % 4) / 4294967296.0);
}

} // namespace
