// The URI rules: the edge cases of each rule, and URIs split into the same parts as python3's
// urllib.parse.urlsplit: the examples of RFC 3986 sections 1.1.2 and 5.4 (those without a
// fragment, which HTTP/1.1 URIs do not carry) and the request targets that curl sends (taken
// from its -v request lines against python3's http.server); malformed URIs fail with the engine's
// error and position.
#include "GrammarTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <sstream>
#include <vector>

using namespace grammartest;

namespace {

const char* kPython = "/usr/bin/python3";

// The value of the grammar of a token with grammar, decoded from the text.
CResult ParseGrammar(const char* rule, const std::string& text)
{
    return Parse(GrammarOf(rule), text);
}

TEST(HttpUriRules, AbsoluteUriParts)
{
    auto r = ParseGrammar("absoluteURI", "http://www.example.com/a/b;p?x=1&y=2");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pos, 36);
    // The first letter of the scheme is its leading element.
    EXPECT_EQ(Chars(Sub(r.val.get(), "scheme")), "ttp");
    const CZuDV* hier = At(r.val.get(), "part/hier-part");
    ASSERT_NE(hier, nullptr);
    EXPECT_EQ(Chosen(Sub(hier, "path")), "net-path");
    EXPECT_EQ(Chars(At(hier, "path/net-path/authority")), "www.example.com");
    const CZuDV* abs = At(hier, "path/net-path/abs-path");
    EXPECT_EQ(Write(abs), "/a/b;p");
    // The second segment has a parameter after its semicolon.
    EXPECT_EQ(ZuAsArrayDV(At(abs, "1"))->GetSize(), 2);
    EXPECT_EQ(Chars(Sub(hier, "query")), "x=1&y=2");
    // Not beginning with a slash: the opaque part.
    r = ParseGrammar("absoluteURI", "mailto:someone@example.com");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(Sub(r.val.get(), "part")), "opaque-part");
    // The whole token reads the same text.
    EXPECT_EQ(Chars(Parse("absoluteURI", "mailto:x@y").val.get()), "mailto:x@y");
}

TEST(HttpUriRules, RelativeUriForms)
{
    auto r = ParseGrammar("relativeURI", "/a/b?q=1");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(Sub(r.val.get(), "Path")), "abs-path");
    EXPECT_EQ(Chars(Sub(r.val.get(), "query")), "q=1");
    r = ParseGrammar("relativeURI", "a/b");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 3);
    EXPECT_EQ(Chosen(Sub(r.val.get(), "Path")), "rel-path");
    EXPECT_EQ(Chars(At(r.val.get(), "Path/rel-path/rel_segment")), "a");
    r = ParseGrammar("relativeURI", "//host/x");
    EXPECT_EQ(Chosen(Sub(r.val.get(), "Path")), "net-path");
}

TEST(HttpUriRules, WhatEachRuleReads)
{
    struct CCase
    {
        const char* rule;
        const char* text;
        bool ok;
        int32_t consumed;
    };
    const CCase cases[] = {
        {"uric", "|", true, 1},
        {"uric", "[", true, 1},
        {"uric", "]", true, 1},
        {"uric", "{", true, 1},
        {"uric", "}", true, 1},
        {"uric", " ", false, 0},
        {"pchar", "?", false, 0},
        {"pchar", "/", false, 0},
        {"pchar", ":", true, 1},
        {"escaped", "%2f", true, 3},
        {"escaped", "%2F", true, 3},
        {"escaped", "%2g", false, 0},
        {"hostname", "example.com.", true, 12},
        {"hostname", "a-.b", true, 4},
        {"scheme", "h2c+x-y.z:", true, 9},
        {"scheme", "1http", false, 0},
        {"reg-name", "[::1]:80", true, 8},
        {"reg-name2", "a\"b", true, 3},
        {"reg-name2", "[", false, 0},
        {"abs-path-and-query", "/p?q", true, 4},
        {"query", "a=b/c?d", true, 7},
        {"opaque-part", "x@y", true, 3},
        {"opaque-part", "/x", false, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " on \"" + c.text + "\"");
        auto r = Parse(c.rule, c.text);
        EXPECT_EQ(!!r.ok, c.ok) << r.error;
        if (c.ok && r.ok) {
            EXPECT_EQ(r.pos, c.consumed);
        }
    }
}

