// The header rules from If-Match to Set-Cookie: what each reads of a header line and the
// members and alternatives of its value (RFC 7233 ranges and RFC 6265 cookies among them), and
// the order in which the header-rule builder registers its rules.
#include "GrammarTestUtil.h"

#include "HeaderCases.h"

#include <memory>
#include <string>
#include <vector>

using namespace grammartest;

namespace {

TEST(HttpLaterHeaderRules, ConditionsAndDates)
{
    RunHeaderCases({
        {"If-None-Match",
         "If-None-Match: \"a\", W/\"b\"\r\n",
         true,
         {{"entity-tag/0/opaque-tag", "\"a\""}, {"entity-tag/0/weak", "-"}, {"entity-tag/1/weak", "W/"}}},
        {"If-None-Match", "If-None-Match:\r\n", false, {}},
        {"If-None-Match", "If-None-Match: \"open\r\n", false, {}},
        {"If-Match", "if-match: \"xyzzy\"\r\n", true, {{"entity-tag/0/opaque-tag", "\"xyzzy\""}}},
        {"If-Modified-Since",
         "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT; length=3495\r\n",
         true,
         {{"generic-param/0/name", "length"}, {"generic-param/0/value", "=3495"}}},
        {"If-Modified-Since", "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT\r\n", true, {{"generic-param", "-"}}},
        {"If-Modified-Since",
         "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT;a;b=\"c d\"\r\n",
         true,
         {{"generic-param/0/value", "-"}, {"generic-param/1/value", "=\"c d\""}}},
        {"If-Range", "If-Range: Sat, 29 Oct 1994 19:43:31 GMT\r\n", true, {{"?value", "HTTP-date"}}},
        {"If-Range", "If-Range: \"737060cd8c284d8af7ad3082f209582d\"\r\n", true, {{"?value", "entity-tag"}}},
        {"If-Unmodified-Since", "If-Unmodified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", true, {}},
        {"Last-Modified", "Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT\r\n", true, {}},
    });
    // "gen-value" keeps the matched text, quotes included, and tells the two forms apart.
    EXPECT_EQ(Write(ParseHeader("gen-value", "\"c d\"").val.get()), "\"c d\"");
    EXPECT_EQ(ParseHeader("gen-value", "tok;").pos, 3);
}

TEST(HttpLaterHeaderRules, LocationsPragmasChallengesAndServers)
{
    RunHeaderCases({
        {"Location", "Location: http://www.example.org/pub/WWW/People.html\r\n", true, {{"?uri", "absoluteURI"}}},
        {"Location", "Location: /People.html?id=tim\r\n", true, {{"?uri", "relativeURI"}}},
        {"Referer", "Referer: http://www.example.org/hypertext/Overview.html\r\n", true, {{"?uri", "absoluteURI"}}},
        {"Max-Forwards", "Max-Forwards: 10\r\n", true, {{"value", "#10"}}},
        {"Pragma", "Pragma: No-Cache\r\n", true, {{"?pragma-directive/0", "no-cache"}}},
        {"Pragma",
         "Pragma: x=1, y=\"z\", no-cachex\r\n",
         true,
         {{"?pragma-directive/0", "extension-pragma"},
          {"pragma-directive/1/extension-pragma/value/quoted-string", "\"z\""},
          {"pragma-directive/2/extension-pragma/token", "no-cachex"}}},
        {"Proxy-Authenticate",
         "Proxy-Authenticate: Basic realm=\"lab\", Digest realm=r, qop=auth\r\n",
         true,
         {{"challenge/0/auth-scheme", "Basic"}, {"challenge/1/auth-param/1/name", "qop"}}},
        {"Proxy-Authenticate", "Proxy-Authenticate: Basic \r\n", false, {}},
        {"Proxy-Authorization", "Proxy-Authorization: Basic realm=x\r\n", true, {{"credentials/auth-scheme", "Basic"}}},
        {"Retry-After", "Retry-After: Fri, 31 Dec 1999 23:59:59 GMT\r\n", true, {{"?uri", "HTTP-date"}}},
        {"Retry-After", "Retry-After: 120\r\n", true, {{"?uri", "delta-seconds"}}},
        {"Retry-After", "Retry-After: 0\r\n", true, {{"?uri", "HTTP-date"}}},
        {"Server",
         "Server: CERN/3.0 libwww/2.17 (Unix) x\r\n",
         true,
         {{"?value/0", "product"}, {"?value/2", "comment"}, {"value/3/product/product-name", "x"}}},
        {"Server", "Server:\r\n", false, {}},
    });
}

TEST(HttpLaterHeaderRules, RangesAsInRfc7233)
{
    RunHeaderCases({
        {"Range",
         "Range: bytes=0-499\r\n",
         true,
         {{"ranges-specifier/0/byte-range-spec/first-byte-pos", "#0"},
          {"ranges-specifier/0/byte-range-spec/last-byte-pos", "#499"}}},
        {"Range", "Range: bytes=-500\r\n", true, {{"ranges-specifier/0/suffix-byte-range-spec/suffix-length", "#500"}}},
        {"Range", "Range: bytes=9500-\r\n", true, {{"ranges-specifier/0/byte-range-spec/last-byte-pos", "-"}}},
        {"Range",
         "Range: BYTES=0-0, 9500-, -1\r\n",
         true,
         {{"?ranges-specifier/0", "byte-range-spec"},
          {"ranges-specifier/1/byte-range-spec/last-byte-pos", "-"},
          {"?ranges-specifier/2", "suffix-byte-range-spec"}}},
        {"Range", "Range: bytes=5-1x\r\n", false, {}},
        {"Range", "Range: bytes=\r\n", false, {}},
        {"Range", "Range: pages=1-2\r\n", false, {}},
    });
}

TEST(HttpLaterHeaderRules, TransferCodings)
{
    RunHeaderCases({
        {"TE", "TE: trailers\r\n", true, {{"?t-coding/0", "trailers"}}},
        {"TE", "TE: TRAILERS\r\n", true, {{"?t-coding/0", "trailers"}}},
        {"TE", "TE:\r\n", true, {{"t-coding", ""}}},
        {"TE",
         "TE: deflate;x=1;q=0.5, trailers\r\n",
         true,
         {{"?t-coding/0", "transfer-extension"},
          {"t-coding/0/transfer-extension/transfer-extension/parameter/0/attribute", "x"},
          {"t-coding/0/transfer-extension/accept-params/qvalue", "0.5"}}},
        {"Trailer", "Trailer: Expires, X-Sum\r\n", true, {{"fields/1", "X-Sum"}}},
        {"Trailer", "Trailer:\r\n", false, {}},
        {"Transfer-Encoding",
         "Transfer-Encoding: gzip, chunked\r\n",
         true,
         {{"?transfer-coding/0", "gzip"}, {"?transfer-coding/1", "chunked"}}},
        {"Transfer-Encoding", "Transfer-Encoding: CHUNKED\r\n", true, {{"?transfer-coding/0", "chunked"}}},
        {"Transfer-Encoding",
         "Transfer-Encoding: br;level=4\r\n",
         true,
         {{"transfer-coding/0/transfer-extension/transfer-extension/token", "br"}}},
        {"Transfer-Encoding",
         "Transfer-Encoding: gzipped\r\n",
         true,
         {{"?transfer-coding/0", "transfer-extension"},
          {"transfer-coding/0/transfer-extension/transfer-extension/token", "gzipped"}}},
        {"Transfer-Encoding", "Transfer-Encoding:\r\n", false, {}},
    });
    // No extension coding takes a literal coding's name.
    for (const char* name : {"Trailers", "trailers"})
        EXPECT_EQ(ParseHeader("t-coding-transfer-extension-token", name).code, 62008);
    for (const char* name : {"Chunked", "x-gzip", "IDENTITY"})
        EXPECT_EQ(ParseHeader("t-enc-transfer-extension-token", name).code, 62008);
}

TEST(HttpLaterHeaderRules, UpgradeToKeepAlive)
{
    RunHeaderCases({
        {"Upgrade",
         "Upgrade: h2c, HTTP/2.0, SHTTP/1.3, IRC/6.9, RTA/x11\r\n",
         true,
         {{"product/0/product-name", "h2c"}, {"product/1/product-version", "/2.0"}}},
        {"Upgrade", "Upgrade:\r\n", false, {}},
        {"User-Agent", "User-Agent: curl/7.88.1 [\x01-ish] {}\r\n", true, {}},
        {"User-Agent", "User-Agent:\r\n", false, {}},
        {"Vary", "Vary: Accept-Encoding, Cookie\r\n", true, {{"fields/1", "Cookie"}}},
        {"Vary", "Vary: *\r\n", true, {{"fields/0", "*"}}},
        {"Vary", "Vary:\r\n", false, {}},
        {"Via",
         "Via: 1.0 fred, 1.1 p.example.com:8080 (Apache/1.1)\r\n",
         true,
         {{"value/0/received-protocol/protocol-name", "-"},
          {"value/0/received-protocol/protocol-version", "1.0"},
          {"value/0/received-by/hostport/host", "fred"},
          {"value/0/received-by/hostport/port", "-"},
          {"value/0/comment", "-"},
          {"value/1/received-by/hostport/port", "#8080"},
          {"value/1/comment", " (Apache/1.1)"}}},
        {"Via",
         "Via: HTTP/1.1 nghttpx\r\n",
         true,
         {{"value/0/received-protocol/protocol-name", "HTTP/"}, {"value/0/received-protocol/protocol-version", "1.1"}}},
        {"Warning", "Warning: 110 anderson/1.3.37 \"Response is stale\"\r\n", false, {}},
        {"Warning",
         "Warning: 112 cache.example:80 \"Disconnected\" \"Sun, 06 Nov 1994 08:49:37 GMT\"\r\n",
         true,
         {{"warning-value/0/warn-code", "112"},
          {"warning-value/0/warn-agent/port", "#80"},
          {"warning-value/0/warn-text", "\"Disconnected\""},
          {"warning-value/0/warn-data", " \"Sun, 06 Nov 1994 08:49:37 GMT\""}}},
        {"Warning", "Warning: 199 cache.example \"x\"\r\n", true, {{"warning-value/0/warn-data", "-"}}},
        {"WWW-Authenticate",
         "WWW-Authenticate: Digest realm=\"lab\", nonce=\"n1\", qop=auth\r\n",
         true,
         {{"challenge/0/auth-param/2/value/token", "auth"}}},
        {"Keep-Alive", "Keep-Alive:\r\n", true, {{"keepalive-param", ""}}},
        {"Keep-Alive",
         "Keep-Alive: timeout=5, max=1000, x\r\n",
         true,
         {{"keepalive-param/0/param-name", "timeout"},
          {"keepalive-param/1/value", "=1000"},
          {"keepalive-param/2/value", "-"}}},
    });
}

TEST(HttpLaterHeaderRules, OriginsAndCookiesAsInRfc6265)
{
    RunHeaderCases({
        {"Origin", "Origin: http://www.example.org:8080\r\n", true, {{"?uri", "absoluteURI"}}},
        {"Origin", "Origin: null\r\n", true, {{"?uri", "null"}}},
        {"Origin", "Origin: *\r\n", false, {}},
        {"Access-Control-Allow-Origin", "Access-Control-Allow-Origin: *\r\n", true, {{"?uri", "*"}}},
        {"Access-Control-Allow-Origin", "Access-Control-Allow-Origin: NULL\r\n", true, {{"?uri", "null"}}},
        {"Access-Control-Allow-Credentials", "Access-Control-Allow-Credentials: true\r\n", true, {}},
        {"Access-Control-Allow-Credentials", "Access-Control-Allow-Credentials: false\r\n", false, {}},
        // RFC 6265 section 3.1.
        {"Set-Cookie",
         "Set-Cookie: SID=31d4d96e407aad42\r\n",
         true,
         {{"cookie-pairs/0/name", "SID"}, {"cookie-pairs/0/value", "31d4d96e407aad42"}}},
        {"Set-Cookie",
         "Set-Cookie: SID=31d4d96e407aad42; Path=/; Domain=example.com\r\n",
         true,
         {{"?cookie-pairs/0/av/0", "path"}, {"cookie-pairs/0/av/1/domain", "Domain=example.com"}}},
        {"Set-Cookie",
         "Set-Cookie: SID=31d4d96e407aad42; Path=/; Secure; HttpOnly\r\n",
         true,
         {{"?cookie-pairs/0/av/1", "Secure"}, {"?cookie-pairs/0/av/2", "HttpOnly"}}},
        {"Set-Cookie", "Set-Cookie: lang=en-US; Path=/; Domain=example.com\r\n", true, {}},
        {"Set-Cookie",
         "Set-Cookie: lang=en-US; Expires=Wed, 09 Jun 2021 10:18:14 GMT\r\n",
         true,
         {{"?cookie-pairs/0/av/0", "expires"}}},
        {"Set-Cookie",
         "Set-Cookie: lang=; expires=Sun, 06 Nov 1994 08:49:37 GMT; path=/; secure; httponly\r\n",
         true,
         {{"cookie-pairs/0/value", ""},
          {"?cookie-pairs/0/av/0", "expires"},
          {"?cookie-pairs/0/av/2", "Secure"},
          {"?cookie-pairs/0/av/3", "HttpOnly"}}},
        {"Set-Cookie",
         "Set-Cookie: a=b; Max-Age=3600; SameSite=Lax\r\n",
         true,
         {{"?cookie-pairs/0/av/0", "max-age"}, {"?cookie-pairs/0/av/1", "extension"}}},
        {"Cookie",
         "Cookie: SID=31d4d96e407aad42; lang=en-US\r\n",
         true,
         {{"cookie-pairs/1/name", "lang"}, {"cookie-pairs/1/value", "en-US"}}},
        {"Cookie", "Cookie: a=\"q v\"\r\n", true, {{"cookie-pairs/0/value", "\"q v\""}}},
        {"Cookie", "Cookie: a=1;b=2\r\n", false, {}},
        {"Cookie", "Cookie: a=x\\y\r\n", false, {}},
    });
    // The quoted form is tried first; both keep the matched text.
    auto quoted = ParseHeader("cookie-value", "\"abc\"");
    EXPECT_EQ(quoted.pos, 5);
    EXPECT_EQ(Write(quoted.val.get()), "\"abc\"");
    // A comma or a blank is tolerated inside a bare value, a semicolon ends it; where the
    // constraints are in force (strict decoding) the tolerated characters fail.
    EXPECT_EQ(ParseHeader("cookie-value", "a, b;c").pos, 4);
    auto strict = ParseHeader("cookie-value", "a, b", ZU_TXT_STRICT);
    EXPECT_FALSE(strict.ok && strict.pos == 4);
    auto plain = ParseHeader("cookie-value", "ab", ZU_TXT_STRICT);
    EXPECT_TRUE(plain.ok && plain.pos == 2);
}

TEST(HttpLaterHeaderRules, TheOctetBodyOnlyInTheLegacyStyle)
{
    EXPECT_EQ(HeaderTable().FindRule("Message-Body octets"), nullptr);
    auto legacy = BuildHeaderTable(0);
    ASSERT_NE(legacy->FindRule("Message-Body octets"), nullptr);
    EXPECT_EQ(std::string(legacy->GetRule(legacy->GetRuleCount() - 1).ident.GetId().GetString()),
              "Message-Body octets");
    EXPECT_NE(dynamic_cast<CBinaryOctetsInTextProtocol*>(legacy->FindRule("Message-Body octets")), nullptr);
}

// Names and literals match in any letter case. The received form writes everything back as
// received; without it, elements (the header name, "Max-Age=") are written in the rules' own
// case, while a literal alternative is a value and keeps the text it matched.
TEST(HttpLaterHeaderRules, LetterCaseOfNamesAndLiteralsWrittenBack)
{
    const std::string line = "set-cookie: a=b; max-age=1; secure; HTTPONLY\r\n";
    auto r = ParseHeader("Set-Cookie", line, ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(r.ok && r.pos == static_cast<int32_t>(line.size()));
    EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), line);
    EXPECT_EQ(Write(r.val.get()), "Set-Cookie: a=b; Max-Age=1; secure; HTTPONLY\r\n");
}

