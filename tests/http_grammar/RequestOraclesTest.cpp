// Requests of real clients (curl with each method, lower-case and unknown methods, url-encoded and
// multipart forms, a chunked body, an h2c upgrade; nghttpx forwarding curl's requests; h2load
// --h1 with pipelining), captured on loopback and read by tshark (data/http_request_oracle.py):
// each connection's octets, cut by the HTTP length callback, decode at the "HTTP" PCO as the type
// of their method with tshark's method, URI, version, header lines and body, and write back as
// received. Requests built from the types' defaults are taken by python3 http.server.
#include "MessageTestUtil.h"

#include "tests/http/HTTPPrefixFixture.h"
#include "tests/http/HTTPSegCutter.h"
#include "tests/support/ExternalTool.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace grammartest;

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The type a method selects: a method type by its name in any letter case, else the catch-all.
std::string TypeOfMethod(const std::string& method)
{
    const auto& methods = httptest::HTTPMethods();
    const std::string upper = Upper(method);
    return std::find(methods.begin(), methods.end(), upper) != methods.end() ? upper : "extension-request";
}

// The header lines of a message head, each with its CRLF taken off, joined by LF.
std::string HeaderLines(const std::string& message)
{
    const std::string head = message.substr(0, message.find("\r\n\r\n"));
    std::string out;
    size_t at = head.find("\r\n");
    while (at != std::string::npos) {
        const size_t next = head.find("\r\n", at + 2);
        out +=
            (out.empty() ? "" : "\n") + head.substr(at + 2, next == std::string::npos ? next : next - at - 2) + "\r\n";
        at = next;
    }
    return out;
}

// The body as its type writes it with its received form (the "Message-Body" member).
std::string Body(const CZuDV* message)
{
    const CZuDV* body = At(message, "Message-Body");
    return body ? Write(body, ZU_TXT_KEEP_FORM) : "";
}

// What a form reader makes of a raw key or value: "+" is a blank, "%" and two hex digits the
// octet.
std::string Unescape(const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
            out += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// The keys and the values of the url-encoded forms of a message, unescaped, each list joined by
// LF; empty when the message has none.
std::pair<std::string, std::string> FormFields(const std::string& message)
{
    std::string keys, values;
    int items = 0;
    for (const std::string& sdu : FormSDUs(message)) {
        auto r = textvaluetest::Parse(FormMessage(), sdu);
        EXPECT_TRUE(r.ok) << sdu;
        for (const auto& [key, value] : Items(r.val.get())) {
            const std::string separator = items++ ? "\n" : "";
            keys += separator + Unescape(key);
            values += separator + (value == "<none>" ? "" : Unescape(value));
        }
    }
    return {keys, values};
}

struct CRequest
{
    std::string method, uri, version, data, lines;
};

TEST(HttpRequestOracles, CapturedRequestsDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/http_request_oracle.py"}, "", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    std::map<int, std::string> streams;
    std::map<int, std::vector<CRequest>> shark;
    std::map<int, std::vector<std::pair<std::string, std::string>>> forms;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        int port = 0;
        words >> word >> port;
        if (word == "CONN") {
            std::string hex;
            words >> hex;
            streams[port] = FromHex(hex);
        } else if (word == "TREQ") {
            std::string m, u, v, d, l;
            words >> m >> u >> v >> d >> l;
            shark[port].push_back(
                {FromHex(m), FromHex(u), FromHex(v), d == "?" ? "?" : FromHex(d), l == "?" ? "?" : FromHex(l)});
        } else if (word == "TFORM") {
            std::string k, v;
            words >> k >> v;
            forms[port].emplace_back(FromHex(k), FromHex(v));
        }
    }
    std::map<std::string, int> byType;
    int compared = 0, bodies = 0, pipelined = 0, formsCompared = 0;
    for (const auto& [port, stream] : streams) {
        const std::vector<httpseg::CUnit> units = httpseg::CutWhole(stream);
        const std::vector<CRequest>& reqs = shark[port];
        if (units.size() > 1) ++pipelined;
        size_t form = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_EQ(units[i].result, 2);
            const std::string unit = stream.substr(units[i].from, units[i].to - units[i].from);
            SCOPED_TRACE(std::to_string(port) + ": " + unit.substr(0, unit.find("\r\n")));
            CMessage m = DecodeAtHttp(unit, ZU_TXT_KEEP_FORM);
            ASSERT_TRUE(m.ok()) << m.messages;
            EXPECT_EQ(m.endBit, static_cast<int32_t>(unit.size() * 8));
            EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM), unit);
            const bool extension = m.type == "extension-request";
            const std::string method =
                Chars(At(m.val.get(), extension ? "Request-Line/HTTP-Method" : "Request-Line/Method"));
            EXPECT_EQ(m.type, TypeOfMethod(method));
            ++byType[m.type];
            // The form items as tshark reads them.
            const auto fields = FormFields(unit);
            if (!fields.first.empty() && form < forms[port].size()) {
                EXPECT_EQ(fields, forms[port][form]);
                ++form;
                ++formsCompared;
            }
            // tshark reads the requests of the methods it knows.
            if (i >= reqs.size()) continue;
            const CRequest& r = reqs[i];
            EXPECT_EQ(method, r.method);
            EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Request-URI")), r.uri);
            EXPECT_EQ(Write(At(m.val.get(), "Request-Line/HTTP-Version")), r.version);
            if (r.lines != "?") {
                EXPECT_EQ(HeaderLines(unit), r.lines);
            }
            if (r.data != "?" && !r.data.empty() && unit.find("chunked") == std::string::npos) {
                EXPECT_EQ(Body(m.val.get()), r.data);
                ++bodies;
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 40);
    EXPECT_GE(bodies, 3);
    EXPECT_GE(pipelined, 2);
    EXPECT_GE(formsCompared, 3);
    for (const std::string& method : httptest::HTTPMethods())
        EXPECT_GT(byType[method], 0) << method;
    EXPECT_GE(byType["extension-request"], 1);
    EXPECT_GE(byType["GET"], 24);
}

// Each request type built from its defaults is taken by python3 http.server with its method.
TEST(HttpRequestOracles, DefaultRequestsAsPythonHttpServerReadsThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string input;
    for (const std::string& method : httptest::HTTPMethods())
        input += Hex(EncodeMessage(NewMessage(method).get())) + "\n";
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/http_request_oracle.py", "client"}, input, out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    std::istringstream in(out);
    size_t i = 0;
    for (std::string line; std::getline(in, line) && i < httptest::HTTPMethods().size(); ++i) {
        const std::string& method = httptest::HTTPMethods()[i];
        std::istringstream words(line);
        std::string word, m, path, version, body, status;
        words >> word >> m >> path >> version >> body >> status;
        ASSERT_EQ(word, "SEEN") << line;
        EXPECT_EQ(FromHex(m), method) << line;
        EXPECT_EQ(FromHex(version), "HTTP/1.1") << line;
        EXPECT_FALSE(FromHex(path).empty()) << line;
        EXPECT_EQ(status, "200") << method << ": " << line;
    }
    EXPECT_EQ(i, httptest::HTTPMethods().size());
}

} // namespace
