#include "datatypes/paths/ValPath.h"
#include "PathTestTypes.h"
#include "datatypes/paths/ValRef.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

CZuValPath Split(const char* text, bool* ok = nullptr)
{
    CZuValPath p;
    const bool r = ZuSplitValPathText(text, p);
    if (ok) *ok = r;
    return p;
}

std::vector<std::string> Steps(const CZuValPath& p)
{
    std::vector<std::string> s;
    for (const CString& step : p)
        s.push_back(step.str());
    return s;
}

TEST(ValPath, NullArgumentsAreSkipped)
{
    CZuValPath p("a", nullptr, "b");
    EXPECT_EQ(Steps(p), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Steps(p + CZuValPath("c")), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ValPath, WritesText)
{
    struct Case
    {
        std::vector<const char*> steps;
        BOOL leadingDot, quote, lower;
        const char* text;
    };
    const Case cases[] = {
        {{"a", "3", "b"}, FALSE, FALSE, FALSE, "a[3].b"},
        {{"a", "3", "b"}, TRUE, FALSE, FALSE, ".a[3].b"},
        {{"a", ".*"}, FALSE, FALSE, FALSE, "a[.*]"},
        {{"a", "x.*"}, FALSE, TRUE, FALSE, "a./x.*/"},
        {{"a", "x.*"}, FALSE, FALSE, FALSE, "a.x.*"},
        {{"a", ".*", "2"}, FALSE, TRUE, FALSE, "a./.*/[2]"}, // a quoted wildcard is no longer bracketed
        {{"HEADER_Part", "camelCase", "Upper"}, FALSE, FALSE, TRUE, "header_part.camelCase.upper"},
        {{"myField_ABC"}, FALSE, FALSE, TRUE, "myField_abc"},
        {{}, TRUE, FALSE, FALSE, ""},
    };
    for (const Case& c : cases) {
        CZuValPath p;
        for (const char* s : c.steps)
            p.AddStep(s);
        CString out;
        p.ToStr(out, c.leadingDot, c.quote, c.lower);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(ValPath, SplitsText)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"a[3].b", true, {"a", "3", "b"}},
        {"a.b.*", true, {"a", "b.*"}},
        {"a.*.b", true, {"a.*.b"}},
        {"a[x]", false, {"a"}},
        {"[2]", true, {"2"}},
        {"a..b", true, {"a", ".b"}},
        {"a[.*].c", true, {"a", ".*", "c"}},
        {"  a", true, {"a"}},
        {"a b", true, {"a b"}},
        {"a[]", false, {"a"}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const CZuValPath p = Split(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(Steps(p), c.steps) << c.text;
    }
}

TEST(ValPath, TextRoundTrips)
{
    for (const char* text : {"a[3].b", "a[.*].b.c[0]", "[2].x", "list[1].c"}) {
        const CZuValPath p = Split(text);
        EXPECT_STREQ(p.ToStr(), text);
    }
}

TEST(ValPath, ScriptForm)
{
    CZuValPath p("[raw data]", "...extensions", "[trailing stray data past PDU end]", "a b", "3", ".*");
    EXPECT_EQ(
        Steps(p.ToScriptIds()),
        (std::vector<std::string>{"raw_data_", "extensions_", "trailing_stray_data_past_pdu_end_", "a_b", "3", ".*"}));
}

TEST(ValPath, PatternStepsFollowTheRegExpRule)
{
    EXPECT_FALSE(ZuIsPatternStep("*"));
    EXPECT_FALSE(ZuIsPatternStep("INAP-CS1+"));
    EXPECT_FALSE(ZuIsPatternStep("a +"));
    EXPECT_TRUE(ZuIsPatternStep("a+"));
    EXPECT_TRUE(ZuIsPatternStep("a*"));
    EXPECT_FALSE(ZuIsPatternStep("[raw data]"));
}

TEST(ValPath, CachesAreCopiedAsTheirStateSays)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuValPath walked("^a$", "c");
    std::vector<CZuDV*> out;
    CZuDVRef(root.get(), 0).FindAllByPath(out, walked, ZU_FIND_CACHE_PATTERNS);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(walked.ArePatternsMade());
    EXPECT_EQ(walked.GetCachedPatternCount(), 1);

    CZuValPath assigned;
    assigned = walked;
    EXPECT_TRUE(assigned.ArePatternsMade());
    EXPECT_EQ(assigned.GetPattern(0, TRUE), walked.GetPattern(0, TRUE)); // the same program

    CZuValPath copied(walked);
    EXPECT_FALSE(copied.ArePatternsMade());
    EXPECT_EQ(copied.GetCachedPatternCount(), 1);
}

TEST(ValPath, PatternsAreCompiledOnceWithoutPathCaching)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDVRef(root.get(), 0).FindByPath(CZuValPath("a", "c"));
    const CZuValPath p("^(a|q)$", "c");
    CZuDVRef(root.get(), 1).FindByPath(p);
    const int64_t compiled = CZuRegExp::GetCompileCount();
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(CZuDVRef(root.get(), 1).FindByPath(CZuValPath("^(a|q)$", "c")), nullptr);
    EXPECT_EQ(CZuRegExp::GetCompileCount(), compiled);
}

// Patterns come from outside (scripts, settings, type definitions): compiling and matching one
// stays cheap, and one that would not is refused like a pattern that does not compile.
TEST(ValPath, PatternsFromOutsideAreBounded)
{
    const std::string stacked = "a" + std::string(22, '+');
    const std::string tooLong = std::string(kZuRegExpMaxLength + 1, 'a') + "*";
    std::string nested = "a";
    for (int i = 0; i < 14; ++i)
        nested = "(" + nested + ")+";
    const char* refused[] = {
        stacked.c_str(),
        tooLong.c_str(),
        nested.c_str(),
        "a**", // stacked repetition
        "a{2}{3}",
        "(a*)*\\1\\1\\1\\1\\1\\1c", // back-references: exponential matching
        "(a|aa)*\\1c",
        "((a{99}){99}){9}", // repetition that multiplies the program
        "(a{255}){255}",
    };
    const auto start = std::chrono::steady_clock::now();
    for (const char* p : refused) {
        EXPECT_FALSE(ZuIsBoundedRegExp(p)) << p;
        EXPECT_EQ(CZuRegExp::Get(p), nullptr) << p;
    }
    // Patterns of everyday use stay.
    for (const char* p : {"^(a|q)$", "[0-9]{1,5}", "a.*b", "x+y?z*", "^[[:alpha:]_][[:alnum:]_]*$", "(ab|cd){2,8}",
                          "a\\.b", "[]a]+", "INAP-CS1+", "a{", "(a+)+", ""})
        EXPECT_TRUE(ZuIsBoundedRegExp(p)) << p;

    // The search answers at once: a refused pattern reaches nothing.
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDV* c = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("a", "c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CZuDVRef(root.get(), 1).FindByPath(CZuValPath(stacked.c_str(), "c")), nullptr);
    EXPECT_EQ(CZuDVRef(root.get(), 1).FindByPath(CZuValPath("(a*)*\\1\\1\\1\\1\\1\\1c", "c")), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