// The rules the header-rule builder registers, in order, after the MIME rules.
TEST(HttpLaterHeaderRules, TheBuilderRegistersItsRulesInOrder)
{
    const char* const expected[] = {"media-range",
                                    "accept-extensions",
                                    "accept-params",
                                    "Accept",
                                    "Accept-Charset",
                                    "Accept-Encoding",
                                    "language-range",
                                    "Accept-Language",
                                    "acceptable-ranges",
                                    "Accept-Ranges",
                                    "Age",
                                    "Method",
                                    "Allow",
                                    "auth-scheme-name",
                                    "auth-param",
                                    "auth-credentials",
                                    "old-credentials",
                                    "basic-credentials",
                                    "Authorization",
                                    "cache-extension-name",
                                    "cache-extension",
                                    "cache-directive",
                                    "Cache-Control",
                                    "Connection",
                                    "Proxy-Connection",
                                    "content-coding",
                                    "Content-Encoding",
                                    "Content-Language",
                                    "Content-Location",
                                    "md5-digest",
                                    "Content-MD5",
                                    "byte-range-resp-spec",
                                    "content-range-spec",
                                    "Content-Range",
                                    "*Content-Type-obsolete",
                                    "Date",
                                    "ETag",
                                    "expectation-extension-name",
                                    "expect-params",
                                    "expectation-extension",
                                    "expectation",
                                    "Expect",
                                    "Expires",
                                    "From",
                                    "Host",
                                    "If-Match",
                                    "gen-value",
                                    "generic-param",
                                    "generic-param-elem",
                                    "generic-param-array",
                                    "If-Modified-Since",
                                    "If-None-Match",
                                    "If-Range",
                                    "If-Unmodified-Since",
                                    "Last-Modified",
                                    "Location",
                                    "Max-Forwards",
                                    "extension-pragma-name",
                                    "extension-pragma",
                                    "pragma-directive",
                                    "Pragma",
                                    "challenge",
                                    "Proxy-Authenticate",
                                    "Proxy-Authorization",
                                    "byte-range-spec",
                                    "suffix-byte-range-spec",
                                    "byte-range-set",
                                    "byte-ranges-specifier",
                                    "Range",
                                    "Referer",
                                    "Retry-After",
                                    "Server",
                                    "t-coding-transfer-extension-token",
                                    "t-coding-transfer-extension",
                                    "t-coding-transfer-extension-with-params",
                                    "t-coding",
                                    "TE",
                                    "Trailer",
                                    "t-enc-transfer-extension-token",
                                    "t-enc-transfer-extension",
                                    "t-enc-transfer-extension-with-params",
                                    "t-enc-transfer-coding",
                                    "Transfer-Encoding",
                                    "Upgrade",
                                    "User-Agent",
                                    "Vary",
                                    "received-protocol",
                                    "received-by",
                                    "Via",
                                    "warning-value",
                                    "Warning",
                                    "WWW-Authenticate",
                                    "keepalive-param-value",
                                    "Keep-Alive",
                                    "Origin",
                                    "Access-Control-Allow-Origin",
                                    "Access-Control-Allow-Credentials",
                                    "cookie-octets",
                                    "cookie-value",
                                    "Cookie",
                                    "no-ctl-and-semi",
                                    "cookie-av",
                                    "cookie-pair-with-avs",
                                    "Set-Cookie",
                                    "*Message-Body octets"};
    for (int32_t style : {1, 0}) {
        SCOPED_TRACE(style);
        std::unique_ptr<CZuTextRuleTable> built = style ? nullptr : BuildHeaderTable(0);
        CZuTextRuleTable& t = style ? HeaderTable() : *built;
        int32_t at = -1;
        for (int32_t i = 0; i < t.GetRuleCount() && at < 0; ++i)
            if (std::string(t.GetRule(i).ident.GetId().GetString()) == "media-range") at = i;
        ASSERT_GE(at, 0);
        std::vector<std::string> want, got;
        for (const char* n : expected)
            if (n[0] != '*' || !style) want.push_back(n[0] == '*' ? n + 1 : n);
        for (int32_t i = at; i < t.GetRuleCount(); ++i)
            got.push_back(t.GetRule(i).ident.GetId().GetString());
        EXPECT_EQ(got, want);
        // Every rule carries the document reference.
        for (int32_t i = at; i < t.GetRuleCount(); ++i)
            EXPECT_EQ(std::string(t.GetRule(i).ident.GetDocName().GetString()),
                      "RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1");
    }
}

} // namespace
