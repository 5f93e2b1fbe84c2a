// The core, basic, separator and shared value rules: tables of texts with what each rule reads of
// them, the values of the structured rules, and what new values write.
#include "GrammarTestUtil.h"

using namespace grammartest;

namespace {

struct CCase
{
    const char* rule;
    std::string text;
    bool ok;
    int32_t consumed; // characters read on success
};

std::string Bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

TEST(HttpBasicRules, WhatEachRuleReads)
{
    const CCase cases[] = {
        // Character classes.
        {"LOALPHA", "a", true, 1},
        {"LOALPHA", "A", false, 0},
        {"UPALPHA", "A", true, 1},
        {"UPALPHA", "a", false, 0},
        {"HEXDIG", "f", true, 1},
        {"HEXDIG", "g", false, 0},
        {"CTL_NO_LWS", "\t", false, 0},
        {"CTL_NO_LWS", Bytes({0x7F}), true, 1},
        {"TEXT", "\t", true, 1},
        {"TEXT", Bytes({0xE9}), true, 1},
        {"TEXT", Bytes({0x01}), false, 0},
        {"qdtext", "\"", false, 0},
        {"qdtext", "\\", false, 0},
        {"ctext", "(", false, 0},
        {"ctext", "a", true, 1},
        {"WSP", "\t", true, 1},
        {"separators", "{", true, 1},
        {"separators", "\t", true, 1},
        {"separators", "a", false, 0},
        // token: stops before a separator or a control character; takes codes 128 to 255.
        {"token", "a,b", true, 1},
        {"token", "!#$%&'*+-.^_`|~09AZaz", true, 21},
        {"token", Bytes({0x80, 0xFF, 'x'}), true, 3},
        {"token", "x y", true, 1},
        {"token", ",", false, 0},
        // Whitespace.
        {"LWS", " \t x", true, 3},
        {"LWS", "\r\n x", true, 3},
        {"LWS", "x", false, 0},
        {"SWS", "", true, 0},
        {"SWS", "\r\n x", true, 3},
        {"WSP-arr", " \r\n x", true, 1},
        {"WSP-arr", "", true, 0},
        // Quoted strings and comments.
        {"quoted-string", "\"a\\\"b\" x", true, 6},
        {"quoted-string", "\"abc", false, 0},
        {"quoted-string", "\"\"", true, 2},
        {"comment", "(a (nested \\) b) c) x", true, 19},
        {"comment", "(open", false, 0},
        {"quoted-pair", "\\\"", true, 2},
        // Separators take white space, folded lines included, on both sides.
        {"HCOLON", ":x", true, 1},
        {"HCOLON", " : x", true, 3},
        {"HCOLON", ":\r\n x", true, 4},
        {"COMMA", " ,\t", true, 3},
        {"QUESTION", " ?", false, 0},
        {"SLASH", " / ", true, 3},
        // Quality values: of 0.1234 the last digit is left to what follows.
        {"qvalue", "0", true, 1},
        {"qvalue", "0.5", true, 3},
        {"qvalue", "0.123", true, 5},
        {"qvalue", "0.1234", true, 5},
        {"qvalue", "1", true, 1},
        {"qvalue", "1.0", true, 3},
        {"qvalue", "1.000", true, 5},
        {"qvalue", "2", false, 0},
        {"qqvalue", ";q=0.5", true, 6},
        {"qqvalue", " ; Q = 1.0", true, 10},
        {"qqvalue", ";x=0.5", false, 0},
        // Language tags; a part of nine letters leaves the ninth.
        {"language-tag", "en", true, 2},
        {"language-tag", "en-US", true, 5},
        {"language-tag", "en - US", true, 7},
        {"l-tag", "abcdefghi", true, 8},
        // Parameters: a parameter named q, in any letter case, is not one of these.
        {"parameter-without-q", ";charset=utf-8", true, 14},
        {"parameter-without-q", "; name=\"a b\"", true, 12},
        {"parameter-without-q", ";q=0.5", false, 0},
        {"parameter-without-q", ";Q=0.5", false, 0},
        {"parameter-without-q", ";qq=1", true, 5},
        // Products.
        {"product", "curl/7.88.1", true, 11},
        {"product", "Apache", true, 6},
        // Fallback lines.
        {"extensionString", "X-Any: one two\r\n", true, 16},
        {"extensionString", "X-Empty:\r\n", true, 10},
        {"extensionString", "X-Folded: a\r\n b\r\n", true, 17},
        {"extensionStringNoCRLF", "rest of line\r\n", true, 12},
        {"extensionValue", "", false, 0},
        {"Arbitrary-Status-Code", "404", true, 3},
        {"Arbitrary-Status-Code", "4041", true, 3},
        {"Arbitrary-Status-Code", "40", false, 0},
        // HTTP-Version, in any letter case.
        {"HTTP-Version", "HTTP/1.1", true, 8},
        {"HTTP-Version", "http/1.0", true, 8},
        {"HTTP-Version", "HTTP/1", false, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " on \"" + c.text + "\"");
        ASSERT_NE(Rule(c.rule), nullptr);
        auto r = Parse(c.rule, c.text);
        EXPECT_EQ(!!r.ok, c.ok) << r.error;
        if (c.ok && r.ok) {
            EXPECT_EQ(r.pos, c.consumed);
        }
    }
}

TEST(HttpBasicRules, ValuesOfTokensQuotedStringsAndComments)
{
    EXPECT_EQ(Chars(Parse("token", "abc,d").val.get()), "abc");
    // The double quotes belong to the grammar of "quoted-string"; the parentheses of "comment"
    // are its own elements.
    EXPECT_EQ(Chars(Parse("quoted-string", "\"a\\\"b\"").val.get()), "\"a\\\"b\"");
    EXPECT_EQ(Chars(Parse("comment", "(a (b) c)").val.get()), "a (b) c");
    auto r = Parse("extensionString", "X-Any : v1 v2\r\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chars(Sub(r.val.get(), "header-name")), "X-Any");
    EXPECT_EQ(Chars(Sub(r.val.get(), "header-value")), "v1 v2");
    r = Parse("extensionString", "X-Empty:\r\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Sub(r.val.get(), "header-value"), nullptr);
}

TEST(HttpBasicRules, HttpVersionMembersAndDefaults)
{
    auto r = Parse("HTTP-Version", "HTTP/1.1");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Number(Sub(r.val.get(), "major")), 1);
    EXPECT_EQ(Number(Sub(r.val.get(), "minor")), 1);
    r = Parse("HTTP-Version", "HTTP/2.0");
    EXPECT_EQ(Number(Sub(r.val.get(), "major")), 2);
    EXPECT_EQ(Number(Sub(r.val.get(), "minor")), 0);
    EXPECT_EQ(WriteNew("HTTP-Version"), "HTTP/1.1");
}

TEST(HttpBasicRules, EntityTagsWeakAndStrong)
{
    auto r = Parse("entity-tag", "W/\"xyz\"");
    ASSERT_TRUE(r.ok);
    EXPECT_NE(Sub(r.val.get(), "weak"), nullptr);
    EXPECT_EQ(Chars(Sub(r.val.get(), "opaque-tag")), "\"xyz\"");
    r = Parse("entity-tag", "\"xyz\"");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Sub(r.val.get(), "weak"), nullptr);
    EXPECT_EQ(Write(r.val.get()), "\"xyz\"");
}

TEST(HttpBasicRules, NewSeparatorsWriteTheirDefaultTexts)
{
    const std::pair<const char*, const char*> rows[] = {{"HCOLON", ": "}, {"HCOLON1", ":"}, {"COMMA", ", "},
                                                        {"SEMI", ";"},    {"MINUS", "-"},   {"EQUAL", "="},
                                                        {"SLASH", "/"},   {"QUESTION", "?"}};
    for (const auto& row : rows)
        EXPECT_EQ(WriteNew(row.first), row.second) << row.first;
    EXPECT_EQ(WriteNew("qqvalue"), ";q=0");
    auto q = Parse("qqvalue", " ; Q = 0.5", ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(Write(q.val.get(), ZU_TXT_KEEP_FORM), " ; Q = 0.5");
    // A received separator writes what it read.
    auto r = Parse("COMMA", " ,  ");
    EXPECT_EQ(Write(r.val.get()), " ,  ");
}

TEST(HttpBasicRules, LwsFailsOnEmptyInputWithItsText)
{
    auto r = Parse("LWS", "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "String must be nonempty");
}

TEST(HttpBasicRules, NumberReadsUpTo19Digits)
{
    // Ten digits and more are one number (the nine-digit limit is gone).
    auto r = Parse("NUMBER", "12345678901x");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 11);
    EXPECT_EQ(Number(r.val.get()), 12345678901LL);
    r = Parse("NUMBER", "9999999999999999999");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(static_cast<uint64_t>(Number(r.val.get())), 9999999999999999999ULL);
    EXPECT_EQ(Write(r.val.get()), "9999999999999999999");
    // Twenty digits fail as an integer at the start of the run, even when the value would fit
    // 64 bits; so does a run past 64 bits.
    for (const char* text : {"10000000000000000000", "00000000000000000001", "18446744073709551616x"}) {
        r = Parse("NUMBER", text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.code, 62007) << text;
        EXPECT_EQ(r.errPos, 0) << text;
    }
    // The second names read the same; the port of a URL is read after its colon.
    EXPECT_TRUE(Parse("delta-seconds", "3000000000").ok);
    EXPECT_EQ(Parse("port", "3000000000").pos, 10);
    r = Parse("http_URL", "http://h:65536/");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Number(Sub(r.val.get(), "port")), 65536);
    r = Parse("http_URL", "http://h:12345678901234567890/");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 8); // the port is not read: it is optional
}

TEST(HttpBasicRules, LegacyMediaTypeRules)
{
    auto legacy = BuildTable(0);
    auto* media = legacy->FindRule("media-type-obsolete");
    ASSERT_NE(media, nullptr);
    auto r = Parse(media, "text/html; charset=\"utf-8\";level=1");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pos, 34);
    EXPECT_EQ(Chars(Sub(r.val.get(), "type")), "text");
    EXPECT_EQ(Chars(Sub(r.val.get(), "subtype")), "html");
    EXPECT_EQ(Chars(At(r.val.get(), "parameter/1/attribute")), "level");
    auto def = NewVal(legacy->FindRule("token-mtype"), ZU_DV_SAMPLE);
    EXPECT_EQ(Write(def.get()), "application");
}

} // namespace