TEST(HttpUriRules, HostsAndHttpUrls)
{
    auto r = ParseGrammar("_host", "192.0.2.16");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(r.val.get()), "hostname");
    r = ParseGrammar("_host", "[2001:db8::7]");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(r.val.get()), "IPv6reference");
    // The brackets are the reference's own elements.
    EXPECT_EQ(Chars(Parse("IPv6reference", "[::1]").val.get()), "::1");

    r = Parse("http_URL", "http://example.com:8080/a/b?x=y");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pos, 31);
    EXPECT_EQ(Chars(Sub(r.val.get(), "host")), "example.com");
    EXPECT_EQ(Number(Sub(r.val.get(), "port")), 8080);
    EXPECT_EQ(Write(At(r.val.get(), "path/abs-path")), "/a/b");
    EXPECT_EQ(Chars(At(r.val.get(), "path/query")), "x=y");
    EXPECT_EQ(Write(r.val.get()), "http://example.com:8080/a/b?x=y");
    r = Parse("http_URL", "http://example.com");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Sub(r.val.get(), "port"), nullptr);
    EXPECT_EQ(Sub(r.val.get(), "path"), nullptr);
    EXPECT_EQ(Write(r.val.get()), "http://example.com");
    EXPECT_EQ(WriteNew("_host"), "localhost");
    EXPECT_EQ(WriteNew("http_URL"), "http://localhost");
    // The first letter of a scheme is an element: its received form is kept.
    r = Parse(GrammarOf("absoluteURI"), "Http://x/", ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), "Http://x/");
}

TEST(HttpUriRules, MalformedUrisFailWithTheEnginesError)
{
    // The unclosed IPv6 reference: no host alternative reads it.
    auto r = Parse("http_URL", "http://[::1");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.code, 0);
    EXPECT_GE(r.errPos, 7);
    r = Parse("_host", "[::1");
    EXPECT_FALSE(r.ok);
    // A space ends the URI: the text after it is not read.
    r = Parse("absoluteURI", "http://a b/");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 8);
    r = Parse("abs-path-and-query", "/a b");
    EXPECT_EQ(r.pos, 2);
    r = Parse("absoluteURI", " http://a/");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errPos, 0);
    r = Parse("http_URL", "ftp://a/");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errPos, 0);
}

// Each URI: "<kind> <hex of the URI> <hex scheme> <hex netloc> <hex path> <hex query> <has query>
// <hex hostname> <port>", "-" for an empty part.
const char kUriScript[] = R"PY(
import http.server, os, shutil, subprocess, sys, tempfile, threading, urllib.parse

def hx(s):
    return s.encode('latin-1').hex() or '-'

def emit(kind, uri):
    p = urllib.parse.urlsplit(uri)
    print(kind, hx(uri), hx(p.scheme), hx(p.netloc), hx(p.path), hx(p.query), int('?' in uri),
          hx(p.hostname or ''), p.port if p.port is not None else -1)

for u in ('ftp://ftp.is.co.za/rfc/rfc1808.txt', 'http://www.ietf.org/rfc/rfc2396.txt',
          'ldap://[2001:db8::7]/c=GB?objectClass?one', 'mailto:John.Doe@example.com',
          'news:comp.infosystems.www.servers.unix', 'tel:+1-816-555-1212', 'telnet://192.0.2.16:80/',
          'urn:oasis:names:specification:docbook:dtd:xml:4.1.2', 'http://a/b/c/d;p?q', 'g:h'):
    emit('absolute', u)
for u in ('g', './g', 'g/', '/g', '//g', 'g?y', ';x', 'g;x', '.', './', '..', '../', '../g', '../..',
          '../../', '../../g', '/./g', 'g.', '.g', 'g..', '..g', './../g', './g/.', 'g/./h', 'g;x=1/../y'):
    emit('relative', u)
for u in ('http://[::1]:8080/a/b?x=1', 'http://example.com', 'http://example.com/', 'http://127.0.0.1:80/x;y?z',
          'http://[2001:db8::7]/c=GB?objectClass?one', 'http://a.b.c.:1/%7Euser/'):
    emit('http', u)

root = tempfile.mkdtemp()
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(204); self.end_headers()
    def log_message(self, *a):
        pass
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
threading.Thread(target=srv.serve_forever, daemon=True).start()
port = srv.server_address[1]
if shutil.which('curl'):
    for path in ('/', '/index.html', '/a%20b/c;p?x=1&y=2', '/dir/sub/?', '/~user/file.txt?q=%C3%A9&z',
                 '/p/x?a=[1]{2}|3', '/search?q=a+b&lang=en-US'):
        out = subprocess.run(['curl', '-s', '-v', '-g', '-o', '/dev/null', 'http://127.0.0.1:%d%s' % (port, path)],
                             capture_output=True, timeout=20)
        for line in out.stderr.decode('latin-1').splitlines():
            if line.startswith('> GET '):
                emit('target', line[6:].rsplit(' ', 1)[0])
