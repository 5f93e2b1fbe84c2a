// The header rules: what each rule reads of a header line and which members and alternatives
// its value gets, the order of the rules, and the rules' cases of empty, repeated and malformed
// lines.
#include "GrammarTestUtil.h"

#include "HeaderCases.h"

#include <vector>

using namespace grammartest;

namespace {

TEST(HttpHeaderRules, NamesInAnyCaseTrailingBlanksAndEmptyLists)
{
    RunHeaderCases({
        {"Connection", "Connection: close\r\n", true, {{"connection-token/0", "close"}}},
        {"Connection", "connection: close\r\n", true, {{"connection-token/0", "close"}}},
        {"Connection", "CONNECTION:close \t\r\n", true, {{"connection-token/0", "close"}}},
        {"Connection", "Connection: keep-alive, Upgrade\r\n", true, {{"connection-token/1", "Upgrade"}}},
        {"Connection", "Connection:\r\n", false, {}},
        {"Connection", "Connection close\r\n", false, {}},
        {"Connection", "Connection: close", false, {}},
        {"Proxy-Connection", "Proxy-Connection: keep-alive\r\n", true, {}},
        {"Proxy-Connection", "Proxy-Connection: \r\n", false, {}},
        {"Allow", "Allow:\r\n", true, {{"Method", ""}}},
        {"Allow", "Allow: GET, HEAD, BREW\r\n", true, {{"Method/2", "BREW"}}},
        {"Age", "Age: 0\r\n", true, {{"delta-seconds", "0"}}},
        {"Age", "Age: 12345678901234\r\n", true, {{"delta-seconds", "12345678901234"}}},
        {"Age", "Age: x\r\n", false, {}},
    });
}

TEST(HttpHeaderRules, AnEmptyOneOrMoreListIsTheArraysSizeError)
{
    for (const char* rule : {"Connection", "Cache-Control", "Accept-Charset", "Expect"}) {
        const std::string line = std::string(rule) + ":\r\n";
        auto r = ParseHeader(rule, line);
        EXPECT_FALSE(r.ok && r.pos == static_cast<int32_t>(line.size())) << rule;
        EXPECT_NE(r.error.find("Wrong array size"), std::string::npos) << rule << ": " << r.error;
    }
}

TEST(HttpHeaderRules, ContentNegotiation)
{
    RunHeaderCases({
        {"Accept", "Accept:\r\n", true, {{"values", ""}}},
        {"Accept",
         "Accept: text/html;level=1;q=0.9;ext=\"a b\", */*;q=0.1\r\n",
         true,
         {{"values/0/media-range/type", "text"},
          {"values/0/media-range/subtype", "html"},
          {"values/0/media-range/parameter/0/attribute", "level"},
          {"values/0/accept-params/qvalue", "0.9"},
          {"values/0/accept-params/accept-extension/0/name", "ext"},
          {"values/0/accept-params/accept-extension/0/value/quoted-string", "\"a b\""},
          {"values/1/media-range/type", "*"},
          {"values/1/accept-params/qvalue", "0.1"}}},
        // No q parameter: no accept-params; the q in capitals ends the parameters as well.
        {"Accept", "Accept: text/plain;charset=utf-8\r\n", true, {{"values/0/accept-params", "-"}}},
        {"Accept", "Accept: text/plain;Q=0.5\r\n", true, {{"values/0/accept-params/qvalue", "0.5"}}},
        {"Accept", "Accept: text/plain;q=1.5\r\n", false, {}},
        {"Accept", "Accept: text\r\n", false, {}},
        {"Accept-Charset",
         "Accept-Charset: iso-8859-5, unicode-1-1;q=0.8, *\r\n",
         true,
         {{"values/1/qvalue", ";q=0.8"}, {"values/2/token", "*"}, {"values/2/qvalue", "-"}}},
        {"Accept-Charset", "Accept-Charset:\r\n", false, {}},
        {"Accept-Encoding",
         "Accept-Encoding: gzip ; q = 0.5, *;q=0\r\n",
         true,
         {{"values/0/token", "gzip"}, {"values/1/token", "*"}}},
        {"Accept-Encoding", "Accept-Encoding: \r\n", false, {}},
        {"Accept-Language",
         "Accept-Language: da, en-gb;q=0.8, *;q=0.7\r\n",
         true,
         {{"?values/0/language-range", "language-tag"},
          {"values/1/language-range", "en-gb"},
          {"?values/2/language-range", "asterisk"}}},
        {"Accept-Language", "Accept-Language:\r\n", false, {}},
        {"Accept-Ranges", "Accept-Ranges: bytes\r\n", true, {{"acceptable-range/0", "bytes"}}},
        {"Accept-Ranges", "Accept-Ranges: pages\r\n", true, {{"acceptable-range/0", "pages"}}},
        {"Accept-Ranges", "Accept-Ranges:\r\n", false, {}},
    });
}

TEST(HttpHeaderRules, AuthorizationSchemes)
{
    RunHeaderCases({
        // RFC 7617: "Aladdin:open sesame".
        {"Authorization",
         "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n",
         true,
         {{"?credentials", "basic-credentials"},
          {"credentials/basic-credentials/basic-cookie", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}}},
        {"Authorization",
         "Authorization: basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n",
         true,
         {{"?credentials", "basic-credentials"}}},
        // Base64 with "+" and "/" decodes; padding only at the end.
        {"Authorization",
         "Authorization: Basic dT4+Oj8/Pz8=\r\n",
         true,
         {{"credentials/basic-credentials/basic-cookie", "dT4+Oj8/Pz8="}}},
        {"Authorization", "Authorization: Basic  QWxh\r\n", false, {}},
        {"Authorization", "Authorization: Basic QW=xh\r\n", false, {}},
        {"Authorization", "Authorization: Basic\r\n", false, {}},
        {"Authorization",
         "Authorization: Digest username=\"u\", realm=r, nc=00000001\r\n",
         true,
         {{"?credentials", "auth-credentials"},
          {"credentials/auth-credentials/auth-scheme", "Digest"},
          {"credentials/auth-credentials/auth-param/0/value/quoted-string", "\"u\""},
          {"credentials/auth-credentials/auth-param/2/name", "nc"}}},
        {"Authorization", "Authorization: Bearer \r\n", true, {{"credentials/auth-credentials/auth-param", ""}}},
        {"Authorization", "Authorization: Bearer\r\n", false, {}},
    });
}

TEST(HttpHeaderRules, CacheDirectives)
{
    RunHeaderCases({
        {"Cache-Control",
         "Cache-Control: no-cache, max-age=0\r\n",
         true,
         {{"?cache-directive/0", "no-cache"},
          {"cache-directive/0/no-cache/fields", "-"},
          {"cache-directive/1/max-age/delta-seconds", "0"}}},
        {"Cache-Control", "Cache-Control: max-age\r\n", false, {}},
        {"Cache-Control", "Cache-Control: max-stale\r\n", true, {{"cache-directive/0/max-stale/delta-seconds", "-"}}},
        {"Cache-Control",
         "Cache-Control: max-stale = 60\r\n",
         true,
         {{"cache-directive/0/max-stale/delta-seconds", "#60"}}},
        {"Cache-Control",
         "Cache-Control: no-cache=\"Set-Cookie, Via\"\r\n",
         true,
         {{"?cache-directive/0/no-cache/fields", "fields"}, {"cache-directive/0/no-cache/fields/fields/1", "Via"}}},
        {"Cache-Control",
         "Cache-Control: no-cache=Set-Cookie\r\n",
         true,
         {{"?cache-directive/0/no-cache/fields", "single-unquoted-field (non-standard extension)"}}},
        {"Cache-Control", "Cache-Control: private=\"a\"\r\n", true, {{"cache-directive/0/private/fields/0", "a"}}},
        {"Cache-Control", "Cache-Control: private=a\r\n", false, {}},
        {"Cache-Control",
         "Cache-Control: public, must-revalidate, s-maxage=10, min-fresh=5\r\n",
         true,
         {{"?cache-directive/0", "public"},
          {"?cache-directive/1", "must-revalidate"},
          {"cache-directive/3/min-fresh/delta-seconds", "5"}}},
        {"Cache-Control",
         "Cache-Control: publicity, ext=\"v\"\r\n",
         true,
         {{"?cache-directive/0", "cache-extension"},
          {"cache-directive/0/cache-extension/name", "publicity"},
          {"cache-directive/1/cache-extension/value/quoted-string", "\"v\""}}},
        {"Cache-Control", "Cache-Control: no-cachex\r\n", false, {}},
        {"Cache-Control", "Cache-Control: privately\r\n", false, {}},
        {"Cache-Control", "Cache-Control:\r\n", false, {}},
    });
}

TEST(HttpHeaderRules, EntityAndRequestHeaders)
{
    RunHeaderCases({
        {"Content-Encoding", "Content-Encoding: gzip, br\r\n", true, {{"content-coding/1", "br"}}},
        {"Content-Language", "Content-Language: mi, en-US\r\n", true, {{"language-tag/1", "en-US"}}},
        {"Content-Location", "Content-Location: http://a.example/x\r\n", true, {{"?uri", "absoluteURI"}}},
        {"Content-Location", "Content-Location: /x/y?z\r\n", true, {{"?uri", "relativeURI"}}},
        {"Content-MD5",
         "Content-MD5: Q2hlY2sgSW50ZWdyaXR5IQ==\r\n",
         true,
         {{"md5-digest", "Q2hlY2sgSW50ZWdyaXR5IQ=="}}},
        {"Content-MD5", "Content-MD5:\r\n", true, {{"md5-digest", ""}}},
        {"Content-MD5", "Content-MD5: ab*cd\r\n", false, {}},
        {"Content-Range",
         "Content-Range: bytes 21010-47021/47022\r\n",
         true,
         {{"?content-range-spec/byte-range-resp-spec", "range"},
          {"content-range-spec/byte-range-resp-spec/range/last-byte-pos", "47021"},
          {"?content-range-spec/length", "instance-length"}}},
        {"Content-Range",
         "Content-Range: BYTES */47022\r\n",
         true,
         {{"?content-range-spec/byte-range-resp-spec", "asterisk"}}},
        {"Content-Range", "Content-Range: bytes 0-9/*\r\n", true, {{"?content-range-spec/length", "asterisk"}}},
        {"Content-Range", "Content-Range: bytes  0-9/10\r\n", false, {}},
        {"Date", "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n", true, {}},
        {"Expires", "Expires: 0\r\n", true, {}},
        {"ETag", "ETag: W/\"xyzzy\"\r\n", true, {{"entity-tag/weak", "W/"}}},
        {"Expect", "Expect: 100-continue\r\n", true, {{"?expectation/0", "100-continue"}}},
        {"Expect", "Expect: 100-continues\r\n", true, {{"?expectation/0", "expectation-extension"}}},
        {"Expect",
         "Expect: x=\"y\";a;b=c\r\n",
         true,
         {{"expectation/0/expectation-extension/opt-part/value/quoted-string", "\"y\""},
          {"expectation/0/expectation-extension/opt-part/expect-params/1/value/token", "c"}}},
        {"Expect", "Expect:\r\n", false, {}},
        {"From", "From: webmaster@example.org\r\n", true, {}},
        {"Host", "Host: www.example.org:8080\r\n", true, {{"host", "www.example.org"}, {"port", "#8080"}}},
        {"Host", "Host: [::1]\r\n", true, {{"port", "-"}}},
        {"Host", "Host: 127.0.0.1:\r\n", false, {}},
    });
}

TEST(HttpHeaderRules, NamedValuesNameButDoNotRestrict)
{
    EXPECT_EQ(WriteNewHeader("Method"), "GET");
    EXPECT_EQ(WriteNewHeader("content-coding"), "identity");
    EXPECT_EQ(WriteNewHeader("acceptable-ranges"), "none");
    for (const char* rule : {"Method", "content-coding", "acceptable-ranges"})
        EXPECT_TRUE(ParseHeader(rule, "anything").ok) << rule;
    // The known values are named values of the copies; "token" itself has none.
    EXPECT_EQ(HeaderRule("Method")->AsDTD()->GetNamedValCount(), 9);
    EXPECT_EQ(HeaderRule("token")->AsDTD()->GetNamedValCount(), 0);
    // Restricted copies take no directive or scheme name in any case; "token" takes them all.
    for (const auto& [rule, name] :
         std::vector<std::pair<const char*, const char*>>{{"auth-scheme-name", "BASIC"},
                                                          {"cache-extension-name", "No-Store"},
                                                          {"expectation-extension-name", "100-Continue"}}) {
        auto r = ParseHeader(rule, name);
        EXPECT_FALSE(r.ok) << rule;
        EXPECT_EQ(r.code, 62008) << rule;
        EXPECT_TRUE(ParseHeader("token", name).ok);
    }
}

} // namespace
