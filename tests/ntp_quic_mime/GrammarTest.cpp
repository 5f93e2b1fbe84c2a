// The message and MIME rules decode and re-encode what they should, and refuse what they should.
#include "MIMEGrammarTestUtil.h"

#include <chrono>

using namespace mimetest;

namespace {

struct CCase
{
    const char* rule;
    std::string input;
    bool ok;
    int32_t pos;     // characters consumed (-1: all)
    const char* alt; // chosen alternative of a union rule, or null
};

class MIMERuleCases : public ::testing::TestWithParam<CCase>
{
};

TEST_P(MIMERuleCases, DecodeAndReencode)
{
    const CCase& c = GetParam();
    const CZuTextType* type = Rule(c.rule);
    ASSERT_NE(type, nullptr) << c.rule;
    CResult r = Parse(type, c.input, ZU_TXT_KEEP_FORM);
    ASSERT_EQ(r.ok != FALSE, c.ok) << c.rule << " on '" << c.input << "': " << r.code << " " << r.error;
    if (!c.ok) return;
    const int32_t want = c.pos < 0 ? static_cast<int32_t>(c.input.size()) : c.pos;
    EXPECT_EQ(r.pos, want) << c.rule << " on '" << c.input << "'";
    if (c.alt) {
        EXPECT_EQ(Chosen(r.val.get()), c.alt) << c.rule << " on '" << c.input << "'";
    }
    EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), c.input.substr(0, static_cast<size_t>(want)))
        << c.rule << " on '" << c.input << "'";
}

