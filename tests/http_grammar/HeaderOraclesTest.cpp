// Header lines of real traffic: curl requests and python3 http.server responses, directly and
// through nghttpx, captured on loopback; tshark read the same lines (data/http_header_oracle.py).
// Every line with a rule decodes whole and writes back as received; Basic credentials equal
// python3 base64, Accept lists equal a q-value splitter, cookies python3 http.cookies.
#include "GrammarTestUtil.h"

#include "tests/support/ExternalTool.h"
#include "tests/text/MessageGrammar.h"
#include "tests/text/TextTestUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

using namespace grammartest;

namespace {

// What the q-value splitter makes of our Accept value: "type/subtype=q,...".
std::string OurQList(const CZuDV* accept)
{
    std::string out;
    const auto* list = ZuAsArrayDV(At(accept, "values"));
    for (int32_t i = 0; list && i < list->GetSize(); ++i) {
        const CZuDV* item = list->GetElement(i);
        const CZuDV* q = At(item, "accept-params/qvalue");
        out += (i ? "," : "") + Write(At(item, "media-range/type")) + "/" + Write(At(item, "media-range/subtype")) +
               "=" + (q ? Write(q) : "1");
    }
    return out;
}

// A message of a start line (three words), every header rule of the table as an optional
// member, other lines as "extensionString", and a body.
struct CEveryHeader : txttest::CRequestGrammarPieces
{
    CIMFMessage message;
    CEveryHeader()
    {
        message.AddMember("Start-Line", &requestLine, FALSE);
        message.BeginHeaders();
        CZuTextRuleTable& t = HeaderTable();
        for (int32_t i = 0; i < t.GetRuleCount(); ++i) {
            const CZuTextRuleTable::CEntry& e = t.GetRule(i);
            if (dynamic_cast<CTextIE*>(e.pType)) message.AddMember(e.ident.GetId().GetString(), e.pType, TRUE);
        }
        message.EndHeaders();
        message.SetExtensionRule(HeaderRule("extensionString"));
        message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

TEST(HttpHeaderOracles, CapturedLinesDecodeAsTheirReadersSayAndWriteBack)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/http_header_oracle.py"}, "", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("MISMATCH"), std::string::npos) << out;
    std::istringstream in(out);
    std::string line, word;
    std::unique_ptr<CZuDV> last;
    std::string lastName;
    std::map<std::string, int> decoded;
    int basics = 0, qlists = 0, heads = 0, cookies = 0;
    CEveryHeader message;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        words >> word;
        if (word == "HEAD") {
            // The whole head through a message of every header rule writes back as received.
            std::string hex;
            words >> hex;
            const std::string head = FromHex(hex);
            SCOPED_TRACE(head);
            auto v = txttest::NewVal(message.message);
            CZuExceptions errors;
            EXPECT_EQ(txttest::Decode(message.message, v.get(), head, errors, ZU_TXT_KEEP_FORM), 0);
            EXPECT_EQ(txttest::Encode(message.message, v.get(), ZU_TXT_KEEP_FORM), head);
            ++heads;
        } else if (word == "LINE") {
            std::string hex;
            words >> hex;
            const std::string text = FromHex(hex);
            lastName = text.substr(0, text.find(':'));
            last.reset();
            CZuTextType* rule = HeaderRule(lastName.c_str());
            if (!rule) continue;
            SCOPED_TRACE(text);
            auto r = textvaluetest::Parse(rule, text, ZU_TXT_KEEP_FORM);
            ASSERT_TRUE(r.ok) << r.error << " at " << r.errPos;
            EXPECT_EQ(r.pos, static_cast<int32_t>(text.size()));
            // A single-value header writes back as received; a list header read alone writes one
            // line per item (the message keeps the received line layout, below).
            if (!dynamic_cast<CTextRepeatedHeaderIE2*>(rule)) {
                EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), text);
            }
            ++decoded[lastName];
            last = std::move(r.val);
        } else if (word == "BASIC" && last) {
            std::string cookie, credentials;
            words >> cookie >> credentials;
            EXPECT_EQ(Write(At(last.get(), "credentials/basic-credentials/basic-cookie")), cookie);
            EXPECT_EQ(credentials, Hex("u>>:??"));
            EXPECT_NE(cookie.find_first_of("+/"), std::string::npos);
            ++basics;
        } else if (word == "COOKIE" && last) {
            std::string pairs, ours;
            words >> pairs;
            const auto* list = ZuAsArrayDV(At(last.get(), "cookie-pairs"));
            for (int32_t i = 0; list && i < list->GetSize(); ++i)
                ours += (i ? "," : "") + Write(At(list->GetElement(i), "name")) + "=" +
                        Write(At(list->GetElement(i), "value"));
            EXPECT_EQ(ours, pairs);
            ++cookies;
        } else if (word == "SETCOOKIE" && last) {
            std::string pair, attrs;
            words >> pair >> attrs;
            const CZuDV* item = At(last.get(), "cookie-pairs/0");
            EXPECT_EQ(Write(At(item, "name")) + "=" + Write(At(item, "value")), pair);
            // The attributes by name, sorted as python lists them.
            std::vector<std::string> names;
            const auto* avs = ZuAsArrayDV(At(item, "av"));
            for (int32_t i = 0; avs && i < avs->GetSize(); ++i) {
                std::string n = Chosen(avs->GetElement(i));
                for (char& ch : n)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                names.push_back(n);
            }
            std::sort(names.begin(), names.end());
            std::string ours;
            for (const std::string& n : names)
                ours += (ours.empty() ? "" : ",") + n;
            EXPECT_EQ(ours, attrs);
            ++cookies;
        } else if (word == "QLIST" && last) {
            std::string list;
            words >> list;
            EXPECT_EQ(OurQList(last.get()), list);
            ++qlists;
        }
    }
    EXPECT_GE(heads, 20);
    EXPECT_EQ(basics, 1);
    EXPECT_GE(cookies, 2);
    EXPECT_GE(qlists, 2);
    for (const char* h : {"Host",
                          "Authorization",
                          "Accept",
                          "Accept-Encoding",
                          "Expect",
                          "Cache-Control",
                          "Connection",
                          "Date",
                          "ETag",
                          "Allow",
                          "Accept-Ranges",
                          "Content-Language",
                          "If-None-Match",
                          "Range",
                          "TE",
                          "Upgrade",
                          "Cookie",
                          "Set-Cookie",
                          "Vary",
                          "Via",
                          "WWW-Authenticate",
                          "Server",
                          "User-Agent"})
        EXPECT_GT(decoded[h], 0) << h;
}

// Basic credentials of many random user names and passwords: the cookie that python3 base64
// makes of each decodes whole, "+" and "/" included.
TEST(HttpHeaderOracles, RandomBasicCredentialsAsPythonEncodesThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3",
                            {"-c", "import base64, random\n"
                                   "r = random.Random(7)\n"
                                   "for i in range(300):\n"
                                   "    c = bytes(r.randrange(32, 127) for _ in range(r.randrange(1, 40)))\n"
                                   "    print(base64.b64encode(c).decode())\n"},
                            "", out),
              0);
    std::istringstream in(out);
    int slashes = 0;
    for (std::string cookie; in >> cookie;) {
        const std::string text = "Authorization: Basic " + cookie + "\r\n";
        auto r = ParseHeader("Authorization", text);
        ASSERT_TRUE(r.ok && r.pos == static_cast<int32_t>(text.size())) << text;
        EXPECT_EQ(Write(At(r.val.get(), "credentials/basic-credentials/basic-cookie")), cookie);
        slashes += cookie.find_first_of("+/") != std::string::npos;
    }
    EXPECT_GT(slashes, 50);
}

} // namespace
