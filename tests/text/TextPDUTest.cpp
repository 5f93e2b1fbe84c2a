// Text PDUs built by hand: headers in any order, repeated and unrecognised headers, the kept
// form, bad and missing headers.
#include "MessageGrammar.h"
#include "TextTestUtil.h"

#include <gtest/gtest.h>

using namespace txttest;

namespace {

const CZuDVStructured* Struct(const CZuDV* v)
{
    return dynamic_cast<const CZuDVStructured*>(v);
}

std::vector<int32_t> Codes(const CZuExceptions& errors)
{
    std::vector<int32_t> c;
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        c.push_back(errors[i]->GetCode());
    return c;
}

const char kRequest[] = "GET /x HTTP/1.1\r\n"
                        "host:  a.example\r\n"
                        "Via: a,b\r\n"
                        "X-Other:q\r\n"
                        "Content-Length: 3\r\n"
                        "Via: c\r\n"
                        "\r\n"
                        "abc";

} // namespace

TEST(TextPDU, HeadersInAnyOrderAndTheKeptForm)
{
    CMessageGrammar g;
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, v.get(), kRequest, errors, ZU_TXT_KEEP_FORM));
    const CZuDVStructured* sv = Struct(v.get());
    const auto* via = Struct(sv->GetSubValByName("Via"));
    ASSERT_NE(nullptr, via);
    const auto* list = dynamic_cast<const CZuDVArray*>(via->GetSubVal(0));
    ASSERT_EQ(3, list->GetSize());
    EXPECT_EQ("c", Chars(list->GetElement(2)));
    ASSERT_NE(nullptr, CTextPDU::GetExtList(v.get()));
    EXPECT_EQ(1, CTextPDU::GetExtList(v.get())->GetSize());
    EXPECT_EQ(nullptr, sv->GetSubValByName("X-Req"));

    EXPECT_EQ(kRequest, Encode(g.message, v.get(), ZU_TXT_KEEP_FORM));
    EXPECT_EQ("GET /x HTTP/1.1\r\nHost:a.example\r\nContent-Length:3\r\nVia:a\r\nVia:b\r\nVia:c\r\nX-Other:q\r\n"
              "\r\nabc",
              Encode(g.message, v.get()));
    EXPECT_EQ("GET /x HTTP/1.1\r\nHost:a.example\r\nContent-Length:3\r\nVia:a,b,c\r\nX-Other:q\r\n\r\nabc",
              Encode(g.message, v.get(), ZU_TXT_HEADER_ONE_LINE));
    // The generic encoding keeps the received form.
    CZuBitString generic;
    v->GetDTD()->Encode(v.get(), generic, ZU_TXT_METHOD_GENERIC | ZU_TXT_KEEP_FORM);
    auto back = NewVal(g.message);
    int32_t pos = 0;
    back->GetDTD()->Decode(back.get(), generic, pos, nullptr, ZU_TXT_METHOD_GENERIC | ZU_TXT_KEEP_FORM);
    EXPECT_EQ(kRequest, Encode(g.message, back.get(), ZU_TXT_KEEP_FORM));
}

TEST(TextPDU, ContentLengthFollowsTheBody)
{
    CMessageGrammar g;
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, v.get(), "GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", errors));
    auto* body = dynamic_cast<CZuDVOctetStr*>(Struct(v.get())->GetSubValByName("body"));
    body->SetData("hello", 5);
    EXPECT_EQ("GET / HTTP/1.1\r\nContent-Length:5\r\n\r\nhello", Encode(g.message, v.get()));
    body->SetData("x", 1);
    EXPECT_EQ("GET / HTTP/1.1\r\nContent-Length:5\r\n\r\nx", Encode(g.message, v.get(), ZU_TXT_KEEP_CONTENT_LENGTH));
}

TEST(TextPDU, BadDuplicateAndMissingHeaders)
{
    CMessageGrammar g(true);
    // A bare LF warning does not hide the missing mandatory header.
    auto v = NewVal(g.message);
    CZuExceptions errors;
    Decode(g.message, v.get(), "GET / HTTP/1.1\nHost: h\r\n\r\n", errors);
    EXPECT_EQ((std::vector<int32_t>{62023, 61242}), Codes(errors));
    const CZuDV* missing = Struct(v.get())->GetSubValByName("X-Req");
    ASSERT_NE(nullptr, missing);
    EXPECT_NE(nullptr, missing->GetRawData());

    // A duplicate header is reported and its line kept raw; a bad line likewise.
    auto d = NewVal(g.message);
    CZuExceptions e2;
    const char dup[] = "GET / HTTP/1.1\r\nX-Req: r\r\nHost: a\r\nContent-Length: x1\r\nHost: b\r\n \tfolded\r\n\r\n";
    Decode(g.message, d.get(), dup, e2);
    EXPECT_EQ((std::vector<int32_t>{62007, 62018}), Codes(e2));
    EXPECT_NE(nullptr, Struct(d.get())->GetSubValByName("Host")->GetRawData());
    EXPECT_EQ("GET / HTTP/1.1\r\nHost: b\r\n \tfolded\r\nContent-Length: x1\r\nX-Req:r\r\n\r\n",
              Encode(g.message, d.get(), ZU_TXT_KEEP_CONTENT_LENGTH));

    // Headers not followed by an empty line.
    CMessageGrammar plain;
    plain.message.CZuTextType::RemoveElem(0);
    auto n = NewVal(g.message);
    CZuExceptions e3;
    Decode(g.message, n.get(), "GET / HTTP/1.1\r\nX-Req: r\r\nbad line\r\n", e3);
    ASSERT_EQ(1, e3.GetSize());
    EXPECT_STREQ("decoding of text-encoded string failed: No CRLF after headers", e3[0]->GetDescription());
}

TEST(TextPDU, HeaderLinesFindTheirMemberByAnyCaseOfTheirFirstOctet)
{
    struct CCase
    {
        const char* line;
        const char* member; // null: the line goes to the unrecognised lines
    };
    const CCase cases[] = {
        {"HOST: a", "Host"},
        {"host: a", "Host"},
        {"content-encoding: gzip", "Content-Encoding"}, // after Content-Length, which shares the octet
        {"vIA: a", "Via"},
        {"x-req: r", "X-Req"},
        {"Hostname: z", nullptr}, // a name that only begins like a header's
        {"1st: z", nullptr},
        {"Zeta: z", nullptr},
    };
    CMessageGrammar g;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.line);
        auto v = NewVal(g.message);
        CZuExceptions errors;
        EXPECT_EQ(0, Decode(g.message, v.get(), std::string("GET /x HTTP/1.1\r\n") + c.line + "\r\n\r\n", errors));
        const CZuDVStructured* sv = Struct(v.get());
        int32_t present = 0;
        for (const char* m : {"Host", "Content-Length", "Via", "Content-Encoding", "Transfer-Encoding", "X-Req"})
            if (sv->GetSubValByName(m)) ++present;
        const CZuDVArray* ext = CTextPDU::GetExtList(v.get());
        if (c.member) {
            EXPECT_NE(nullptr, sv->GetSubValByName(c.member));
            EXPECT_EQ(1, present);
            EXPECT_TRUE(!ext || ext->GetSize() == 0);
        } else {
            EXPECT_EQ(0, present);
            ASSERT_NE(nullptr, ext);
            EXPECT_EQ(1, ext->GetSize());
        }
    }
}