const CCase kCases[] = {
    // Literals compare without regard to case, in the order listed.
    {"zone", " gmt", true, -1, "standard"},
    {"zone", " EST", true, -1, "standard"},
    {"zone", " E", true, -1, "standard"},
    {"zone", " J", false, 0, nullptr},
    {"zone", " +0100", true, -1, "offset"},
    {"zone", " -0000", true, -1, "offset"},
    {"zone", " 0100", false, 0, nullptr},
    {"day-name", "mon", true, -1, nullptr},
    {"month", "JAN", true, -1, nullptr},
    {"HEXDIG", "a", true, -1, nullptr},
    {"HEXDIG", "g", false, 0, nullptr},
    {"dtext", std::string(1, '\0'), true, -1, nullptr},
    {"dtext", "\x80", true, -1, nullptr},
    {"dtext", "\r", false, 0, nullptr},
    {"dtext", "[", false, 0, nullptr},
    {"dtext", "\\", false, 0, nullptr},
    {"qtext", "\x85", true, -1, nullptr},
    // An atom has no comments or blanks of its own.
    {"atom", "abc def", true, 3, nullptr},
    {"atom", " abc", false, 0, nullptr},
    {"comment", "(a (nested \\) one) b)", true, -1, nullptr},
    {"comment", "(a\r\n b )", true, -1, nullptr},
    {"CFWS", " (one) (two) ", true, -1, nullptr},
    {"CFWS", " \r\n ", true, -1, nullptr},
    {"quoted-string", "\"a b\\\"c\"", true, -1, nullptr},
    {"domain-literal", "[1.2.3.4]", true, -1, nullptr},
    {"domain", "a.b.c", true, -1, nullptr},
    {"domain", "a.", true, 1, nullptr},
    {"domain", ".a", false, 0, nullptr},
    {"route", "@a@b:", true, -1, nullptr},
    {"mailbox", "joe@example.com", true, -1, "addr-spec"},
    {"mailbox", "Joe Doe <joe@example.com>", true, -1, "name-addr"},
    {"mailbox", "<@r.net:joe@example.com>", true, -1, "name-addr"},
    {"mailbox", "\"Doe, Joe\" <joe@example.com>", true, -1, "name-addr"},
    {"mailbox", "postmaster", true, -1, "local-addr"},
    {"address", "Friends: a@b.c, Joe <d@e.f>;", true, -1, "group"},
    {"address", "Nobody:;", true, -1, "group"},
    {"address", "a@b.c", true, -1, "mailbox"},
    {"address-list", "a@b.c, Joe <d@e.f>,x@y", true, -1, nullptr},
    {"date-time", "Fri, 18 Dec 2026 01:45:00 +0100", true, -1, nullptr},
    {"date-time", "18 Dec 2026 01:45 -0000 (comment)", true, -1, nullptr},
    {"date-time", "Fri, 18 Dec 2026 01:45:00 EST", true, -1, nullptr},
    {"date-time", "Fri, 18 Dec 2026 01:45:00 J", false, 0, nullptr},
    {"year", " 0099 ", true, -1, nullptr},
    {"year", " 20260 ", false, 0, nullptr},
    {"anyString2", "abc\r\ndef", true, 3, nullptr},
    {"anyString2", "\r\n", false, 0, nullptr},
    {"anyString2multiline", "abc\r\n def\r\nx", true, 9, nullptr},
    {"extensionString", "X-A: b\r\n c\r\nY", true, 12, nullptr},
    {"extensionString", "X-A: b", false, 0, nullptr},
    {"received-token-list", "by host; x", true, 7, nullptr},
    {"HCOLON", " : ", true, -1, nullptr},
    {"SEMI", "; ", true, -1, nullptr},
    // MIME rules.
    {"m-type", "TEXT", true, -1, "text"},
    {"m-type", "x-custom", true, -1, "extension-token"},
    // A type beginning with a registered name is never an extension token: only the name matches.
    {"m-type", "textual", true, 4, "text"},
    {"m-type", "videos", true, 5, "video"},
    {"Content-Type", "Content-Type: textual/plain\r\n", false, 0, nullptr},
    {"Content-Type", "Content-Type: videos/x\r\n", false, 0, nullptr},
    {"mechanism", "ietf-token", true, -1, "ietf-token"},
    {"mechanism", "x-gzip", true, -1, "x-token"},
    {"mechanism", "uuencode", true, -1, "x-token"},
    {"mechanism", "BASE64", true, -1, "base64"},
    {"m-parameter-elem", "; boundary=abc", true, -1, "boundary"},
    {"m-parameter-elem", "; boundary=\"a b\"", true, -1, "boundary"},
    {"m-parameter-elem", "; charset=utf-8", true, -1, "parameter"},
    {"m-parameter-elem", ";\r\n\tversion=1", true, -1, "version"},
    {"disposition-parm", "; filename=\"a b.txt\"", true, -1, "generic-param"},
    {"disposition-parm", "; handling=required", true, -1, "handling-param"},
    {"disposition-parm-generic-value", "host.example", true, -1, nullptr},
    {"Content-Type", "content-type: TEXT/plain\r\n", true, -1, nullptr},
    {"Content-Type", "Content-Type: multipart/mixed;\r\n boundary=\"==x==\"\r\n", true, -1, nullptr},
    {"Content-Length", "Content-Length: 1073741824000\r\n", true, -1, nullptr},
    {"Content-Length", "Content-Length: 18446744073709551615\r\n", true, -1, nullptr},
    {"Content-Length", "Content-Length: 18446744073709551616\r\n", false, 0, nullptr},
    {"Content-Length", "Content-Length: \r\n", false, 0, nullptr},
    {"MIME-Version", "MIME-Version: 1.0\r\n", true, -1, nullptr},
    {"MIME-Version", "MIME-Version: 1.\r\n", false, 0, nullptr},
    {"Content-Disposition", "Content-Disposition: attachment; filename=\"r.txt\"; size=10\r\n", true, -1, nullptr},
    {"Content-ID", "Content-ID: <part1@example.com>\r\n", true, -1, nullptr},
    {"Content-Description", "Content-Description: a picture  \r\n", true, -1, nullptr},
    {"Content-Transfer-Encoding", "Content-Transfer-Encoding: quoted-printable\n", true, -1, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rules, MIMERuleCases, ::testing::ValuesIn(kCases));

TEST(MIMEGrammar, ErrorCodes)
{
    struct
    {
        const char* rule;
        const char* input;
        int32_t code;
    } cases[] = {
        {"FWS", "x", 62022},     {"anyString2", "", 62022},
        {"month", "Foo", 62004}, {"zone", " +", 62006},
        {"domain", "", 62022},   {"Content-Length", "Content-Length: 123456789012345678901234\r\n", 62007},
        {"hour", "x", 62007},    {"Content-Type", "Content-Type: text/plain", 62022},
    };
    for (const auto& c : cases) {
        CResult r = Parse(Rule(c.rule), c.input);
        EXPECT_FALSE(r.ok) << c.rule << " " << c.input;
        EXPECT_EQ(r.code, c.code) << c.rule << " " << c.input << ": " << r.error;
    }
}

TEST(MIMEGrammar, ValuesOfDecodedRules)
{
    CResult zone = Parse(Rule("zone"), " +0100");
    ASSERT_TRUE(zone.ok);
    EXPECT_EQ(ZuAsIntegerDV(Sub(zone.val.get(), "offset"))->GetVal(), 100);
    CResult comment = Parse(Rule("comment"), "(a (b) c )");
    ASSERT_TRUE(comment.ok);
    EXPECT_EQ(Text(ZuAsCharStrDV(comment.val.get())->GetChars()), "a (b) c");
    CResult qs = Parse(Rule("quoted-string"), "\"a b\"");
    ASSERT_TRUE(qs.ok);
    EXPECT_EQ(Text(ZuAsCharStrDV(qs.val.get())->GetChars()), "a b");
    CResult lit = Parse(Rule("domain-literal"), "[1.2]");
    EXPECT_EQ(Text(ZuAsCharStrDV(lit.val.get())->GetChars()), "[1.2]");
    CResult mv = Parse(Rule("MIME-Version"), "MIME-Version: 1.0\r\n");
    ASSERT_TRUE(mv.ok);
    EXPECT_EQ(Write(Sub(mv.val.get(), "version")), "1.0");
    CResult cl = Parse(Rule("Content-Length"), "Content-Length: 1073741824000\r\n");
    ASSERT_TRUE(cl.ok);
    EXPECT_EQ(ZuAsIntegerDV(Sub(cl.val.get(), "length"))->GetVal(), 1073741824000LL);
    CResult ct = Parse(Rule("Content-Type"), "Content-Type: multipart/mixed; boundary=\"q\"; charset=utf-8\r\n");
    ASSERT_TRUE(ct.ok);
    EXPECT_EQ(Chosen(At(ct.val.get(), "media-type/type")), "multipart");
    // The quotes of a quoted boundary stay in its value.
    EXPECT_EQ(Text(ZuAsCharStrDV(At(ct.val.get(), "media-type/parameter/0/boundary"))->GetChars()), "\"q\"");
    CResult zeros = Parse(Rule("Content-Length"), "Content-Length: 00000000000000000000000042\r\n");
    ASSERT_TRUE(zeros.ok);
    EXPECT_EQ(ZuAsIntegerDV(Sub(zeros.val.get(), "length"))->GetVal(), 42);
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/parameter/1/parameter/attribute")), "charset");
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/parameter/1/parameter/value")), "utf-8");
    // Numbers are written with their minimum digits.
    auto year = NewVal(Rule("year"));
    ZuAsIntegerDV(year.get())->SetVal(99);
    EXPECT_EQ(Write(year.get()), " 0099 ");
    auto hour = NewVal(Rule("hour"));
    ZuAsIntegerDV(hour.get())->SetVal(7);
    EXPECT_EQ(Write(hour.get()), "07");
    auto day = NewVal(Rule("day"));
    ZuAsIntegerDV(day.get())->SetVal(7);
    EXPECT_EQ(Write(day.get()), "7 ");
}

TEST(MIMEGrammar, StrictDecodingRefusesToleratedCharacters)
{
    EXPECT_TRUE(Parse(Rule("qtext"), "\x7F").ok);
    EXPECT_FALSE(Parse(Rule("qtext"), "\x7F", ZU_TXT_STRICT).ok);
}

TEST(MIMEGrammar, AliasesAreOneType)
{
    const char* const pairs[][2] = {{"HT", "HTAB"},
                                    {"SPACE", "SP"},
                                    {"text", "anyString2"},
                                    {"msg-id", "anyString2"},
                                    {"msg-id-or-phrase-list", "anyString2"},
                                    {"path", "anyString2"},
                                    {"unstructured", "anyString2multiline"},
                                    {"display-name", "phrase"},
                                    {"group-list", "mailbox-list"},
                                    {"m-subtype", "token"}};
    for (const auto& p : pairs)
        EXPECT_EQ(Rule(p[0]), Rule(p[1])) << p[0];
}

TEST(MIMEGrammar, AbnfTextsAreKept)
{
    const char* const texts[][2] = {
        {"HEXDIG", "= DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F'"},
        {"quoted-pair", "= (\"\\\" (VCHAR / WSP)) / obs-qp"},
        {"comment", "= \"(\" *([FWS] ccontent) [FWS] \")\""},
        {"addr-spec", "=  local-part '@' domain"},
        {"route", "1#('@' domain) ':'"},
        {"group", "display-name \":\" [group-list] \";\" [CFWS]"},
        {"extensionString", "= 1* (anyChar2) CRLF "},
        {"m-parameter-elem", " = version / boundary / m-attribute EQUAL m-value"},
        {"mechanism", "= "},
        {"Content-Transfer-Encoding", "= \"Content-Transfer-Encoding\" HCOLON mechanism"},
        {"MIME-Version", "= 'MIME-Version' HCOLON 1*DIGIT \".\" 1*DIGIT"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(Rule(t[0])->GetAbnfText(), t[1]) << t[0];
    EXPECT_STREQ(Rule("received-token-list")->GetAbnfText(), "");
}

TEST(MIMEGrammar, RuleOrderOfTheFullTable)
{
    CZuTextRuleTable& t = FullTable();
    ASSERT_EQ(t.GetRuleCount(), 92);
    const char* const some[][2] = {{"0", "ALPHA"},
                                   {"16", "FWS"},
                                   {"21", "CFWS"},
                                   {"36", "mailbox"},
                                   {"43", "received-token-list"},
                                   {"63", "date-time"},
                                   {"70", "extensionString"},
                                   {"71", "tspecials"},
                                   {"91", "MIME-Version"}};
    for (const auto& s : some)
        EXPECT_EQ(t.GetRule(atoi(s[0])).ident.GetId(), CString(s[1])) << s[0];
}

TEST(MIMEGrammar, PrefixedMemberNames)
{
    CZuTextRuleTable table(8, 0);
    Built().AddHeaderRulesTo(table, nullptr, 1);
    ASSERT_EQ(table.GetRuleCount(), 7);
    CResult ct = Parse(table.FindRule("Content-Type"), "Content-Type: text/plain; charset=utf-8\r\n");
    ASSERT_TRUE(ct.ok) << ct.error;
    EXPECT_EQ(Chosen(At(ct.val.get(), "media-type/m-type")), "text");
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/m-subtype")), "plain");
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/m-parameter/0/m-parameter/m-attribute")), "charset");
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/m-parameter/0/m-parameter/m-value")), "utf-8");
}

// Hostile nesting and folding: bounded depth, no crash, no exponential time.
TEST(MIMEGrammar, DeepCommentsAndLongFoldedLinesStayBounded)
{
    for (int depth : {50, 150, 10000}) {
        const std::string text =
            std::string(static_cast<size_t>(depth), '(') + "x" + std::string(static_cast<size_t>(depth), ')');
        const auto t0 = std::chrono::steady_clock::now();
        CResult r = Parse(Rule("CFWS"), text);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Nesting is bounded: moderate depths decode, hostile ones fail cleanly.
        EXPECT_EQ(r.ok != FALSE, depth <= 50) << depth;
        EXPECT_LT(ms, 2000.0) << depth;
        // Unbalanced input fails as fast.
        CResult open = Parse(Rule("comment"), std::string(static_cast<size_t>(depth), '('));
        EXPECT_FALSE(open.ok);
    }
    std::string folded = "Content-Description: a";
    for (int i = 0; i < 20000; ++i)
        folded += "\r\n b";
    folded += "\r\n";
    // "text" ends at the first line end.
    CResult r = Parse(Rule("Content-Description"), folded);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 24);
    CResult ext = Parse(Rule("extensionString"), folded);
    EXPECT_TRUE(ext.ok);
    EXPECT_EQ(ext.pos, static_cast<int32_t>(folded.size()));
}

} // namespace
