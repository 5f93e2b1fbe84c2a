// The basic-rule builder's table: every rule in its order with its ABNF text, the legacy rules
// only in the legacy style, rules registered under two names as one object, decorated copies that
// leave their source alone, and the prepend switch restored.
#include "GrammarTestUtil.h"

#include <vector>

using namespace grammartest;

namespace {

struct CRuleRow
{
    const char* name;
    const char* abnf; // "" when the rule has none
};

// Every rule of the builder in registration order, with its ABNF text; "*" marks the four legacy
// rules.
const CRuleRow kRules[] = {
    {"ALPHA", ""},
    {"CHAR", ""},
    {"CR", ""},
    {"CRLF", ""},
    {"CTL", ""},
    {"DIGIT", ""},
    {"DQUOTE", ""},
    {"HEXDIG", "= DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F'"},
    {"HTAB", ""},
    {"HT", ""},
    {"LF", ""},
    {"SP", ""},
    {"SPACE", ""},
    {"VCHAR", ""},
    {"WSP", "= SP / HTAB"},
    {"LOALPHA", "a...z"},
    {"UPALPHA", "A...Z"},
    {"CTL_NO_LWS", "<CTLs except LWS>"},
    {"NUMBER", "= 1*DIGIT"},
    {"LWS", ""},
    {"SWS", ""},
    {"WSP-arr", ""},
    {"IPv4address", ""},
    {"IPv6address", ""},
    {"TEXT", "= <any OCTET except CTLs, but including LWS>"},
    {"qdtext", "= <any TEXT except <\">>"},
    {"ctext", "= <any TEXT excluding '(' and ')'>"},
    {"HEX", "=( DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F' )"},
    {"separators", ""},
    {"token", "= 1*<any CHAR except CTLs or separators>"},
    {"quoted-pair", "= '' CHAR"},
    {"quoted-string", "= ( <\"> *(qdtext | quoted-pair ) <\"> )"},
    {"comment", "= '(' *( ctext | quoted-pair | comment ) ')'"},
    {"HTTP-Version", "= 'HTTP' '/' 1*DIGIT '.' 1*DIGIT"},
    {"month", "= 'Jan' | 'Feb' | 'Mar' | 'Apr'| 'May' | 'Jun' | 'Jul' | 'Aug'| 'Sep' | 'Oct' | 'Nov' | 'Dec'"},
    {"weekday", "= 'Monday' | 'Tuesday' | 'Wednesday'| 'Thursday' | 'Friday' | 'Saturday' | 'Sunday'"},
    {"wkday", "= 'Mon' | 'Tue' | 'Wed'| 'Thu' | 'Fri' | 'Sat' | 'Sun'"},
    {"time", "= 2DIGIT ':' 2DIGIT ':' 2DIGIT"},
    {"date1", "= 2DIGIT SP month SP 4DIGIT"},
    {"date2", "= 2DIGIT '-' month '-' 2DIGIT"},
    {"date3", "month SP ( 2DIGIT | ( SP 1DIGIT ))"},
    {"asctime-date", "= wkday SP date3 SP time SP 4DIGIT"},
    {"RFC 850-date", "= weekday ',' SP date2 SP time SP 'GMT'"},
    {"GMT or non-standard timezone", "=  GMT | +0000"},
    {"RFC 1123-date", "= wkday ',' SP date1 SP time SP 'GMT'"},
    {"zero-date", "= 0"},
    {"minus-one-date", "= -1"},
    {"HTTP-date", "= RFC 1123-date | RFC 850-date | asctime-date"},
    {"HCOLON", "= [LWS] ':' [LWS] "},
    {"HCOLON1", "= [LWS] ':' [LWS] "},
    {"COMMA", "= [LWS] ',' [LWS]"},
    {"SEMI", "= [LWS] ';' [LWS]"},
    {"MINUS", "= [LWS] '-' [LWS]"},
    {"EQUAL", "= [LWS] '=' [LWS]"},
    {"QUESTION", "= '?'"},
    {"SLASH", "= [LWS] '/' [LWS]"},
    {"scheme", "= alpha *( alpha / digit / \"+\" / \"-\" / \".\" )"},
    {"reserved", "= ';' / '/' / '?' / ':' / '@' / '&' / '=' / '+' / '$' / ',' "},
    {"mark", "= '-' / '_' / '.' / '!' / '~' / '*' / ''' / '(' / ')' "},
    {"unreserved", "= ALPHA / DIGITS / mark "},
    {"escaped", "= '%' hex hex"},
    {"uric", "= reserved / unreserved / escaped"},
    {"uric-no-slash", "= unreserved / escaped / \";\" / \"?\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"$\" / \",\""},
    {"opaque-part", "= uric-no-slash *uric"},
    {"pchar", "= unreserved / escaped / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"$\" / \",\""},
    {"param", "= *pchar "},
    {"segment", "= *pchar *( \";\" param )"},
    {"path-segments", "= segment *( '/' segment )"},
    {"reg-char", "= unreserved | escaped | '$' | ',' | ';' | ':' | '@' | '&' | '=' | '+' "},
    {"reg-char2", "= unreserved | escaped | '$' | ',' | ';' | ':' | '@' | '&' | '=' | '+' "},
    {"reg-name",
     "= 1*( unreserved / escaped / \"$\" / \",\" / \";\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"[\" / \"]\" ) "},
    {"reg-name2", "= 1*( unreserved / escaped / \"$\" / \",\" / \";\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" ) "},
    {"authority",
     "= 1*( unreserved / escaped / \"$\" / \",\" / \";\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"[\" / \"]\" ) "},
    {"abs-path", "= '/' path-segments"},
    {"net-path", "= '//' authority [ abs_path ]"},
    {"query", "= *uric "},
    {"hier-part", "= ( net_path | abs_path ) [ '?' query ]"},
    {"abs-path-and-query", "= abs_path [ '?' query ]"},
    {"absoluteURI", " = scheme \":\" ( hier-part / opaque-part ) "},
    {"rel_segment_char", " = unreserved | escaped | ';' | '@' | '&' | '=' | '+' | '$' | ','"},
    {"rel_segment", " = 1*(unreserved | escaped | ';' | '@' | '&' | '=' | '+' | '$' | ',')"},
    {"rel-path", " = rel_segment [ abs_path ]"},
    {"relativeURI", " = ( net_path | abs_path | rel_path ) [ '?' query ] "},
    {"qvalue", "= ( '0' [ '.' 0*3DIGIT ] ) /  ( '1' [ '.' 0*3('0') ] )"},
    {"qqvalue", "= ( '0' [ '.' 0*3DIGIT ] ) /  ( '1' [ '.' 0*3('0') ] )"},
    {"delta-seconds", "= 1*DIGIT"},
    {"l-tag", "= 1*8ALPHA "},
    {"language-tag", "= ( 1*8ALPHA *( '-' 1*8ALPHA ) )"},
    {"*parameter-obsolete", "attribute '=' value )"},
    {"*parameter-prefixed-obsolete", "attribute '=' value )"},
    {"*token-mtype", "= 1*<any CHAR except CTLs or separators>"},
    {"*media-type-obsolete", "= type '/' subtype *( ';' parameter )"},
    {"entity-tag", "= [ weak ] opaque-tag"},
    {"field-name", "= 1*<any CHAR except CTLs or separators>"},
    {"product-version", "= SLASH product-version"},
    {"product", "= token [SLASH product-version]"},
    {"port", "= 1*DIGIT"},
    {"label", "= 1*(alphanum / ...) "},
    {"hostname", "=  *( domainlabel '.' ) toplabel [ '.' ]"},
    {"DIGIT3", ""},
    {"IPv6reference", " '[' IPv6address ']'"},
    {"_host", "=  hostname | IPv4address | IPv6reference"},
    {"http_URL", "= 'http:' '//' host [ ':' port ] [ abs_path [ '?' query ]]"},
    {"parameter-without-q-attribute", "= 1*<any CHAR except CTLs or separators>"},
    {"parameter-without-q", "= ';' attribute '=' value )"},
    {"extensionValue", ""},
    {"extensionStringNoCRLF", "= 1* (anyChar2) CRLF "},
    {"extensionString", "= header-name HCOLON extensionValue"},
    {"Arbitrary-Method", ""},
    {"Arbitrary-Status-Code", "= 3*DIGIT"},
};

void CheckTable(const CZuTextRuleTable& table, bool legacy)
{
    std::vector<CRuleRow> expected;
    for (const CRuleRow& r : kRules) {
        if (r.name[0] == '*') {
            if (legacy) expected.push_back({r.name + 1, r.abnf});
        } else {
            expected.push_back(r);
        }
    }
    ASSERT_EQ(table.GetRuleCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const CZuTextRuleTable::CEntry& e = table.GetRule(static_cast<int32_t>(i));
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(e.ident.GetId().GetString()), expected[i].name) << "at " << i;
        ASSERT_NE(e.pType, nullptr);
        EXPECT_EQ(std::string(e.pType->GetAbnfText()), expected[i].abnf);
        EXPECT_EQ(std::string(e.ident.GetDocName().GetString()), "RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1");
    }
}

TEST(HttpRuleTable, CurrentStyleHas106RulesInOrderWithTheirAbnfTexts)
{
    CheckTable(Table(), false);
}

TEST(HttpRuleTable, LegacyStyleAddsTheFourMediaTypeRules)
{
    auto legacy = BuildTable(0);
    CheckTable(*legacy, true);
    EXPECT_EQ(Table().FindRule("media-type-obsolete"), nullptr);
    EXPECT_EQ(Table().FindRule("token-mtype"), nullptr);
}

TEST(HttpRuleTable, TwoNamesShareOneObject)
{
    const std::pair<const char*, const char*> pairs[] = {{"HT", "HTAB"},
                                                         {"SPACE", "SP"},
                                                         {"authority", "reg-name"},
                                                         {"field-name", "token"},
                                                         {"delta-seconds", "NUMBER"},
                                                         {"port", "NUMBER"}};
    for (const auto& p : pairs)
        EXPECT_EQ(Rule(p.first), Rule(p.second)) << p.first;
    EXPECT_EQ(Rule("IPv4address"), ZuGetTextIPv4Address());
    EXPECT_EQ(Rule("IPv6address"), ZuGetTextIPv6Address());
}

TEST(HttpRuleTable, DecoratedCopiesLeaveTheirSourceAlone)
{
    // "abs-path" is "path-segments" with a leading slash; the source still reads segments alone.
    auto r = Parse("path-segments", "a/b;p");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 5);
    EXPECT_EQ(Parse("abs-path", "/a/b").pos, 4);
    EXPECT_FALSE(Parse("abs-path", "a/b").ok);
    // "product-version" is "token" after a slash; "token" itself reads no slash.
    EXPECT_TRUE(Parse("product-version", "/1.0").ok);
    EXPECT_FALSE(Parse("token", "/1.0").ok);
    // "qqvalue" is "qvalue" after ";q="; "qvalue" does not read the parameter.
    EXPECT_FALSE(Parse("qvalue", ";q=0.5").ok);
    EXPECT_NE(Rule("qqvalue"), Rule("qvalue"));
}

TEST(HttpRuleTable, ThePrependSwitchIsRestored)
{
    for (int32_t before : {0, 3}) {
        CZuTextRuleTable table(8, 0);
        table.m_nElemOption = before;
        ZuAddHttpBasicRules(Http(), table);
        EXPECT_EQ(table.m_nElemOption, before);
    }
}

TEST(HttpRuleTable, TheHttpBuilderRunsTheBasicRules)
{
    // The provider set's construction went through the installed step: the "HTTP" PCO exists and
    // the rules built into the same provider decode.
    ASSERT_NE(Http().m_pcoHTTP, nullptr);
    EXPECT_TRUE(Parse("HTTP-date", "Sun, 06 Nov 1994 08:49:37 GMT").ok);
}

} // namespace