srv.shutdown()
shutil.rmtree(root)
)PY";

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The path of a decoded "Path" or "path" choice as text, with its authority apart.
void SplitPath(const CZuDV* choice, std::string& netloc, std::string& path)
{
    const std::string form = Chosen(choice);
    const CZuDV* v = Sub(choice, form.c_str());
    netloc.clear();
    path.clear();
    if (form == "net-path") {
        netloc = Chars(Sub(v, "authority"));
        if (const CZuDV* abs = Sub(v, "abs-path")) path = Write(abs);
    } else if (form == "abs-path") {
        path = Write(v);
    } else if (form == "rel-path") {
        path = Chars(Sub(v, "rel_segment"));
        if (const CZuDV* abs = Sub(v, "abs-path")) path += Write(abs);
    }
}

TEST(HttpUriRules, SameSplitAsPythonUrlsplit)
{
    ZU_REQUIRE_TOOL(kPython);
    std::string output;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", kUriScript}, "", output), 0) << output;
    std::istringstream lines(output);
    std::string kind, uriHex, schemeHex, netlocHex, pathHex, queryHex, hostHex;
    int hasQuery = 0, port = 0;
    int counts[4] = {0, 0, 0, 0};
    while (lines >> kind >> uriHex >> schemeHex >> netlocHex >> pathHex >> queryHex >> hasQuery >> hostHex >> port) {
        const std::string uri = FromHex(uriHex), scheme = FromHex(schemeHex), netloc = FromHex(netlocHex),
                          path = FromHex(pathHex), query = FromHex(queryHex);
        SCOPED_TRACE(kind + ": " + uri);
        if (kind == "absolute") {
            ++counts[0];
            auto r = ParseGrammar("absoluteURI", uri);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.pos, static_cast<int32_t>(uri.size()));
            EXPECT_EQ(Lower(uri.substr(0, 1) + Chars(Sub(r.val.get(), "scheme"))), scheme);
            const CZuDV* part = Sub(r.val.get(), "part");
            if (Chosen(part) == "hier-part") {
                const CZuDV* hier = Sub(part, "hier-part");
                std::string n, p;
                SplitPath(Sub(hier, "path"), n, p);
                EXPECT_EQ(n, netloc);
                EXPECT_EQ(p, path);
                EXPECT_EQ(Sub(hier, "query") != nullptr, hasQuery != 0);
                EXPECT_EQ(Chars(Sub(hier, "query")), hasQuery ? query : "<none>");
            } else {
                ASSERT_EQ(Chosen(part), "opaque-part");
                EXPECT_TRUE(netloc.empty());
                EXPECT_EQ(uri.substr(uri.find(':') + 1), hasQuery ? path + "?" + query : path);
            }
        } else if (kind == "relative" || kind == "target") {
            ++counts[kind == "relative" ? 1 : 2];
            auto r = ParseGrammar("relativeURI", uri);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.pos, static_cast<int32_t>(uri.size()));
            std::string n, p;
            SplitPath(Sub(r.val.get(), "Path"), n, p);
            EXPECT_EQ(n, netloc);
            EXPECT_EQ(p, path);
            EXPECT_EQ(Chars(Sub(r.val.get(), "query")), hasQuery ? query : "<none>");
            if (kind == "target") {
                // A request target is also an "abs-path-and-query", written back as received.
                auto t = Parse("abs-path-and-query", uri);
                ASSERT_TRUE(t.ok);
                EXPECT_EQ(Write(t.val.get()), uri);
            }
        } else {
            ++counts[3];
            auto r = Parse("http_URL", uri);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.pos, static_cast<int32_t>(uri.size()));
            const std::string hostname = FromHex(hostHex);
            const std::string host = Chars(Sub(r.val.get(), "host"));
            EXPECT_EQ(Lower(host), hostname.find(':') != std::string::npos ? "[" + hostname + "]" : hostname);
            EXPECT_EQ(Sub(r.val.get(), "port") ? Number(Sub(r.val.get(), "port")) : -1, port);
            const CZuDV* p = Sub(r.val.get(), "path");
            EXPECT_EQ(p ? Write(Sub(p, "abs-path")) : std::string(), path);
            EXPECT_EQ(Chars(At(r.val.get(), "path/query")), hasQuery ? query : "<none>");
            EXPECT_EQ(Write(r.val.get()), uri);
        }
    }
    EXPECT_EQ(counts[0], 10);
    EXPECT_EQ(counts[1], 25);
    EXPECT_EQ(counts[3], 6);
    if (ZuTestToolAvailable("curl")) {
        EXPECT_EQ(counts[2], 7);
    }
}

} // namespace
