// The text encoding of Internet messages with a body length: the body is written first and
// "Content-Length" counts its octets on the wire (a UTF-8 body read by Python's HTTP header
// parser keeps its whole body), flag 0x100000 keeps the value's length, a preamble without a
// multipart body is dropped, and a type without body members is a plain text PDU.
#include "FieldTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

void AppendUTF8(std::string& out, int32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The wire form of a text: its character codes as UTF-8.
std::string Wire(const CZuCharString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        AppendUTF8(out, text.GetAt(i));
    return out;
}

// A POST message: "Request-Line", "Host", "Content-Length" {"length"}, then the body members
// "Message-Body" (a union of "text" and "multipart"), "Multipart Message-Body preamble",
// "Multipart Message-Body epilogue". The fake coder writes the start line and headers as text.
struct CPostTypes : CZuIMFMessageCoder
{
    CZuDTDCharStr text;
    CZuDTDInteger i64{FALSE, 64, FALSE, 0};
    CZuDTDStruct contentLength;
    CZuDTDStruct multipart;
    CZuDTDUnion body;
    CZuDTDStruct message;
    int32_t firstBody = 3;
    bool failHeaders = false;
    bool failBody = false;
    CPostTypes()
    {
        contentLength.AddMbr(CZuIdentified("length"), &i64, FALSE, nullptr);
        multipart.AddMbr(CZuIdentified("parts"), &text, FALSE, nullptr);
        body.AddAlt(CZuIdentified("text"), &text);
        body.AddAlt(CZuIdentified("multipart"), &multipart);
        message.AddMbr(CZuIdentified("Request-Line"), &text, FALSE, nullptr);
        message.AddMbr(CZuIdentified("Host"), &text, FALSE, nullptr);
        message.AddMbr(CZuIdentified("Content-Length"), &contentLength, TRUE, nullptr);
        message.AddMbr(CZuIdentified("Multipart Message-Body preamble"), &text, TRUE, nullptr);
        message.AddMbr(CZuIdentified("Message-Body"), &body, TRUE, nullptr);
        message.AddMbr(CZuIdentified("Multipart Message-Body epilogue"), &text, TRUE, nullptr);
    }
    int32_t GetFirstBodyIdx() const override { return firstBody; }
    BOOL EncodeMbrText(const CZuDV* mbr, int32_t, CZuCharString& out, DWORD) const override
    {
        if (failBody) return FALSE;
        const CZuDV* v = mbr;
        if (auto* u = ZuAsUnionDV(const_cast<CZuDV*>(mbr))) v = u->GetChosenVal();
        if (v == nullptr) return FALSE;
        if (auto* s = ZuAsStructuredDV(const_cast<CZuDV*>(v))) v = s->GetSubVal(0);
        if (auto* c = ZuAsCharStrDV(const_cast<CZuDV*>(v))) {
            out += c->GetChars();
            return TRUE;
        }
        return FALSE;
    }
    BOOL EncodeStartAndHeaders(const CZuDV* val, CZuCharString& out, DWORD) const override
    {
        if (failHeaders) return FALSE;
        auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(val));
        CString head = ZuAsCharStrDV(sv->GetSubValByName("Request-Line"))->GetChars().GetStr() +
                       "\r\nHost: " + ZuAsCharStrDV(sv->GetSubValByName("Host"))->GetChars().GetStr() + "\r\n";
        if (firstBody >= 0)
            if (CZuDV* cl = sv->GetSubValByName("Content-Length")) {
                CString line;
                line.Format("Content-Length: %lld\r\n", static_cast<long long>(GetInt(cl, "length")));
                head += line;
            }
        out += CZuCharString(head + "\r\n");
        return TRUE;
    }

    std::unique_ptr<CZuDV> Post(const CZuCharString& bodyText)
    {
        auto v = NewDV(message);
        Sub(v.get(), "Request-Line")->FromStr("POST /upload HTTP/1.1", nullptr);
        Sub(v.get(), "Host")->FromStr("localhost", nullptr);
        SetInt(Sub(v.get(), "Content-Length"), "length", 999);
        auto* u = dynamic_cast<CZuDVUnion*>(Sub(v.get(), "Message-Body"));
        ZuAsCharStrDV(u->SelectAlt(0, 0))->SetChars(bodyText);
        return v;
    }
};

CZuCharString Codes(std::initializer_list<int32_t> codes)
{
    CZuCharString s;
    for (int32_t c : codes)
        s.AppendChar(c);
    return s;
}

TEST(IMFBodyLength, ContentLengthCountsTheBodyOctets)
{
    CPostTypes t;
    // 12 ASCII characters.
    auto v = t.Post(CZuCharString("hello world!"));
    CZuCharString out("unchanged");
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, v.get(), out, 0));
    EXPECT_EQ(GetInt(Sub(v.get(), "Content-Length"), "length"), 12);
    EXPECT_NE(std::string(out.GetStr().GetString()).find("Content-Length: 12\r\n\r\nhello world!"), std::string::npos);
    EXPECT_EQ(std::string(out.GetStr().GetString()).rfind("unchanged", 0), 0u);

    // 5 characters, 12 octets in UTF-8: "é€𝄞ab".
    auto w = t.Post(Codes({0xE9, 0x20AC, 0x1D11E, 'a', 'b'}));
    CZuCharString wide;
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, w.get(), wide, 0));
    EXPECT_EQ(GetInt(Sub(w.get(), "Content-Length"), "length"), 2 + 3 + 4 + 2);

    // Flag 0x100000: the value's length stays.
    auto k = t.Post(CZuCharString("hello world!"));
    CZuCharString kept;
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, k.get(), kept, 0x100000));
    EXPECT_EQ(GetInt(Sub(k.get(), "Content-Length"), "length"), 999);
}

