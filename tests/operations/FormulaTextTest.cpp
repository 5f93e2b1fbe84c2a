#include "operations/formula/FormulaText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(FormulaText, QuotesAndTopLevelSearch)
{
    EXPECT_TRUE(ZuIsUnescaped("a\"", '"', 1));
    EXPECT_FALSE(ZuIsUnescaped("a\\\"", '"', 2));
    EXPECT_TRUE(ZuIsUnescaped("a\\\\\"", '"', 3));
    EXPECT_EQ(ZuFindClosingQuote("\"ab\\\"c\"x"), 6);
    EXPECT_EQ(ZuFindClosingQuote("\"ab"), -1);
    EXPECT_EQ(ZuFindTopLevel("f(a+b)+c", "+", -1, -1), 6);
    EXPECT_EQ(ZuFindTopLevel("Mid(s, 1), t", ",", 1, -1), 9);
    EXPECT_EQ(ZuFindTopLevel("\"a+b\"", "+", 1, -1), -1);
    EXPECT_EQ(ZuFindTopLevel("x[a+b]+c", "+", 1, -1), 6);
    EXPECT_EQ(ZuFindTopLevel("a AND b", "and", 1, -1), 2);
    EXPECT_EQ(ZuFindTopLevel("a+b+c", "+", -1, 2), 1);
}

TEST(FormulaText, Brackets)
{
    struct Case
    {
        const char* in;
        bool repair;
        bool ok;
        const char* out;
        bool comment;
    } cases[] = {
        {"(a + b)", false, true, "a + b", false},
        {"(a) + (b)", false, true, "(a) + (b)", false},
        {"[x]", false, true, "x", false},
        {"((a))", false, true, "(a)", false},
        {"a + b // sum", false, true, "a + b", true},
        {"(a + b) // sum", false, true, "a + b", true},
        {"\"//(\" + a", false, true, "\"//(\" + a", false},
        {"(a", false, false, "", false},
        {"a)", false, false, "", false},
        {"a[(b]", false, false, "", false},
        {"(a", true, true, "(a)", false},
        {"f(x[1", true, true, "f(x[1])", false},
        {"a)", true, false, "", false},
        {"\"abc", true, true, "\"abc\"", false},
        {"  ( a )  ", false, true, "a", false},
    };
    for (const Case& c : cases) {
        CString t = c.in;
        bool comment = false;
        EXPECT_EQ(ZuCheckFormulaBrackets(t, c.repair, &comment), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(t, c.out) << c.in;
            EXPECT_EQ(comment, c.comment) << c.in;
        }
    }
    CString nested15 = CString(std::string(15, '[')) + "x" + std::string(15, ']');
    EXPECT_TRUE(ZuCheckFormulaBrackets(nested15, false));
    CString nested16 = CString(std::string(16, '[')) + "x" + std::string(16, ']');
    EXPECT_FALSE(ZuCheckFormulaBrackets(nested16, false));
}

TEST(FormulaText, NormalizeAndReplace)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a = b", "a == b"},  {"a == b", "a == b"},
        {"a # b", "a <> b"},  {"a >= b", "a >= b"},
        {"a <= b", "a <= b"}, {"a != b", "a != b"},
        {"a <> b", "a <> b"}, {"s = \"x=y\" & t = 1", "s == \"x=y\" & t == 1"},
    };
    for (const Case& c : cases) {
        CString t = c.in;
        ZuNormalizeComparisons(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
    CString t = "a\"a\\\"a\"a\"a";
    ZuReplaceOutsideQuotes(t, "a", "b");
    EXPECT_EQ(t, "b\"a\\\"a\"b\"a");
}

TEST(FormulaText, Rename)
{
    struct Case
    {
        const char* in;
        const char* out;
        bool changed;
    } cases[] = {
        {"x + X", "y + y", true},
        {"p.x + x", "p.x + x", false},
        {"x2 + x", "x2 + y", true},
        {"\"x\" + x", "\"x\" + y", true},
        {"x + f (x)", "y + f (y)", true},
        {"x + x (1)", "y + x (1)", true},
        {"x + p . x + x", "y + p . x + x", true},
    };
    for (const Case& c : cases) {
        CString t = c.in;
        EXPECT_EQ(ZuRenameInFormula(t, "x", "y"), c.changed) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
    CString same = "x + 1";
    EXPECT_FALSE(ZuRenameInFormula(same, "x", "x"));
    EXPECT_FALSE(ZuRenameInFormula(same, "", "y"));
}

} // namespace

namespace {

TEST(FormulaText, LongTextsStayLinear)
{
    // Many quoted strings and many occurrences: each helper makes one pass.
    std::string big;
    for (int i = 0; i < 50000; ++i)
        big += "x + \"x\" # ";
    CString t(big);
    ASSERT_TRUE(ZuRenameInFormula(t, "x", "yy"));
    EXPECT_EQ(t.Left(17), "yy + \"x\" # yy + \"");
    EXPECT_EQ(t.Find("x + "), -1);
    ZuNormalizeComparisons(t);
    EXPECT_EQ(t.Left(22), "yy + \"x\" <> yy + \"x\" <");
}

} // namespace
