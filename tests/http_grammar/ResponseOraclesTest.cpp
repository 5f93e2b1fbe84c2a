// Responses of real servers (python3 http.server's send_error and send_response for every code
// python3 knows, 299 and 599, and nghttpx in front of it), captured on loopback and read by tshark
// (data/http_response_oracle.py): each decodes at the "HTTP" PCO as the type of its code, with the
// code and phrase tshark reads, and writes back as received. Responses built from the types'
// defaults are read by python3 http.client with the code and phrase of the type.
#include "MessageTestUtil.h"

#include "tests/http/HTTPPrefixFixture.h"
#include "tests/support/ExternalTool.h"

#include <cstdlib>
#include <map>
#include <sstream>

using namespace grammartest;

namespace {

// The type of a code: its row of the table, else the catch-all.
std::string TypeOfCode(const std::string& code)
{
    for (const std::string& s : httptest::HTTPStatuses())
        if (s.compare(0, 3, code) == 0) return s;
    return "extension-response";
}

TEST(HttpResponseOracles, CapturedResponsesDecodeAsTheTypeOfTheirCode)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/http_response_oracle.py"}, "", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    std::istringstream in(out);
    std::string line;
    std::map<std::string, int> bySource;
    std::map<std::string, int> byType;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, hex, code, phraseHex, source;
        words >> word >> hex >> code >> phraseHex >> source;
        if (word != "RESP") continue;
        const std::string octets = FromHex(hex);
        SCOPED_TRACE(source + ": " + octets.substr(0, octets.find("\r\n")));
        CMessage m = DecodeAtHttp(octets, ZU_TXT_KEEP_FORM);
        EXPECT_EQ(m.type, TypeOfCode(code));
        ASSERT_TRUE(m.ok()) << m.messages;
        EXPECT_EQ(m.endBit, static_cast<int32_t>(octets.size() * 8));
        const CZuDV* status = At(m.val.get(), "Status-Line/Status-Code");
        if (m.type == "extension-response") {
            EXPECT_EQ(Chars(status), code);
        } else {
            EXPECT_EQ(Number(status), std::stoll(code));
        }
        EXPECT_EQ(Chars(At(m.val.get(), "Status-Line/Reason-Phrase")), FromHex(phraseHex));
        EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM), octets);
        ++bySource[source];
        ++byType[m.type];
    }
    // Two answers per code python3 knows (62 in 3.11) and per extra code; nghttpx's when it runs.
    EXPECT_GE(bySource["python3"], 120);
    EXPECT_GE(byType["extension-response"], 10);
    EXPECT_GE(byType.size(), 50u);
    if (bySource.count("nghttpx")) {
        EXPECT_GE(bySource["nghttpx"], 16);
    }
}

TEST(HttpResponseOracles, DefaultResponsesAsPythonHttpClientReadsThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string input;
    for (const std::string& name : httptest::HTTPStatuses()) {
        auto v = NewMessage(name);
        std::string octets = EncodeMessage(v.get());
        // http.client passes over a "100 Continue" to the answer after it.
        if (name == "100 Continue") octets += EncodeMessage(NewMessage("200 OK").get());
        input += Hex(octets) + "\n";
    }
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/http_response_oracle.py", "client"}, input, out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    std::istringstream in(out);
    std::string line;
    size_t i = 0;
    while (std::getline(in, line) && i < httptest::HTTPStatuses().size()) {
        std::string name = httptest::HTTPStatuses()[i++];
        if (name == "100 Continue") name = "200 OK";
        std::istringstream words(line);
        std::string word, status, reason, headers, body;
        words >> word >> status >> reason >> headers >> body;
        ASSERT_EQ(word, "READ") << line;
        EXPECT_EQ(status + " " + FromHex(reason), name) << line;
        EXPECT_EQ(FromHex(headers), "") << name;
        EXPECT_EQ(FromHex(body), "") << name;
    }
    EXPECT_EQ(i, httptest::HTTPStatuses().size());
}

} // namespace
