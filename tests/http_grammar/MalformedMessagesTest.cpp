// Worked examples of HTTP/1.1 messages and malformed ones: the example exchange and the four forms
// of a request target decode; a request without a version, a bare CR in a header line, a repeated
// single header and a doubled blank give the engine's errors with the member named, while the next
// message of the same connection still decodes; a 100 KB header line decodes whole; a body that
// the connection's end cuts short is the message's body as far as it came.
#include "MessageTestUtil.h"

#include "tests/http/HTTPSegCutter.h"

#include <string>
#include <vector>

using namespace grammartest;

namespace {

TEST(HttpMessageExamples, TheExampleExchange)
{
    CMessage req = DecodeAtHttp("GET /hello.txt HTTP/1.1\r\nUser-Agent: curl/7.16.3 libcurl/7.16.3 OpenSSL/0.9.7l "
                                "zlib/1.2.3\r\nHost: www.example.com\r\nAccept-Language: en, mi\r\n\r\n");
    ASSERT_TRUE(req.ok()) << req.messages;
    EXPECT_EQ(req.type, "GET");
    EXPECT_EQ(Write(At(req.val.get(), "Host")), "Host: www.example.com\r\n");
    EXPECT_NE(At(req.val.get(), "User-Agent"), nullptr);
    EXPECT_NE(At(req.val.get(), "Accept-Language"), nullptr);

    const std::string body = "Hello World! My payload includes a trailing CRLF.\r\n";
    const std::string text = "HTTP/1.1 200 OK\r\nDate: Mon, 27 Jul 2009 12:28:53 GMT\r\nServer: Apache\r\n"
                             "Last-Modified: Wed, 22 Jul 2009 19:15:56 GMT\r\nETag: \"34aa387-d-1568eb00\"\r\n"
                             "Accept-Ranges: bytes\r\nContent-Length: 51\r\nVary: Accept-Encoding\r\n"
                             "Content-Type: text/plain\r\n\r\n" +
                             body;
    CMessage resp = DecodeAtHttp(text, ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(resp.ok()) << resp.messages;
    EXPECT_EQ(resp.type, "200 OK");
    EXPECT_EQ(Number(At(resp.val.get(), "Content-Length/length")), 51);
    EXPECT_EQ(Write(At(resp.val.get(), "Message-Body"), ZU_TXT_KEEP_FORM), body);
    EXPECT_EQ(EncodeMessage(resp.val.get(), ZU_TXT_KEEP_FORM), text);
}

TEST(HttpMessageExamples, TheFourFormsOfARequestTarget)
{
    struct
    {
        const char* text;
        const char* type;
        const char* target;
    } cases[] = {
        {"GET /where?q=now HTTP/1.1\r\nHost: www.example.org\r\n\r\n", "GET", "/where?q=now"},
        {"GET http://www.example.org/pub/WWW/TheProject.html HTTP/1.1\r\n\r\n", "GET",
         "http://www.example.org/pub/WWW/TheProject.html"},
        {"CONNECT www.example.com:80 HTTP/1.1\r\n\r\n", "CONNECT", "www.example.com:80"},
        {"OPTIONS * HTTP/1.1\r\n\r\n", "OPTIONS", "*"},
        {"OPTIONS http://www.example.org:8001 HTTP/1.1\r\n\r\n", "OPTIONS", "http://www.example.org:8001"},
    };
    for (const auto& c : cases) {
        CMessage m = DecodeAtHttp(c.text);
        ASSERT_TRUE(m.ok()) << c.text << m.messages;
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Request-URI")), c.target);
    }
}

// Each malformed message fails with the engine's error naming the member; the good message after
// it on the same connection decodes.
TEST(HttpMalformedMessages, ErrorsNameTheMemberAndTheNextMessageDecodes)
{
    struct
    {
        std::string text;
        int32_t code;
        const char* member;
    } cases[] = {
        {"GET /\r\nHost: h\r\n\r\n", 62022, "/Request-Line"},
        {"GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", 62022, "/Host"},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 62018, "/Host"},
        {"GET  / HTTP/1.1\r\n\r\n", 62006, "/Request-Line"},
        // A response without a length runs to the connection's end: nothing follows it.
        {"HTTP/1.1 20 OK\r\n\r\n", 62022, "/Status-Line"},
    };
    const std::string next = "GET /next HTTP/1.1\r\nHost: h\r\n\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMessage m = DecodeAtHttp(c.text);
        ASSERT_GT(m.errors, 0);
        EXPECT_NE(m.messages.find(std::to_string(c.code)), std::string::npos) << m.messages;
        EXPECT_NE(m.messages.find(c.member), std::string::npos) << m.messages;
        if (c.text.compare(0, 5, "HTTP/") == 0) continue;

        const std::string stream = c.text + next;
        const std::vector<httpseg::CUnit> units = httpseg::CutWhole(stream);
        ASSERT_FALSE(units.empty());
        const httpseg::CUnit& last = units.back();
        ASSERT_EQ(last.result, 2);
        ASSERT_EQ(last.to, stream.size());
        CMessage after = DecodeAtHttp(stream.substr(last.from, last.to - last.from));
        EXPECT_TRUE(after.ok()) << after.messages;
        EXPECT_EQ(Chars(At(after.val.get(), "Request-Line/Request-URI")), "/next");
    }
}

TEST(HttpMalformedMessages, AHundredKilobyteHeaderLineDecodesWhole)
{
    const std::string value(100000, 'a');
    for (const std::string& text : {"GET / HTTP/1.1\r\nX-Big: " + value + "\r\nHost: h\r\n\r\n",
                                    "GET / HTTP/1.1\r\nHost: " + value + "\r\n\r\n"}) {
        CMessage m = DecodeAtHttp(text);
        ASSERT_TRUE(m.ok()) << m.messages.substr(0, 200);
        EXPECT_EQ(m.endBit, static_cast<int32_t>(text.size() * 8));
    }
}

// The connection's end cuts a body short: the length callback waits for the rest, and the octets
// that came are the message, decoded with the body as far as it came.
TEST(HttpMalformedMessages, ABodyCutShortByTheConnectionsEnd)
{
    const std::string text = "POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\nshort";
    EXPECT_TRUE(httpseg::CutWhole(text).empty());
    CMessage m = DecodeAtHttp(text, ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(Write(At(m.val.get(), "Message-Body"), ZU_TXT_KEEP_FORM), "short");
    EXPECT_EQ(Number(At(m.val.get(), "Content-Length/length")), 100);
}

} // namespace
