#include "foundation/text/StringHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StringFormat, ResourcesAndNumbers)
{
    EXPECT_EQ(ZuFormatRes(61221, "len"), "optional member \"len\" is absent");
    EXPECT_EQ(ZuFormatRes(61217, "x"), "");
    EXPECT_EQ(ZuLoadString(62024), "trailing stray data present");
    EXPECT_EQ(ZuLoadString(1), "");
    EXPECT_EQ(ZuIntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(ZuIntToStr(0), "0");
    EXPECT_EQ(ZuI64ToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(ZuUI64ToStr(UINT64_MAX), "18446744073709551615");
}

TEST(StringTrim, TrimPadCase)
{
    EXPECT_EQ(ZuTrim(" \t\r\n\v\fa b\f "), "a b");
    EXPECT_EQ(ZuTrim("   "), "");
    EXPECT_EQ(ZuTrim(nullptr), "");
    EXPECT_EQ(ZuPadLeft("7", 3, '0'), "007");
    EXPECT_EQ(ZuPadLeft("1234", 3, '0'), "1234");
    EXPECT_EQ(ZuPadRight("ab", 4, '.'), "ab..");
    EXPECT_EQ(ZuChangeCase("aB1\xe9", TRUE), "AB1\xe9");
    EXPECT_EQ(ZuChangeCase("aB1", FALSE), "ab1");
    EXPECT_EQ(ZuChangeFirstCase("abc", TRUE), "Abc");
    EXPECT_EQ(ZuChangeFirstCase("1bc", TRUE), "1bc");
    EXPECT_EQ(ZuChangeFirstCase("ABC", FALSE), "aBC");
    EXPECT_EQ(ZuMakeSentence("value too big!.!"), "Value too big.");
    EXPECT_EQ(ZuMakeSentence("ok"), "Ok.");
    EXPECT_EQ(ZuMakeSentence(""), ".");
}

TEST(StringTrim, Reserve)
{
    CString s("abc");
    ZuStrReserve(s, 100, 200);
    EXPECT_EQ(s, "abc");
    EXPECT_GE(s.str().capacity(), 203u);
}

TEST(StringTrim, PrefixAndSuffix)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        BOOL trim;
        bool removed;
        const char* after;
    };
    const Case cases[] = {
        {"abcdef", "abc", FALSE, true, "def"},
        {"  abc  def", "abc", TRUE, true, "def"},
        {"  abc  def", "abc", FALSE, false, "  abc  def"},
        {"  xyz", "abc", TRUE, false, "xyz"},
        {"abc", "", FALSE, false, "abc"},
        {"ab", "abc", FALSE, false, "ab"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(ZuRemovePrefix(s, c.prefix, c.trim), c.removed) << c.text;
        EXPECT_EQ(s, c.after) << c.text;
        EXPECT_EQ(ZuWithoutPrefix(c.text, c.prefix, c.trim), c.after) << c.text;
    }
    CString s("name  .dat  ");
    EXPECT_TRUE(ZuRemoveSuffix(s, ".dat", TRUE));
    EXPECT_EQ(s, "name");
    s = "name.dat ";
    EXPECT_FALSE(ZuRemoveSuffix(s, ".dat", FALSE));
    EXPECT_EQ(s, "name.dat ");
}

TEST(StringParse, Int)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {" -12 ", true, -12},
        {"+7", true, 7},
        {"2147483648", true, 2147483648ll},
        {"-9223372036854775808", true, INT64_MIN},
        {"12a", false, 0},
        {"1 2", false, 0},
        {"12345678901234567890", false, 0},
        {"-", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 99;
        EXPECT_EQ(ZuParseInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int64_t v = 99;
    EXPECT_FALSE(ZuParseInt("", v));
    EXPECT_EQ(v, 99); // the empty text leaves the output alone
    EXPECT_FALSE(ZuParseInt("  ", v));
    EXPECT_EQ(v, 99);

    int32_t r = 5;
    EXPECT_TRUE(ZuParseIntInRange("10", r, 0, 10));
    EXPECT_EQ(r, 10);
    EXPECT_FALSE(ZuParseIntInRange("11", r, 0, 10));
    EXPECT_EQ(r, 0);
    r = 5;
    EXPECT_FALSE(ZuParseIntInRange("x", r, 0, 10));
    EXPECT_EQ(r, 0);
}

TEST(StringParse, UIntAndHex)
{
    struct UCase
    {
        const char* text;
        bool ok;
        uint64_t value;
    };
    const UCase ucases[] = {
        {"7", true, 7},
        {" 7 ", true, 7},
        {"-1", false, 0},
        {" -1", false, 0},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},
        {"", false, 0},
        {"1x", false, 0},
    };
    for (const UCase& c : ucases) {
        uint64_t v = 0;
        EXPECT_EQ(ZuParseUInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    struct HCase
    {
        const char* text;
        bool ok;
        int64_t value;
    };
    const HCase hcases[] = {
        {"0x1F", true, 31},
        {"0XffffFFFF", true, 4294967295ll},
        {" 0x7FFFFFFFFFFFFFFF ", true, INT64_MAX},
        {"1F", false, 0},
        {"0x", false, 0},
        {"0x1G", false, 0},
        {"0x00000000000000001", false, 0}, // 19 characters
    };
    for (const HCase& c : hcases) {
        int64_t v = 0;
        EXPECT_EQ(ZuParseHexInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_TRUE(ZuIsDigits("0123"));
    EXPECT_FALSE(ZuIsDigits(""));
    EXPECT_FALSE(ZuIsDigits("12 "));
}

TEST(StringParse, HexBytes)
{
    struct Case
    {
        const char* text;
        BOOL separated;
        int count;
        std::vector<BYTE> bytes;
    };
    const std::vector<Case> cases = {
        {"0A 1b", FALSE, 2, {10, 27}},   {"0A1", FALSE, -1, {}}, {"0A1B", FALSE, 2, {10, 27}}, {"0A1B", TRUE, -1, {}},
        {" 0a\t1B ", TRUE, 2, {10, 27}}, {"", FALSE, 0, {}},     {"0G", FALSE, -1, {}},        {"ff", TRUE, 1, {255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZuParseHexBytes(c.text, nullptr, c.separated), c.count) << c.text;
        BYTE buffer[8] = {};
        EXPECT_EQ(ZuParseHexBytes(c.text, buffer, c.separated), c.count) << c.text;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(buffer[i], c.bytes[i]) << c.text;
    }
}

TEST(StringSearch, Find)
{
    const char* text = "id idx ID_ Id";
    EXPECT_EQ(ZuFindStr(text, "id", TRUE, FALSE), text);
    EXPECT_EQ(ZuFindStr(text, "Id", TRUE, TRUE), text + 11);
    EXPECT_EQ(ZuFindStr(text, "idx", FALSE, TRUE), text + 3);
    EXPECT_EQ(ZuFindStr(text, "ID", TRUE, TRUE), nullptr); // ID_ is no whole word
    EXPECT_EQ(ZuFindStr(text, "zz", FALSE, FALSE), nullptr);
    const char* xaaa = "xaaa";
    EXPECT_EQ(ZuFindStr(xaaa, "aa", TRUE, FALSE), xaaa + 1);

    // ZuFindStrN: the character before the search start counts; the limit is an end.
    const char* t = "xab abc";
    EXPECT_EQ(ZuFindStrN(t, t + 1, 2, "ab", 2, TRUE, TRUE), nullptr); // 'x' precedes the candidate
    EXPECT_EQ(ZuFindStrN(t + 1, t + 1, 2, "ab", 2, TRUE, TRUE), t + 1);
    EXPECT_EQ(ZuFindStrN(t, t + 1, 6, "ab", 2, TRUE, TRUE), nullptr); // "abc" is no whole word
    EXPECT_EQ(ZuFindStrN(t, t + 4, 2, "ab", 2, TRUE, TRUE), t + 4);   // "c" lies beyond the limit
    EXPECT_EQ(ZuFindStrN(t, t + 4, 1, "ab", 2, TRUE, FALSE), nullptr);
}

TEST(StringSearch, Replace)
{
    CString s("id idx id_ id");
    EXPECT_EQ(ZuReplace(s, "id", "ID", TRUE, TRUE), 2);
    EXPECT_EQ(s, "ID idx id_ ID");

    struct Case
    {
        const char* text;
        const char* word;
        const char* replacement;
        BOOL caseSensitive;
        BOOL wholeWord;
        int count;
        const char* after;
    };
    const Case cases[] = {
        {"aaaa", "aa", "b", TRUE, FALSE, 2, "bb"},          // no overlap
        {"abab", "ab", "abab", TRUE, FALSE, 2, "abababab"}, // replacements are not searched again
        {"Ab ab AB", "ab", nullptr, FALSE, FALSE, 3, "  "}, {"x", "", "y", TRUE, FALSE, 0, "x"},
        {"x", nullptr, "y", TRUE, FALSE, 0, "x"},
    };
    for (const Case& c : cases) {
        CString t(c.text);
        EXPECT_EQ(ZuReplace(t, c.word, c.replacement, c.caseSensitive, c.wholeWord), c.count) << c.text;
        EXPECT_EQ(t, c.after) << c.text;
    }
    // A text with a NUL inside is searched on both sides of it.
    CString withNul(std::string("ab\0ab", 5));
    EXPECT_EQ(ZuReplace(withNul, "ab", "c", TRUE, TRUE), 2);
    EXPECT_EQ(withNul.str(), std::string("c\0c", 3));
}

TEST(StringSearch, Split)
{
    struct Case
    {
        const char* text;
        const char* separator;
        BOOL trim;
        BOOL dropEmpty;
        std::vector<const char*> parts;
    };
    const std::vector<Case> cases = {
        {"a,,b", ",", FALSE, FALSE, {"a", "", "b"}},
        {"a,,b", ",", FALSE, TRUE, {"a", "b"}},
        {" a , b ", ",", TRUE, FALSE, {"a", "b"}},
        {"a, b", nullptr, FALSE, FALSE, {"a, b"}},
        {"", ",", FALSE, FALSE, {""}},
        {"", ",", FALSE, TRUE, {}},
        {"a::b::", "::", FALSE, FALSE, {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        CArrayEx<CString> parts;
        parts.Add("old");
        ZuSplitStr(c.text, parts, c.separator, c.trim, c.dropEmpty);
        ASSERT_EQ(parts.GetSize(), static_cast<int64_t>(c.parts.size())) << c.text;
        for (size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(parts[static_cast<int64_t>(i)], c.parts[i]) << c.text;
    }
}

TEST(StringSearch, GetLine)
{
    const char* text = "aaa bbbb cccc";
    int pos = 0;
    CString line;
    EXPECT_TRUE(ZuGetLine(text, pos, 10, 5, line, " "));
    EXPECT_EQ(line, "aaa bbbb ");
    EXPECT_FALSE(ZuGetLine(text, pos, 10, 5, line, " "));
    EXPECT_EQ(line, "cccc");

    // Line breaks: CR LF and LF CR count as one, CR CR as two.
    struct Step
    {
        const char* line;
        bool more;
    };
    const char* breaks = "one\r\ntwo\n\rthree\r\rfour";
    const Step steps[] = {{"one", true}, {"two", true}, {"three", true}, {"", true}, {"four", false}};
    pos = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(ZuGetLine(breaks, pos, 80, 0, line, " "), s.more) << s.line;
        EXPECT_EQ(line, s.line);
    }

    // Width cut without a break character in reach: the line keeps the full width.
    pos = 0;
    EXPECT_TRUE(ZuGetLine("abcdefghijkl", pos, 5, 2, line, " "));
    EXPECT_EQ(line, "abcde");
    EXPECT_EQ(pos, 5);

    CString cut("first line\nsecond");
    EXPECT_TRUE(ZuCutLine(cut, 80, 0, line, ""));
    EXPECT_EQ(line, "first line");
    EXPECT_EQ(cut, "second");
}

TEST(StringSearch, LooksLikeRegExp)
{
    struct Case
    {
        const char* name;
        bool regex;
    };
    const Case cases[] = {
        {"INAP-CS1+", false}, {"TETRA V+", false}, {" +b", false},        {"*", false}, {"$", false},
        {"plain", false},     {"a+b", true},       {"+", true},           {"x*", true}, {"a|b", true},
        {"^x", true},         {"a?", true},        {"INAP-CS1+x*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuLooksLikeRegExp(c.name), c.regex) << c.name;
}

} // namespace