TEST(IMFBodyLength, PreambleWithoutMultipartIsDroppedUnlessLowerCaseStyle)
{
    CPostTypes t;
    auto v = t.Post(CZuCharString("x"));
    Sub(v.get(), "Multipart Message-Body preamble")->FromStr("pre", nullptr);
    Sub(v.get(), "Multipart Message-Body epilogue")->FromStr("epi", nullptr);
    CZuCharString out;
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, v.get(), out, 0));
    EXPECT_EQ(St(v.get())->GetSubValByName("Multipart Message-Body preamble"), nullptr);
    EXPECT_EQ(St(v.get())->GetSubValByName("Multipart Message-Body epilogue"), nullptr);
    EXPECT_EQ(GetInt(Sub(v.get(), "Content-Length"), "length"), 1);

    // A multipart body keeps them.
    auto m = t.Post(CZuCharString("x"));
    auto* u = dynamic_cast<CZuDVUnion*>(Sub(m.get(), "Message-Body"));
    Sub(u->SelectAlt(1, 0), "parts")->FromStr("--b--", nullptr);
    Sub(m.get(), "Multipart Message-Body preamble")->FromStr("pre", nullptr);
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, m.get(), out, 0));
    EXPECT_NE(St(m.get())->GetSubValByName("Multipart Message-Body preamble"), nullptr);

    // The lower-case text style removes nothing.
    ZuSetTextStyle(1);
    auto l = t.Post(CZuCharString("x"));
    Sub(l.get(), "Multipart Message-Body preamble")->FromStr("pre", nullptr);
    const BOOL ok = ZuEncodeIMFMessageText(t, l.get(), out, 0);
    ZuSetTextStyle(0);
    ASSERT_TRUE(ok);
    EXPECT_NE(St(l.get())->GetSubValByName("Multipart Message-Body preamble"), nullptr);
}

TEST(IMFBodyLength, NoBodyMembersOrAFailureLeaveTheLengthAndTheOutput)
{
    CPostTypes t;
    t.firstBody = -1;
    auto v = t.Post(CZuCharString("hello"));
    CZuCharString out;
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, v.get(), out, 0));
    EXPECT_EQ(GetInt(Sub(v.get(), "Content-Length"), "length"), 999);
    EXPECT_EQ(std::string(out.GetStr().GetString()), "POST /upload HTTP/1.1\r\nHost: localhost\r\n\r\n");

    t.firstBody = 3;
    t.failHeaders = true;
    CZuCharString kept("before");
    EXPECT_FALSE(ZuEncodeIMFMessageText(t, v.get(), kept, 0));
    EXPECT_EQ(std::string(kept.GetStr().GetString()), "before");
    // A body member that cannot be written.
    t.failHeaders = false;
    t.failBody = true;
    auto e = t.Post(CZuCharString("x"));
    EXPECT_FALSE(ZuEncodeIMFMessageText(t, e.get(), kept, 0));
    EXPECT_EQ(std::string(kept.GetStr().GetString()), "before");
}

TEST(IMFBodyLength, PythonReadsTheWholeUTF8Body)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP();
    CPostTypes t;
    const CZuCharString body = Codes({'{', '"', 'n', '"', ':', '"', 0x00FC, 'b', 'e', 'r', ' ', 0x20AC, ' ', 0x1F600,
                                      ' ', 0x4E2D, 0x6587, '"', '}'});
    auto v = t.Post(body);
    CZuCharString out;
    ASSERT_TRUE(ZuEncodeIMFMessageText(t, v.get(), out, 0));
    // The message goes to Python as its wire octets, followed by more data of the connection.
    const std::string wire = Wire(out) + "NEXT";
    const char* code = "import sys, io, http.client\n"
                       "f=io.BytesIO(sys.stdin.buffer.read())\n"
                       "f.readline()\n"
                       "h=http.client.parse_headers(f)\n"
                       "b=f.read(int(h['Content-Length']))\n"
                       "print(b.decode('utf-8').encode('unicode_escape').decode())\n"
                       "print(f.read().decode())\n";
    std::string py;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", code}, wire, py), 0);
    std::string expectBody;
    for (int32_t i = 0; i < body.GetLength(); ++i) {
        const int32_t c = body.GetAt(i);
        char buf[16];
        if (c < 0x80)
            snprintf(buf, sizeof buf, "%c", static_cast<char>(c));
        else if (c < 0x100)
            snprintf(buf, sizeof buf, "\\x%02x", c);
        else if (c < 0x10000)
            snprintf(buf, sizeof buf, "\\u%04x", c);
        else
            snprintf(buf, sizeof buf, "\\U%08x", c);
        expectBody += buf;
    }
    EXPECT_EQ(py, expectBody + "\nNEXT\n");
}

} // namespace
