// Header rules as members of a message: list headers over several lines, repeated single
// headers, malformed lines and what the other lines of the message still give.
#include "GrammarTestUtil.h"

#include "tests/text/MessageGrammar.h"
#include "tests/text/TextTestUtil.h"

#include <algorithm>
#include <vector>

using namespace grammartest;

namespace {

// A request with the header rules of the table as optional members and unrecognised lines read
// by "extensionString".
struct CRequest : txttest::CRequestGrammarPieces
{
    CIMFMessage message;
    CRequest()
    {
        message.AddMember("Request-Line", &requestLine, FALSE);
        message.BeginHeaders();
        for (const char* n : {"Host", "Accept", "Accept-Encoding", "Age", "Authorization", "Cache-Control", "Expect",
                              "Connection", "Allow", "If-None-Match", "Range", "Set-Cookie", "ETag"})
            message.AddMember(n, HeaderRule(n), TRUE);
        message.EndHeaders();
        message.SetExtensionRule(HeaderRule("extensionString"));
        message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

struct CDecoded
{
    std::unique_ptr<CZuDV> val;
    int errors = 0;
    std::string messages;
};

CDecoded DecodeRequest(CRequest& g, const std::string& text, DWORD flags = 0)
{
    CDecoded d;
    d.val = txttest::NewVal(g.message);
    CZuExceptions errors;
    d.errors = txttest::Decode(g.message, d.val.get(), text, errors, flags);
    for (int i = 0; i < errors.GetSize(); ++i) {
        const CExceptionEx* e = errors[i];
        d.messages += std::to_string(e->GetCode()) + " " + e->GetPlainMessage().GetString() + " [" +
                      e->GetContext().GetString() + "]";
        for (int32_t k = 0; k < e->GetPath().GetSize(); ++k)
            d.messages += std::string(" /") + e->GetPath()[k].GetString();
        d.messages += "\n";
    }
    return d;
}

// The header-name texts of the unrecognised lines.
std::vector<std::string> Extensions(const CZuDV* message)
{
    std::vector<std::string> out;
    const CZuDVArray* list = CTextPDU::GetExtList(message);
    for (int32_t i = 0; list && i < list->GetSize(); ++i)
        out.push_back(Write(At(list->GetElement(i), "header-name")));
    return out;
}

TEST(HttpHeaderMessage, TwoAcceptLinesGiveOneListInLineOrder)
{
    CRequest g;
    const std::string text = "GET / HTTP/1.1\r\nAccept: text/html;q=0.9\r\nHost: a\r\naccept: */*;q=0.1\r\n\r\n";
    auto d = DecodeRequest(g, text, ZU_TXT_KEEP_FORM);
    ASSERT_EQ(d.errors, 0) << d.messages;
    EXPECT_EQ(Write(At(d.val.get(), "Accept/values/0/media-range/subtype")), "html");
    EXPECT_EQ(Write(At(d.val.get(), "Accept/values/1/media-range/type")), "*");
    EXPECT_EQ(txttest::Encode(g.message, d.val.get(), ZU_TXT_KEEP_FORM), text);
}

TEST(HttpHeaderMessage, ARepeatedSingleHeaderFails)
{
    CRequest g;
    for (const char* text :
         {"GET / HTTP/1.1\r\nAge: 1\r\nAge: 2\r\n\r\n", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"}) {
        SCOPED_TRACE(text);
        auto d = DecodeRequest(g, text);
        EXPECT_GT(d.errors, 0);
        EXPECT_EQ(d.messages.rfind("62018 ", 0), 0u) << d.messages;
        EXPECT_NE(d.messages.find("has been found more than once"), std::string::npos) << d.messages;
    }
}

TEST(HttpHeaderMessage, MalformedLinesFailAndTheOthersStillDecode)
{
    struct CRow
    {
        const char* line;
        const char* header; // the name the error's path names
        int32_t code;
    };
    const CRow rows[] = {
        {"Accept: text/html;q=1.5\r\n", "Accept", 62022},
        {"Age: ten\r\n", "Age", 62007},
        {"Cache-Control: max-age\r\n", "Cache-Control", 62022},
        {"Authorization: Basic  QWxh\r\n", "Authorization", 62006},
        // An unterminated quoted entity tag: in a list the items before it decode and the line
        // fails at the open tag; alone it fails as a string.
        {"If-None-Match: \"a\", \"open\r\n", "If-None-Match", 62022},
        {"ETag: \"open\r\n", "ETag", 62004},
        {"Range: bytes=5-1x\r\n", "Range", 62022},
        {"Set-Cookie: a=b;Path=/\r\n", "Set-Cookie", 62022},
    };
    CRequest g;
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string text = std::string("GET / HTTP/1.1\r\nHost: h:1\r\n") + row.line + "X-Other: 1\r\n\r\n";
        auto d = DecodeRequest(g, text);
        // The line fails as the header it names; the other lines still decode.
        EXPECT_EQ(Write(At(d.val.get(), "Host/host")), "h");
        const auto ext = Extensions(d.val.get());
        EXPECT_NE(std::find(ext.begin(), ext.end(), "X-Other"), ext.end());
        ASSERT_EQ(d.errors, 1);
        EXPECT_EQ(d.messages.rfind(std::to_string(row.code) + " ", 0), 0u) << d.messages;
        EXPECT_NE(d.messages.find(std::string("/") + row.header), std::string::npos) << d.messages;
    }
    // A line without a colon is no header line at all.
    auto d = DecodeRequest(g, "GET / HTTP/1.1\r\nHost: h\r\nAccept text/html\r\n\r\n");
    EXPECT_GT(d.errors, 0);
}

TEST(HttpHeaderMessage, LegacyStyleHasTheObsoleteContentType)
{
    auto legacy = BuildHeaderTable(0);
    auto* obsolete = legacy->FindRule("Content-Type-obsolete");
    ASSERT_NE(obsolete, nullptr);
    auto r = textvaluetest::Parse(obsolete, "content-type: text/plain; charset=x\r\n");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Write(At(r.val.get(), "media-type/subtype")), "plain");
    EXPECT_EQ(HeaderTable().FindRule("Content-Type-obsolete"), nullptr);
    // In both styles "Date" follows "Content-Range".
    for (CZuTextRuleTable* t : {legacy.get(), &HeaderTable()}) {
        int32_t range = -1, date = -1;
        for (int32_t i = 0; i < t->GetRuleCount(); ++i) {
            const std::string n = t->GetRule(i).ident.GetId().GetString();
            if (n == "Content-Range") range = i;
            if (n == "Date") date = i;
        }
        EXPECT_EQ(date, range + (t == legacy.get() ? 2 : 1));
    }
}

} // namespace
