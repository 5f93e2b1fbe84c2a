// Whole messages of real HTTP peers (curl requests, a chunked upload among them, and responses of
// Python's http.server) decode with hand-built types and encode back byte for byte with the kept
// form, also with odd letter case, bare LF line ends and folded lines.
#include "MessageGrammar.h"
#include "TextTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace txttest;

namespace {

const char* kPython = "/usr/bin/python3";

std::string DataDir()
{
    const char* d = std::getenv("MARLOWIN_TEST_DATA");
    return d ? d : "data";
}

std::string Unhex(const std::string& h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Variants of a message: header names in odd case, bare LF in the head, a folded header line.
std::vector<std::pair<std::string, std::string>> Variants(const std::string& m)
{
    const size_t headEnd = m.find("\r\n\r\n") + 4;
    std::string head = m.substr(0, headEnd), body = m.substr(headEnd);
    std::vector<std::pair<std::string, std::string>> v{{"as received", m}};
    std::string odd = head;
    bool inName = false;
    for (size_t i = 0; i < odd.size(); ++i) {
        if (i >= 2 && odd[i - 2] == '\r' && odd[i - 1] == '\n') inName = true;
        if (odd[i] == ':') inName = false;
        if (inName && isalpha(static_cast<unsigned char>(odd[i])) && (i % 2)) odd[i] ^= 0x20;
    }
    v.emplace_back("odd case", odd + body);
    std::string lf;
    for (size_t i = 0; i < head.size(); ++i)
        if (!(head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n')) lf += head[i];
    v.emplace_back("bare LF", lf + body);
    std::string folded = head;
    const size_t host = folded.find("\r\nHost: ");
    const size_t server = folded.find("\r\nServer: ");
    const size_t at = host != std::string::npos ? host : server;
    if (at != std::string::npos) {
        const size_t eol = folded.find("\r\n", at + 2);
        folded.insert(eol, "\r\n\tfolded");
        v.emplace_back("folded", folded + body);
    }
    return v;
}

} // namespace

TEST(TextRealMessages, CurlAndHttpServerMessagesReencodeByteForByte)
{
    ZU_REQUIRE_TOOL(kPython);
    ZU_REQUIRE_TOOL("curl");
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool(kPython, {DataDir() + "/http_messages.py"}, "", out));
    std::istringstream in(out);
    std::string tag, hex;
    std::vector<std::string> messages;
    while (in >> tag >> hex)
        messages.push_back(Unhex(hex));
    ASSERT_EQ(6u, messages.size());
    CMessageGrammar g(false, true);
    bool sawChunked = false;
    for (const std::string& m : messages) {
        for (const auto& [kind, wire] : Variants(m)) {
            auto v = NewVal(g.message);
            CZuExceptions errors;
            Decode(g.message, v.get(), wire, errors, ZU_TXT_KEEP_FORM);
            for (int64_t i = 0; i < errors.GetSize(); ++i)
                EXPECT_EQ(62023, errors[i]->GetCode()) << kind << ": " << errors[i]->GetDescription();
            EXPECT_EQ(wire, Encode(g.message, v.get(), ZU_TXT_KEEP_FORM)) << kind << "\n" << wire.substr(0, 200);
        }
        auto v = NewVal(g.message);
        CZuExceptions errors;
        Decode(g.message, v.get(), m, errors);
        const auto* sv = dynamic_cast<const CZuDVStructured*>(v.get());
        if (sv->GetSubValByName("Transfer-Encoding")) {
            sawChunked = true;
            const auto* body = dynamic_cast<const CZuDVStructured*>(sv->GetSubValByName("body"));
            const auto* data = dynamic_cast<const CZuDVUnion*>(body->GetSubValByName("data"));
            const auto* octets = dynamic_cast<const CZuDVOctetStr*>(data->GetChosenVal());
            EXPECT_EQ(20u * 500u, octets->GetLengthInBytes());
        }
    }
    EXPECT_TRUE(sawChunked);
}
