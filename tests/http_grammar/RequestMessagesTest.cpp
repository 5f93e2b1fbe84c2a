// The request types of the "HTTP" PCO: the choice of a type by the method name, the request line
// and "Request-URI", TRACE without a body, "extension-method" and the catch-all
// "extension-request", and requests built from the types' defaults.
#include "MessageTestUtil.h"

#include "tests/http/HTTPPrefixFixture.h"

#include <string>
#include <vector>

using namespace grammartest;

namespace {

TEST(HttpRequestTypes, RequestSelectionByTheMethodName)
{
    struct
    {
        const char* text;
        const char* type;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "GET"},
        {"get / HTTP/1.1\r\n\r\n", "GET"},
        // The selector compares the method's own length only.
        {"GETX / HTTP/1.1\r\n\r\n", "GET"},
        {"PATCH /a HTTP/1.1\r\n\r\n", "PATCH"},
        {"PROPPATCH /a HTTP/1.1\r\n\r\n", "PROPPATCH"},
        {"M-SEARCH * HTTP/1.1\r\n\r\n", "extension-request"},
        {"FOO / HTTP/1.1\r\n\r\n", "extension-request"},
        {"Posting / HTTP/1.1\r\n\r\n", "POST"},
        {"UNLOCK /x HTTP/1.1\r\n\r\n", "UNLOCK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeAtHttp(c.text).type, c.type) << c.text;
    EXPECT_EQ(DecodeAtHttp("").type, "");
}

TEST(HttpRequestTypes, RequestLineMembers)
{
    CMessage m = DecodeAtHttp("POST /cgi/x?a=1&b HTTP/1.0\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(m.type, "POST");
    EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Method")), "POST");
    EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Request-URI")), "/cgi/x?a=1&b");
    EXPECT_EQ(Write(At(m.val.get(), "Request-Line/HTTP-Version")), "HTTP/1.0");
    EXPECT_EQ(Number(At(m.val.get(), "Content-Length/length")), 3);
    EXPECT_EQ(EncodeMessage(m.val.get()), "POST /cgi/x?a=1&b HTTP/1.0\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");

    // The lower-case method is kept as received; a longer method is not the permitted value.
    CMessage lower = DecodeAtHttp("get / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(lower.ok()) << lower.messages;
    EXPECT_EQ(Chars(At(lower.val.get(), "Request-Line/Method")), "get");
    CMessage getx = DecodeAtHttp("GETX / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(getx.ok()) << getx.messages;
    const CZuDV* method = At(getx.val.get(), "Request-Line/Method");
    EXPECT_EQ(Chars(method), "GETX");
    EXPECT_FALSE(method->GetDTD()->Check(method, 0, nullptr));
    CMessage plain = DecodeAtHttp("GET / HTTP/1.1\r\n\r\n");
    const CZuDV* get = At(plain.val.get(), "Request-Line/Method");
    EXPECT_TRUE(get->GetDTD()->Check(get, 0, nullptr));
}

// "Request-URI" tries "asterisk", "absoluteURI", "abs-path" and "authority" in this order.
TEST(HttpRequestTypes, RequestUriAlternativesInOrder)
{
    const CMessageTable& t = MessageTable(1);
    const auto* uri = dynamic_cast<CZuTextTypeTokenWithGrammar*>(t.Rule("Request-URI"));
    ASSERT_NE(uri, nullptr);
    const auto* choice = dynamic_cast<const CZuTextTypeUnion*>(uri->GetGrammar().GetElem(0).pRule);
    ASSERT_NE(choice, nullptr);
    std::vector<std::string> alts = MemberNames(choice);
    EXPECT_EQ(alts, (std::vector<std::string>{"asterisk", "absoluteURI", "abs-path", "authority"}));
    struct
    {
        const char* text;
        const char* alternative;
    } cases[] = {{"*", "asterisk"},
                 {"http://example.com:8080/a?b", "absoluteURI"},
                 {"/a/b?x=1", "abs-path"},
                 {"/", "abs-path"},
                 // A host and port reads as a scheme and an opaque part first.
                 {"example.com:443", "absoluteURI"},
                 {"example.com", "authority"}};
    for (const auto& c : cases) {
        auto value = textvaluetest::NewVal(choice);
        CZuCharString chars(CString(c.text));
        CZuTextType::ErrorTrace trace;
        int32_t pos = 0;
        ASSERT_TRUE(DecodeTextAt(choice, value.get(), chars, pos, trace, -1, 0)) << c.text;
        EXPECT_EQ(pos, static_cast<int32_t>(std::string(c.text).size())) << c.text;
        EXPECT_EQ(Chosen(value.get()), c.alternative) << c.text;
    }
    for (const char* text : {"*", "http://h/p", "/p?q", "h:1", "/%41"})
        EXPECT_TRUE(textvaluetest::Parse(uri, text).ok) << text;
}

TEST(HttpRequestTypes, ConnectAndOptionsTargets)
{
    CMessage connect = DecodeAtHttp("CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n");
    ASSERT_TRUE(connect.ok()) << connect.messages;
    EXPECT_EQ(Chars(At(connect.val.get(), "Request-Line/Request-URI")), "example.com:443");
    CMessage options = DecodeAtHttp("OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(options.ok()) << options.messages;
    EXPECT_EQ(Chars(At(options.val.get(), "Request-Line/Request-URI")), "*");
}

TEST(HttpRequestTypes, TraceHasNoEntityHeadersAndNoBody)
{
    const std::vector<std::string> trace = MemberNames(HttpType("TRACE"));
    ASSERT_EQ(trace.size(), 33u);
    EXPECT_EQ(trace.back(), "User-Agent");
    const std::vector<std::string> get = MemberNames(HttpType("GET"));
    ASSERT_EQ(get.size(), 44u);
    EXPECT_EQ(get[42], "Last-Modified");
    EXPECT_EQ(get.back(), "Message-Body");
    const std::string text = "TRACE / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Type: text/plain\r\n\r\n";
    CMessage m = DecodeAtHttp(text);
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(m.endBit, static_cast<int32_t>(text.size() * 8));
    const CZuDVArray* ext = CTextPDU::GetExtList(m.val.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->GetSize(), 2);
    EXPECT_EQ(Chars(At(ext->GetElement(0), "header-name")), "Content-Length");
}

TEST(HttpRequestTypes, ExtensionMethodRefusesTheEightOldMethodsAsPrefixes)
{
    const CMessageTable& t = MessageTable(1);
    for (const char* m : {"GETX", "Posting", "connect-udp", "get", "TRACE", "OPTIONSX", "HEAD"}) {
        auto r = textvaluetest::Parse(t.Rule("extension-method"), m);
        EXPECT_FALSE(r.ok) << m;
        EXPECT_EQ(r.code, 62008) << m;
    }
    for (const char* m : {"PATCH", "MKCOL", "M-SEARCH", "FOO", "NOTIFY"})
        EXPECT_TRUE(textvaluetest::Parse(t.Rule("extension-method"), m).ok) << m;
}

TEST(HttpRequestTypes, ExtensionRequestTakesEveryLineAsAnExtensionLine)
{
    const std::string text = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
                             "ST: ssdp:all\r\n\r\n";
    CMessage m = DecodeAtHttp(text);
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(m.type, "extension-request");
    EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/HTTP-Method")), "M-SEARCH");
    EXPECT_EQ(CTextPDU::GetExtList(m.val.get())->GetSize(), 4);
    EXPECT_EQ(MemberNames(HttpType("extension-request")), (std::vector<std::string>{"Request-Line", "Message-Body"}));
    EXPECT_EQ(EncodeMessage(m.val.get()), text);
    // A method that holds an old name after its first letter is an extension method.
    CMessage bad = DecodeAtHttp("XGET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(bad.type, "extension-request");
    EXPECT_TRUE(bad.ok()) << bad.messages;
}

TEST(HttpRequestTypes, ArbitraryMethodPermitsExactlyTheSixteenMethods)
{
    const auto* methods = dynamic_cast<CZuTextTypeToken*>(MessageTable(1).Rule("Arbitrary-Method"));
    ASSERT_NE(methods, nullptr);
    for (const std::string& m : httptest::HTTPMethods())
        EXPECT_TRUE(textvaluetest::Parse(methods, m).ok) << m;
    EXPECT_FALSE(textvaluetest::Parse(methods, "FOO").ok);
}

// A request type made from its defaults names its method, and reads back as its own type.
TEST(HttpRequestTypes, DefaultRequestsNameTheirMethodAndDecodeBack)
{
    for (const std::string& method : httptest::HTTPMethods()) {
        auto v = NewMessage(method);
        ASSERT_NE(v, nullptr) << method;
        EXPECT_EQ(Chars(At(v.get(), "Request-Line/Method")), method);
        const std::string text = EncodeMessage(v.get());
        EXPECT_EQ(text.substr(0, method.size() + 1), method + " ") << text;
        CMessage back = DecodeAtHttp(text);
        EXPECT_EQ(back.type, method) << text;
        EXPECT_TRUE(back.ok()) << text << "\n" << back.messages;
        EXPECT_EQ(EncodeMessage(back.val.get()), text);
    }
}

} // namespace
