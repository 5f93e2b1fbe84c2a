// The text-prefix discriminator of the HTTP and SSDP PCOs: the first registered type whose prefix
// test begins the text, on the 76 HTTP message types (lines as curl -v and nghttp -v print them,
// and lines of a live curl exchange), the prefix rules one by one, and letter case folded in
// ASCII under a Turkish locale.
#include "tests/http/HTTPPrefixFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/text/MessageGrammar.h"
#include "tests/text/TextTestUtil.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>

namespace {

using httptest::CHTTPPrefixTypes;

class HTTPTextPrefixFiles : public TempFolderTest
{
};

CZuBitString Bits(const std::string& text)
{
    CZuBitString bits;
    for (unsigned char c : text)
        bits.AppendBits(c, 8, 0);
    return bits;
}

TEST(HTTPTextPrefix, FixtureHoldsTheSeventySixTypes)
{
    CHTTPPrefixTypes t;
    EXPECT_EQ(t.types.size(), 76u);
    EXPECT_EQ(t.discr.GetPrefixCount(), 76);
}

// Start lines as curl -v ("> " request, "< " status) and nghttp -v (its HTTP/1.1 upgrade request
// and the server's 101) print them, with the type each selects.
TEST(HTTPTextPrefix, RequestAndStatusLinesOfRealClients)
{
    CHTTPPrefixTypes t;
    const struct
    {
        const char* line;
        const char* type;
    } cases[] = {
        {"GET / HTTP/1.1\r\n", "GET"},
        {"get / HTTP/1.1\r\n", "GET"},  // curl -X get
        {"GETX / HTTP/1.1\r\n", "GET"}, // only the prefix is compared
        {"HEAD /index.html HTTP/1.1\r\n", "HEAD"},
        {"POST /form HTTP/1.1\r\n", "POST"},
        {"PUT /f HTTP/1.1\r\n", "PUT"},
        {"DELETE /f HTTP/1.1\r\n", "DELETE"},
        {"OPTIONS * HTTP/1.1\r\n", "OPTIONS"},
        {"PATCH /p HTTP/1.1\r\n", "PATCH"},
        {"PROPFIND /d HTTP/1.1\r\n", "PROPFIND"},
        {"PROPPATCH /d HTTP/1.1\r\n", "PROPPATCH"}, // "PROPFIND" does not begin it
        {"MKCOL /d HTTP/1.1\r\n", "MKCOL"},
        {"UNLOCK /d HTTP/1.1\r\n", "UNLOCK"},
        {"CONNECT example.org:443 HTTP/1.1\r\n", "CONNECT"},
        {"FOO / HTTP/1.1\r\n", "extension-request"}, // curl -X FOO
        {"M-SEARCH * HTTP/1.1\r\n", "extension-request"},
        {"HTTP/1.1 200 OK\r\n", "200 OK"},
        {"HTTP/1.0 200 OK\r\n", "200 OK"},
        {"http/1.1 200 ok\r\n", "200 OK"},
        {"HTTP/1.1 200 Fine\r\n", "200 OK"},                                 // whatever the reason phrase
        {"HTTP/1.1 101 Switching Protocols\r\n", "101 Switching Protocols"}, // nghttp -v upgrade
        {"HTTP/1.1 404 Not Found\r\n", "404 Not Found"},
        {"HTTP/1.1 4041 Odd\r\n", "404 Not Found"}, // "404" begins "4041"
        {"HTTP/1.0 501 Unsupported method ('FOO')\r\n", "501 Not Implemented"},
        {"HTTP/1.1 299 Whatever\r\n", "extension-response"},
        {"HTTP/2 200\r\n", "200 OK"},
        {"HTTPX\r\n", "extension-response"}, // "HTTP" alone needs no separator after it
        {"x", "extension-request"},
        {"", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Pick(c.line), c.type) << c.line;
}

// A live exchange: curl's own request lines and the status lines of a loopback server.
TEST_F(HTTPTextPrefixFiles, LiveCurlRequestAndStatusLines)
{
    if (!std::filesystem::exists("/usr/bin/curl")) GTEST_SKIP() << "curl is not installed";
    const std::string server = m_dir + "/server.py";
    {
        FILE* f = std::fopen(server.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("import socket,sys\n"
                   "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(8); s.settimeout(10)\n"
                   "print(s.getsockname()[1], flush=True)\n"
                   "codes={'/a':b'200 OK','/b':b'404 Not Found','/c':b'299 Odd','/d':b'404 Not Found'}\n"
                   "for i in range(4):\n"
                   "  c,_=s.accept(); d=b''\n"
                   "  while b'\\r\\n\\r\\n' not in d: d+=c.recv(4096)\n"
                   "  p=d.split(b' ')[1].decode()\n"
                   "  c.sendall(b'HTTP/1.1 '+codes[p]+b'\\r\\nContent-Length: 0\\r\\n\\r\\n'); c.close()\n",
                   f);
        std::fclose(f);
    }
    FILE* srv = popen(("timeout 20 /usr/bin/python3 " + server).c_str(), "r");
    ASSERT_NE(srv, nullptr);
    char portText[32] = {0};
    ASSERT_NE(std::fgets(portText, sizeof portText, srv), nullptr);
    const std::string base = std::string("http://127.0.0.1:") + std::to_string(std::atoi(portText));
    CHTTPPrefixTypes t;
    const struct
    {
        const char* args;
        const char* request;
        const char* status;
    } cases[] = {{"/a", "GET", "200 OK"},
                 {"-X get /b", "GET", "404 Not Found"},
                 {"-X FOO /c", "extension-request", "extension-response"},
                 {"-X GETX /d", "GET", "404 Not Found"}};
    for (const auto& c : cases) {
        std::string args = c.args;
        const size_t slash = args.rfind('/');
        const std::string cmd =
            "curl -s -v -m 5 " + args.substr(0, slash) + " " + base + args.substr(slash) + " -o /dev/null 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string request, status;
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::string l(line);
            if (request.empty() && l.rfind("> ", 0) == 0) request = l.substr(2);
            if (status.empty() && l.rfind("< ", 0) == 0) status = l.substr(2);
        }
        pclose(p);
        ASSERT_FALSE(request.empty()) << cmd;
        ASSERT_FALSE(status.empty()) << cmd;
        EXPECT_EQ(t.Pick(request), c.request) << request;
        EXPECT_EQ(t.Pick(status), c.status) << status;
    }
    pclose(srv);
}

TEST(HTTPTextPrefix, MatchRules)
{
    CZuTextPrefixDiscr get(TRUE, 0);
    get.AddPrefix("get");
    get.AddPrefix("POST"); // ignored: no separator
    get.AddPrefix("");     // ignored
    ASSERT_EQ(get.GetPieces().size(), 1u);
    EXPECT_STREQ(get.GetPieces()[0], "GET"); // stored upper-cased
    CZuTextPrefixDiscr status(TRUE, ' ');
    status.AddPrefix("HTTP");
    status.AddPrefix("200");
    status.AddPrefix(nullptr);
    EXPECT_EQ(status.GetPieces().size(), 2u);
    CZuTextPrefixDiscr exact(FALSE, ' ');
    exact.AddPrefix("HTTP");
    exact.AddPrefix("200");
    CZuTextPrefixDiscr none(TRUE, 0);
    const struct
    {
        const CZuTextPrefixDiscr* test;
        const char* data;
        bool match;
    } cases[] = {{&get, "", false},
                 {&none, "", false},
                 {&none, "x", true},
                 {&get, "GE", false},
                 {&get, "GET", true},
                 {&get, "gEt /", true},
                 {&status, "HTTP/1.1 200 OK", true},
                 {&status, "HTTP/1.1 2000", true},
                 {&status, "HTTP/1.1", false},
                 {&status, "HTTP/1.1 ", false},
                 {&status, "http/1.1 200 ok", true},
                 {&exact, "http/1.1 200 ok", false},
                 {&exact, "HTTP/1.1 200 OK", true},
                 {&status, "HTTP/1.1 20", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.test->Match(Bits(c.data)) != FALSE, c.match) << c.data;
    // A copy has the same pieces, separator and case rule.
    CZuTextPrefixDiscr copy = status;
    EXPECT_TRUE(copy.Match(Bits("http/1.0 200 x")));
    copy = get;
    EXPECT_EQ(copy.GetSeparator(), 0);
    EXPECT_EQ(copy.GetPieces().size(), 1u);
}

TEST(HTTPTextPrefix, BindGetAndClone)
{
    CZuTypeDiscrByTextPrefix empty;
    EXPECT_EQ(empty.Get(Bits("GET /"), nullptr), -1);
    CString reasons;
    EXPECT_EQ(empty.Get(Bits("GET /"), &reasons), -1);
    EXPECT_STREQ(reasons, "text prefix");

    CPrefixedTextPDU get(0), getx(0);
    CZuTextPrefixDiscr p(TRUE, 0);
    p.AddPrefix("GET");
    get.SetTextPrefixDiscr(p);
    CZuTextPrefixDiscr px(TRUE, 0);
    px.AddPrefix("GETX");
    getx.SetTextPrefixDiscr(px);
    EXPECT_EQ(static_cast<const CZuTextPrefixWrapped&>(get).GetPrefixDiscr(), get.GetTextPrefixDiscr());
    CZuTextTypeStruct plain;

    CZuTypeDiscrByTextPrefix discr;
    int64_t slot = -7;
    discr.AddAlternative(getx.AsDTD(), 3, &slot); // beyond the size: entries 0 to 2 stay empty
    EXPECT_EQ(slot, 3);
    discr.AddAlternative(get.AsDTD(), 5, &slot);
    EXPECT_EQ(slot, 5);
    slot = -7;
    discr.AddAlternative(plain.AsDTD(), 6, &slot); // no prefix test: nothing bound
    EXPECT_EQ(slot, -7);
    EXPECT_EQ(discr.GetPrefixCount(), 6);
    for (int32_t i : {0, 1, 2, 4})
        EXPECT_EQ(discr.GetPrefix(i), nullptr);
    // Both match "GETX": the lower index wins.
    EXPECT_EQ(discr.Get(Bits("GETX /"), nullptr), 3);
    EXPECT_EQ(discr.Get(Bits("GET /"), nullptr), 5);
    EXPECT_EQ(discr.Get(Bits("PUT /"), nullptr), -1);
    auto clone = discr.Clone();
    auto* c = dynamic_cast<CZuTypeDiscrByTextPrefix*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPrefix(3), discr.GetPrefix(3)); // the same tests, not copies
    EXPECT_EQ(c->Get(Bits("get /"), nullptr), 5);
}

// Under a Turkish locale the C library upper-cases 'i' to a dotted capital (0xDD in ISO-8859-9);
// the prefixes fold letter case in ASCII whatever the locale.
TEST_F(HTTPTextPrefixFiles, TurkishLocaleKeepsASCIIFolding)
{
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the locale path it read for the rest of the process.
    __lsan_disable();
#endif
    locale_t tr = newlocale(LC_ALL_MASK, "tr_TR.ISO-8859-9", nullptr);
    if (!tr && std::filesystem::exists("/usr/share/i18n/locales/tr_TR")) {
        // Build the locale into a private folder.
        const std::string cmd = "localedef -i tr_TR -f ISO-8859-9 " + m_dir + "/tr_TR.ISO-8859-9 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            setenv("LOCPATH", m_dir.c_str(), 1);
            tr = newlocale(LC_ALL_MASK, "tr_TR.ISO-8859-9", nullptr);
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (!tr) GTEST_SKIP() << "no Turkish locale can be made here";
    const locale_t old = uselocale(tr);
    EXPECT_EQ(toupper('i'), 0xDD); // the locale is in force
    CZuTextPrefixDiscr options(TRUE, 0);
    options.AddPrefix("options");
    EXPECT_STREQ(options.GetPieces()[0], "OPTIONS");
    EXPECT_TRUE(options.Match(Bits("options * HTTP/1.1")));
    EXPECT_TRUE(options.Match(Bits("OptIons * HTTP/1.1")));
    EXPECT_FALSE(options.Match(Bits("opt\xDD"
                                    "ons *")));
    CHTTPPrefixTypes t;
    EXPECT_EQ(t.Pick("unlock /x HTTP/1.1"), "UNLOCK");
    EXPECT_EQ(t.Pick("mkcol /x HTTP/1.1"), "MKCOL");
    // Rule names and header names of a grammar whose letter case does not count.
    txttest::CMessageGrammar g;
    EXPECT_NE(g.rules.FindRule("mime-version"), nullptr);
    EXPECT_NE(g.rules.FindRule("MIME-VERSION"), nullptr);
    auto v = txttest::NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(txttest::Decode(g.message, v.get(), "GET / HTTP/1.1\r\nvia: a\r\nVIA: b\r\n\r\n", errors), 0);
    const auto* sv = dynamic_cast<const CZuDVStructured*>(v.get());
    EXPECT_NE(sv->GetSubValByName("Via"), nullptr);
    EXPECT_EQ(CTextPDU::GetExtList(v.get()), nullptr);
    uselocale(old);
    freelocale(tr);
    unsetenv("LOCPATH");
}

} // namespace
