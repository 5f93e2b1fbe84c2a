// The response types of the "HTTP" PCO: the registration order of all message types, the choice
// of a type by "HTTP" and the code, the status line of each code, the entity headers and bodies
// of the table's rows, and the catch-all "extension-response".
#include "MessageTestUtil.h"

#include "tests/http/HTTPPrefixFixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace grammartest;

namespace {

std::vector<std::string> AllTypeNames()
{
    std::vector<std::string> names = httptest::HTTPMethods();
    for (const std::string& s : httptest::HTTPStatuses())
        names.push_back(s);
    names.push_back("extension-response");
    names.push_back("extension-request");
    return names;
}

TEST(HttpMessageTypes, SeventySixTypesInRegistrationOrderEachSendableAndReceivable)
{
    CZuPCO& pco = HttpPCO();
    std::vector<std::string> names;
    for (int32_t i = 0; i < pco.GetRegisteredTypeCount(); ++i) {
        names.push_back(pco.GetRegisteredType(i)->GetIdText());
        EXPECT_EQ(pco.GetRegisteredType(i)->GetRegFlags(), 0x30u) << names.back();
        EXPECT_EQ(pco.GetRegisteredType(i)->GetConstraintSelector(), 0) << names.back();
        EXPECT_NE(dynamic_cast<CIMFMessage*>(pco.GetRegisteredType(i)->GetType()), nullptr) << names.back();
    }
    EXPECT_EQ(names, AllTypeNames());
    ASSERT_EQ(names.size(), 76u);
}

// The first registered type whose selector matches takes the message.
TEST(HttpMessageTypes, ResponseSelectionByHttpAndTheThreeDigitsAfterTheFirstBlank)
{
    struct
    {
        const char* text;
        const char* type;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", "200 OK"},
        {"http/1.1 200 ok\r\n\r\n", "200 OK"},
        {"HTTP/1.0 404 Gone away\r\n\r\n", "404 Not Found"},
        {"HTTP/1.1 4041 X\r\n\r\n", "404 Not Found"},
        {"HTTP/1.1 207 Multi-Status\r\n\r\n", "207 Multi-Status"},
        {"HTTP/1.1 306 Switch Proxy\r\n\r\n", "306 (Unused)"},
        {"HTTP/1.1 503 Busy\r\n\r\n", "503 Service Unavailable"},
        {"HTTP/1.1 511 Network Authentication Required\r\n\r\n", "511 Network Authentication Required"},
        {"HTTP/1.1 299 Custom\r\n\r\n", "extension-response"},
        {"http/1.1 299 custom\r\n\r\n", "extension-response"},
        {"HTTP/1.1 418 I'm a teapot\r\n\r\n", "extension-response"},
        {"HTTP/1.1 499 X\r\n\r\n", "extension-response"},
        {"HTTP/1.1 509 X\r\n\r\n", "extension-response"},
        {"HTTP/1.1 20 OK\r\n\r\n", "extension-response"},
        {"HTTP/1.1 99 Odd\r\n\r\n", "extension-response"},
        // The version takes no part in the choice.
        {"HTTP/2 200\r\n\r\n", "200 OK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeAtHttp(c.text).type, c.type) << c.text;
}

TEST(HttpMessageTypes, StatusLineMembersOfTheChosenType)
{
    struct
    {
        const char* text;
        int64_t code;
        const char* phrase;
    } cases[] = {
        {"HTTP/1.1 404 Gone away\r\n\r\n", 404, "Gone away"},
        {"HTTP/1.1 503 Busy\r\n\r\n", 503, "Busy"},
        {"HTTP/1.1 299 Custom\r\n\r\n", -1, "Custom"},
        {"HTTP/1.1 200 \r\n\r\n", 200, ""},
        // HTAB, blanks and octets 128 to 255 belong to the phrase.
        {"HTTP/1.1 200 O\tK \xe9\xff\r\n\r\n", 200, "O\tK \xe9\xff"},
    };
    for (const auto& c : cases) {
        CMessage m = DecodeAtHttp(c.text);
        ASSERT_TRUE(m.ok()) << c.text << "\n" << m.messages;
        if (c.code >= 0)
            EXPECT_EQ(Number(At(m.val.get(), "Status-Line/Status-Code")), c.code);
        else
            EXPECT_EQ(Chars(At(m.val.get(), "Status-Line/Status-Code")), "299");
        EXPECT_EQ(Chars(At(m.val.get(), "Status-Line/Reason-Phrase")), c.phrase) << c.text;
        EXPECT_EQ(Write(At(m.val.get(), "Status-Line/HTTP-Version")), "HTTP/1.1");
        EXPECT_EQ(m.endBit, static_cast<int32_t>(std::string(c.text).size() * 8));
    }
}

TEST(HttpMessageTypes, StatusLinesThatDoNotFitFail)
{
    // 4041: the code of "404 Not Found" takes three digits, and a blank must follow; a two-digit
    // code is too short for "extension-code"; a bare CR ends the reason phrase without its LF.
    for (const char* text : {"HTTP/1.1 4041 X\r\n\r\n", "HTTP/1.1 20 OK\r\n\r\n", "HTTP/1.1 99 Odd\r\n\r\n",
                             "HTTP/1.1 200OK\r\n\r\n", "HTTP/1.1 2000 OK\r\n\r\n", "HTTP 200 OK\r\n\r\n"}) {
        CMessage m = DecodeAtHttp(text);
        EXPECT_FALSE(m.type.empty()) << text;
        EXPECT_GT(m.errors, 0) << text;
        EXPECT_FALSE(m.messages.empty()) << text;
    }
    // The short code's error names the status line and the code's digits.
    CMessage m = DecodeAtHttp("HTTP/1.1 20 OK\r\n\r\n");
    EXPECT_NE(m.messages.find("Status-Line"), std::string::npos) << m.messages;
}

// The rows' entity headers and bodies.
TEST(HttpMessageTypes, EntityHeadersAndBodiesOfTheRows)
{
    const std::vector<std::string> noBody = {"100 Continue", "101 Switching Protocols", "204 No Content",
                                             "205 Reset Content", "304 Not Modified"};
    const std::vector<std::string> noEntity = {"203 Non-Authoritative Information", "205 Reset Content",
                                               "206 Partial Content", "207 Multi-Status"};
    for (const std::string& name : httptest::HTTPStatuses()) {
        const std::vector<std::string> members = MemberNames(HttpType(name));
        const bool body = std::find(noBody.begin(), noBody.end(), name) == noBody.end();
        const bool entity = std::find(noEntity.begin(), noEntity.end(), name) == noEntity.end();
        ASSERT_EQ(members.size(), 1u + (entity ? 33u : 23u) + (body ? 1u : 0u)) << name;
        EXPECT_EQ(members.front(), "Status-Line");
        EXPECT_EQ(members[1], "Cache-Control");
        EXPECT_EQ(members[23], "Access-Control-Allow-Credentials") << name;
        if (members.size() > 24) {
            EXPECT_EQ(members[24], entity ? "Allow" : "Message-Body") << name;
        }
        if (body) {
            EXPECT_EQ(members.back(), "Message-Body") << name;
        }
        EXPECT_EQ(std::find(members.begin(), members.end(), "Content-Type") != members.end(), entity) << name;
    }
    // One header rule object serves every type that lists it.
    const auto* a = HttpType("200 OK")->AsMembered();
    const auto* b = HttpType("GET")->AsMembered();
    EXPECT_EQ(a->GetMbr(a->GetMbrIdxByName("Date")).pDTD, b->GetMbr(b->GetMbrIdxByName("Date")).pDTD);
}

TEST(HttpMessageTypes, UnlistedHeadersAreExtensionLines)
{
    // 205 lists no entity header: Content-Type is an extension line there, a member in 200.
    const std::string headers = "Content-Type: text/plain\r\nX-Trace: 1\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n";
    CMessage reset = DecodeAtHttp("HTTP/1.1 205 Reset Content\r\n" + headers);
    ASSERT_TRUE(reset.ok()) << reset.messages;
    const CZuDVArray* ext = CTextPDU::GetExtList(reset.val.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->GetSize(), 2);
    EXPECT_EQ(Chars(At(ext->GetElement(0), "header-name")), "Content-Type");
    EXPECT_EQ(Chars(At(ext->GetElement(1), "header-name")), "X-Trace");
    EXPECT_NE(At(reset.val.get(), "Date"), nullptr);

    CMessage ok = DecodeAtHttp("HTTP/1.1 200 OK\r\n" + headers);
    ASSERT_TRUE(ok.ok()) << ok.messages;
    EXPECT_EQ(Write(At(ok.val.get(), "Content-Type/media-type/subtype")), "plain");
    ASSERT_NE(CTextPDU::GetExtList(ok.val.get()), nullptr);
    EXPECT_EQ(CTextPDU::GetExtList(ok.val.get())->GetSize(), 1);

    // The extension response lists no header at all.
    CMessage custom = DecodeAtHttp("HTTP/1.1 299 Custom\r\n" + headers + "body");
    ASSERT_TRUE(custom.ok()) << custom.messages;
    EXPECT_EQ(CTextPDU::GetExtList(custom.val.get())->GetSize(), 3);
    EXPECT_EQ(MemberNames(HttpType("extension-response")), (std::vector<std::string>{"Status-Line", "Message-Body"}));
}

TEST(HttpMessageTypes, TypesWithoutBodyEndAfterTheEmptyLine)
{
    const std::string text = "HTTP/1.1 304 Not Modified\r\nETag: \"x\"\r\nContent-Length: 12\r\n\r\n";
    CMessage m = DecodeAtHttp(text);
    ASSERT_TRUE(m.ok()) << m.messages;
    EXPECT_EQ(m.type, "304 Not Modified");
    EXPECT_EQ(m.endBit, static_cast<int32_t>(text.size() * 8));
    EXPECT_EQ(Number(At(m.val.get(), "Content-Length/length")), 12);
}

// A type made from its defaults writes the status line of its code and reads back as that type.
TEST(HttpMessageTypes, DefaultResponsesEncodeTheirStatusLineAndDecodeBack)
{
    for (const std::string& name : httptest::HTTPStatuses()) {
        auto v = NewMessage(name);
        ASSERT_NE(v, nullptr) << name;
        const std::string text = EncodeMessage(v.get());
        EXPECT_EQ(text.substr(0, text.find("\r\n")), "HTTP/1.1 " + name) << name;
        CMessage back = DecodeAtHttp(text);
        EXPECT_EQ(back.type, name);
        EXPECT_TRUE(back.ok()) << name << "\n" << back.messages;
        EXPECT_EQ(EncodeMessage(back.val.get()), text) << name;
    }
    // No default code or phrase for the catch-all.
    auto ext = NewMessage("extension-response");
    EXPECT_EQ(Chars(At(ext.get(), "Status-Line/Reason-Phrase")), "");
}

// A type's code is confined to its own named value.
TEST(HttpMessageTypes, StatusCodeAcceptsOnlyItsOwnCode)
{
    CMessage m = DecodeAtHttp("HTTP/1.1 507 Insufficient Storage\r\n\r\n");
    ASSERT_TRUE(m.ok()) << m.messages;
    auto* code = const_cast<CZuDV*>(At(m.val.get(), "Status-Line/Status-Code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->GetDTD()->Check(code, 0, nullptr));
    ZuAsIntegerDV(code)->SetVal(508);
    EXPECT_FALSE(code->GetDTD()->Check(code, 0, nullptr));
    const auto* dtd = dynamic_cast<const CZuDTDInteger*>(code->GetDTD());
    ASSERT_NE(dtd, nullptr);
    ASSERT_EQ(dtd->GetNamedValCount(), 1);
}

TEST(HttpMessageTypes, ExtensionCodeRefusesTheTablesCodesButTwo)
{
    const CMessageTable& t = MessageTable(1);
    for (const char* code : {"207", "306", "299", "599", "000", "418"})
        EXPECT_TRUE(textvaluetest::Parse(t.Rule("extension-code"), code).ok) << code;
    for (const char* code : {"404", "100", "511", "200"}) {
        auto r = textvaluetest::Parse(t.Rule("extension-code"), code);
        EXPECT_FALSE(r.ok) << code;
        EXPECT_EQ(r.code, 62008) << code;
    }
    EXPECT_FALSE(textvaluetest::Parse(t.Rule("extension-code"), "20").ok);
    // An extension response whose code is one of the table's fails its check.
    CMessage m = DecodeAtHttp("HTTP/1.1 299 Custom\r\n\r\n");
    ASSERT_TRUE(m.ok());
    auto* code = const_cast<CZuDV*>(At(m.val.get(), "Status-Line/Status-Code"));
    ZuAsCharStrDV(code)->SetChars(CZuCharString("404"));
    EXPECT_FALSE(code->GetDTD()->Check(code, 0, nullptr));
    ZuAsCharStrDV(code)->SetChars(CZuCharString("207"));
    EXPECT_TRUE(code->GetDTD()->Check(code, 0, nullptr));
}

TEST(HttpMessageTypes, ArbitraryStatusCodeNamesEveryBuiltInCodeInTableOrder)
{
    const auto* codes = dynamic_cast<const CZuDTDInteger*>(MessageTable(1).Rule("Arbitrary-Status-Code")->AsDTD());
    ASSERT_NE(codes, nullptr);
    const auto& statuses = httptest::HTTPStatuses();
    ASSERT_EQ(codes->GetNamedValCount(), static_cast<int32_t>(statuses.size()));
    for (int32_t i = 0; i < codes->GetNamedValCount(); ++i) {
        const std::string& s = statuses[static_cast<size_t>(i)];
        EXPECT_EQ(Number(codes->GetNamedVal(i).GetVal()), std::stoll(s.substr(0, 3)));
        EXPECT_EQ(std::string(codes->GetNamedVal(i).ident.GetIdText()), s.substr(4));
    }
}

// The legacy text style: "Content-Type" of the obsolete rule, the body "entity-body" over
// octets, and "extension-headers" in the catch-all types.
TEST(HttpMessageTypes, LegacyStyleMembers)
{
    const CMessageTable& legacy = MessageTable(0);
    const auto* ok = legacy.Type("200 OK")->AsMembered();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetMbr(ok->GetMbrCount() - 1).ident.GetId(), CString("entity-body"));
    EXPECT_EQ(ok->GetMbr(ok->GetMbrCount() - 1).pDTD, legacy.Rule("Message-Body octets")->AsDTD());
    const int32_t ct = ok->GetMbrIdxByName("Content-Type");
    ASSERT_GE(ct, 0);
    EXPECT_EQ(ok->GetMbr(ct).pDTD, legacy.Rule("Content-Type-obsolete")->AsDTD());
    EXPECT_EQ(MemberNames(legacy.Type("extension-response")),
              (std::vector<std::string>{"Status-Line", "extension-headers", "entity-body"}));
    EXPECT_EQ(MemberNames(legacy.Type("extension-request")),
              (std::vector<std::string>{"Request-Line", "extension-headers", "entity-body"}));

    // The header lines of a legacy extension response go to its "extension-headers".
    auto* type = ZuAsTextType(legacy.Type("extension-response"));
    auto r = textvaluetest::Parse(type, "HTTP/1.1 299 Custom\r\nA: 1\r\nContent-Length: 2\r\n\r\nxy");
    ASSERT_TRUE(r.ok) << r.error;
    const auto* lines = ZuAsArrayDV(At(r.val.get(), "extension-headers"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetSize(), 2);
}

} // namespace

namespace {

// Written back with its received form, an answer without body octets keeps its "Content-Length"
// (a HEAD answer's or a 304's tells the length of a body it does not carry); written without it,
// or with body octets, the length counts the octets of the body.
TEST(HttpMessageTypes, KeptFormKeepsTheLengthOfABodyNotCarried)
{
    struct CCase
    {
        const char* received;
        DWORD flags;
        const char* written; // null: as received
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-type: text/plain\r\nContent-Length: 12\r\n\r\n", ZU_TXT_KEEP_FORM, nullptr},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 12\r\n\r\n", ZU_TXT_KEEP_FORM, nullptr},
        {"HTTP/1.1 200 OK\r\nContent-type: text/plain\r\nContent-Length: 12\r\n\r\n", 0,
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nContent-Type: text/plain\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", ZU_TXT_KEEP_FORM, nullptr},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.received);
        CMessage m = DecodeAtHttp(c.received, c.flags);
        ASSERT_TRUE(m.ok()) << m.messages;
        EXPECT_EQ(EncodeMessage(m.val.get(), c.flags), c.written ? c.written : c.received);
    }
    // A body set anew takes its length, kept form or not.
    CMessage m = DecodeAtHttp("HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(m.ok()) << m.messages;
    auto* octets = ZuAsOctetStrDV(CZuDVRef(m.val.get(), 0).FindByPath(CZuValPath("Message-Body", "data", "octets")));
    ASSERT_NE(octets, nullptr);
    octets->SetSize(2);
    EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM).substr(17, 19), "content-length: 2\r\n");
}

} // namespace
