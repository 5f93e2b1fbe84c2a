// Text PDUs built by hand: headers in any order, repeated and unrecognised headers, the kept
// form, bad and missing headers.
#include "MessageGrammar.h"
#include "TextTestUtil.h"

#include <gtest/gtest.h>

#include <random>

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

namespace {

// Headers whose names decide their lines in different ways: a name without case, one with case
// beside a longer name without case that it begins, and a name whose colon must be followed by
// white space (its leading elements decide, not its literals alone).
struct CNameCaseGrammar : CRequestGrammarPieces
{
    CTextFastLWS requiredWs{FALSE, FALSE, FALSE};
    CZuTextTypeToken exactName{8, TRUE};
    CIMFMessage message;

    CNameCaseGrammar()
    {
        exactName.AddLiteral(nullptr, CZuCharString("Exact"), TRUE);
        message.AddMember("Request-Line", &requestLine, FALSE);
        message.BeginHeaders();
        auto exact = std::make_unique<CTextIEStruct>();
        exact->AddLeadingElem(&exactName, 0);
        exact->AddLeadingElem(&colon, 0);
        exact->AddLeadingElem(&ows, 0);
        exact->AddMember("value", &value);
        message.AddMember("Exact", exact.get(), TRUE);
        headers.push_back(std::move(exact));
        message.AddMember("Exactly", ValueHeader("Exactly"), TRUE);
        auto* spaced = Header<CTextIEStruct>("Spaced");
        spaced->RemoveElem(2);
        spaced->AddLeadingElem(&requiredWs, 0);
        spaced->AddMember("value", &value);
        message.AddMember("Spaced", spaced, TRUE);
        message.AddMember("Host", ValueHeader("Host"), TRUE);
        message.EndHeaders();
        message.SetExtensionRule(&extension);
        message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

} // namespace

TEST(TextPDU, HeaderLinesMatchTheWholeNameWithItsCaseAndItsColon)
{
    struct CCase
    {
        const char* line;
        const char* member; // null: the line goes to the unrecognised lines
        const char* value;  // the member's (or the unrecognised line's) value
    };
    const CCase cases[] = {
        {"Exact: 1", "Exact", "1"},
        {"exact: 1", nullptr, "1"}, // the name has case; no other header takes it
        {"EXACT:1", nullptr, "1"},
        {"Exactly: 2", "Exactly", "2"},            // begins with the name that has case
        {"eXACTLY:2", "Exactly", "2"},             // and has none itself
        {"Exactlyx: 3", nullptr, "3"},             // a longer name than any header's
        {"Exac: 4", nullptr, "4"},                 // a shorter one
        {"Spaced: 5", "Spaced", "5"},              // white space after the colon, as the header asks
        {"spaced:\t5", "Spaced", "5"},             // a tab is white space too
        {"Spaced:5", nullptr, "5"},                // none: the name alone does not decide
        {"Host:h", "Host", "h"},                   // white space after the colon that may be empty
        {"HOST:   h", "Host", "h"},                // or longer
        {"Host: a,\r\n b", "Host", "a,\r\n b"},    // a folded value
        {"X-Fold: a\r\n\tb", nullptr, "a\r\n\tb"}, // on an unrecognised line too
    };
    CNameCaseGrammar g;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.line);
        auto v = NewVal(g.message);
        CZuExceptions errors;
        const std::string text = std::string("GET /x HTTP/1.1\r\n") + c.line + "\r\n\r\n";
        EXPECT_EQ(0, Decode(g.message, v.get(), text, errors, ZU_TXT_KEEP_FORM));
        const CZuDVStructured* sv = Struct(v.get());
        int32_t present = 0;
        for (const char* m : {"Exact", "Exactly", "Spaced", "Host"})
            if (sv->GetSubValByName(m)) ++present;
        const CZuDVArray* ext = CTextPDU::GetExtList(v.get());
        if (c.member) {
            const auto* h = Struct(sv->GetSubValByName(c.member));
            ASSERT_NE(nullptr, h);
            EXPECT_EQ(1, present);
            EXPECT_TRUE(!ext || ext->GetSize() == 0);
            EXPECT_EQ(c.value, Chars(h->GetSubValByName("value")));
        } else {
            EXPECT_EQ(0, present);
            ASSERT_NE(nullptr, ext);
            ASSERT_EQ(1, ext->GetSize());
            EXPECT_EQ(c.value, Chars(Struct(ext->GetElement(0))->GetSubValByName("value")));
        }
        EXPECT_EQ(text, Encode(g.message, v.get(), ZU_TXT_KEEP_FORM));
    }
}

namespace {

// A message whose header members answer for a line both by their name keys (the message's own
// choice) and by decoding their leading elements (the general match).
class CProbeMessage : public CIMFMessage
{
public:
    BOOL ByKeys(int32_t i, const CZuCharString& text) const { return HeaderLineMatches(GetNameKeys(), i, text, 0); }
    BOOL ByElements(int32_t i, const CZuCharString& text) const
    {
        return MatchHeader(m_headerIEs[static_cast<size_t>(i)], m_mbrTypes[static_cast<size_t>(i)], text, 0);
    }
};

// Names that share beginnings and ends, with and without case.
struct CProbeGrammar : CRequestGrammarPieces
{
    CZuTextTypeToken exactName{8, TRUE};
    CProbeMessage message;

    CProbeGrammar()
    {
        exactName.AddLiteral(nullptr, CZuCharString("Content-Exact"), TRUE);
        message.AddMember("Request-Line", &requestLine, FALSE);
        message.BeginHeaders();
        for (const char* n : {"Content-Length", "Content-Type", "Content-Encoding", "Content-Transfer-Encoding", "C",
                              "Host", "X-Req", "X-Request-Id"})
            message.AddMember(n, ValueHeader(n), TRUE);
        auto exact = std::make_unique<CTextIEStruct>();
        exact->AddLeadingElem(&exactName, 0);
        exact->AddLeadingElem(&colon, 0);
        exact->AddLeadingElem(&ows, 0);
        exact->AddMember("value", &value);
        message.AddMember("Content-Exact", exact.get(), TRUE);
        headers.push_back(std::move(exact));
        message.EndHeaders();
        message.SetExtensionRule(&extension);
        message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

} // namespace

TEST(TextPDU, NameKeysAnswerAsTheLeadingElementsOnRandomLines)
{
    CProbeGrammar g;
    const char* names[] = {"Content-Length",
                           "Content-Type",
                           "Content-Encoding",
                           "Content-Transfer-Encoding",
                           "Content-Exact",
                           "Content-",
                           "C",
                           "Host",
                           "X-Req",
                           "X-Request-Id",
                           "Hostname",
                           "Content-Lengthy"};
    const char garble[] = ":; \t\r\nAz-\x80";
    std::mt19937 rng(20261231);
    for (int round = 0; round < 2000; ++round) {
        std::string line = names[rng() % (sizeof(names) / sizeof(names[0]))];
        for (char& c : line) {
            if (rng() % 3 == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
            if (rng() % 25 == 0) c = garble[rng() % (sizeof(garble) - 1)];
        }
        if (rng() % 8) line += ':';
        if (rng() % 2) line += rng() % 2 ? " " : "\t";
        if (rng() % 8 == 0) line = line.substr(0, rng() % (line.size() + 1));
        line += "v\r\n";
        SCOPED_TRACE(::testing::PrintToString(line));
        const CZuCharString text(CString(line.data(), static_cast<int>(line.size())));
        for (int32_t i = g.message.GetFirstHeader(); i < g.message.GetHeaderEnd(); ++i)
            EXPECT_EQ(g.message.ByElements(i, text), g.message.ByKeys(i, text)) << "member " << i;
    }
}

namespace {

// A random request over the message grammar: its headers in any order, with letters of their
// names in either case, some lines garbled, folded or unknown.
std::string RandomRequest(std::mt19937& rng)
{
    const char* lines[] = {"Host: h.example",
                           "Content-Length: 3",
                           "Via: a, b",
                           "Via: c",
                           "Content-Type: text/plain; charset=utf-8",
                           "Content-Type: multipart/mixed; boundary=xyz",
                           "X-Req: 1",
                           "Accept: */*",
                           "Cookie: a=b",
                           "Content-Encoding: gzip",
                           "Transfer-Encoding: chunked",
                           "MIME-Version: 1.0"};
    std::string m = rng() % 2 ? "POST /p HTTP/1.1\r\n" : "HTTP/1.1 200 OK\r\n";
    for (size_t n = rng() % 9; n > 0; --n) {
        std::string line = lines[rng() % (sizeof(lines) / sizeof(lines[0]))];
        for (char& c : line) {
            if (rng() % 4 == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (rng() % 60 == 0) c = ":\r\n \x80"[rng() % 5];
        }
        if (rng() % 10 == 0) line += "\r\n folded";
        m += line + "\r\n";
    }
    return m + "\r\nabc";
}

struct COutcome
{
    std::vector<int32_t> codes;
    std::string text; // the encoding, or what it threw
};

// The top byte of the encoding flags: 1 caches every value's first encoding, 0xFF none.
// With suspended, the decoding runs while the caller holds the value's change notification.
COutcome DecodeAndEncode(CZuTextType& type, CZuDV* v, const std::string& text, DWORD flags, DWORD threshold,
                         bool suspended = false)
{
    COutcome o;
    CZuExceptions errors;
    if (suspended) {
        CZuChangeGuard guard(v, FALSE);
        Decode(type, v, text, errors, flags);
    } else {
        Decode(type, v, text, errors, flags);
    }
    o.codes = Codes(errors);
    for (int i = 0; i < 2; ++i) {
        try {
            o.text = Encode(type, v, threshold | flags);
        } catch (CExceptionEx& e) {
            o.text = std::string("threw ") + e.GetDescription();
        }
    }
    return o;
}

// Whether some value of the tree is still suspended after its decoding.
void ExpectNoneSuspended(const CZuDV* v)
{
    EXPECT_FALSE(v->IsSuspended());
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) ExpectNoneSuspended(s);
}

} // namespace

TEST(TextPDU, RandomMessagesDecodeIntoCachedTreesAsIntoUncachedOnes)
{
    CMessageGrammar g(false, true);
    std::mt19937 rng(20261232);
    std::string previous = RandomRequest(rng);
    for (int round = 0; round < 150; ++round) {
        const std::string text = RandomRequest(rng);
        const struct
        {
            DWORD flags;
            bool suspended;
        } variants[] = {{0, false}, {ZU_TXT_KEEP_FORM, false}, {0, true}};
        for (const auto& variant : variants) {
            const DWORD flags = variant.flags;
            const bool suspended = variant.suspended;
            SCOPED_TRACE(::testing::Message()
                         << "after " << ::testing::PrintToString(previous) << " " << ::testing::PrintToString(text)
                         << " flags " << flags << (suspended ? " suspended" : ""));
            // Two trees of the same history, one whose values cached their encodings in between:
            // the second decoding leaves no cached text of the first behind.
            auto plain = NewVal(g.message);
            DecodeAndEncode(g.message, plain.get(), previous, flags, 0xFF000000u);
            const COutcome want = DecodeAndEncode(g.message, plain.get(), text, flags, 0xFF000000u, suspended);
            auto cached = NewVal(g.message);
            DecodeAndEncode(g.message, cached.get(), previous, flags, 0x01000000u);
            const COutcome got = DecodeAndEncode(g.message, cached.get(), text, flags, 0x01000000u, suspended);
            EXPECT_EQ(want.codes, got.codes);
            EXPECT_EQ(want.text, got.text);
            ExpectNoneSuspended(cached.get());
        }
        previous = text;
    }
}

TEST(TextPDU, ABodyCodedAfterItsHeadersIsNotSentFromAStaleCache)
{
    CMessageGrammar g(false, true);
    const std::string text = "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
    auto cached = NewVal(g.message);
    auto plain = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, cached.get(), text, errors, ZU_TXT_KEEP_FORM));
    ASSERT_EQ(0, Decode(g.message, plain.get(), text, errors, ZU_TXT_KEEP_FORM));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(text, Encode(g.message, cached.get(), 0x01000000u | ZU_TXT_KEEP_FORM));
    // Without its coding header the body goes as it is.
    for (CZuDV* v : {cached.get(), plain.get()}) {
        auto* sv = static_cast<CZuDVStructured*>(v);
        sv->DeleteSubVal(sv->FindMbrIdx("Transfer-Encoding"));
    }
    const std::string want = Encode(g.message, plain.get(), 0xFF000000u | ZU_TXT_KEEP_FORM);
    EXPECT_EQ("POST /p HTTP/1.1\r\n\r\nabc", want);
    EXPECT_EQ(want, Encode(g.message, cached.get(), 0x01000000u | ZU_TXT_KEEP_FORM));
}

TEST(TextPDU, RepeatedAndMissingHeadersAreToldApartForAnyNumberOfMembers)
{
    // Counts below, at and past the members whose marks the message keeps on the stack.
    for (const int32_t count : {2, 47, 48, 49, 120}) {
        SCOPED_TRACE(count);
        CRequestGrammarPieces p;
        CIMFMessage message;
        message.AddMember("Request-Line", &p.requestLine, FALSE);
        message.BeginHeaders();
        std::vector<std::string> names;
        for (int32_t k = 0; k < count; ++k) {
            names.push_back("H" + std::to_string(k));
            // The last header is mandatory and never sent.
            message.AddMember(names.back().c_str(), p.ValueHeader(names.back().c_str()), k + 1 < count);
        }
        message.EndHeaders();
        message.SetExtensionRule(&p.extension);
        message.CZuTextTypeStruct::AddMember("body", &p.body);
        std::string text = "GET /x HTTP/1.1\r\n";
        for (int32_t k = count - 2; k >= 0; --k)
            text += names[static_cast<size_t>(k)] + ": v" + std::to_string(k) + "\r\n";
        text += names[0] + ": again\r\n\r\n";
        auto v = NewVal(message);
        CZuExceptions errors;
        Decode(message, v.get(), text, errors);
        EXPECT_EQ(Codes(errors), (std::vector<int32_t>{ZU_ERR_TXT_REPEATED, ZU_ERR_MANDATORY_MISSING}));
        const CZuDVStructured* sv = Struct(v.get());
        for (int32_t k = 0; k + 1 < count; ++k) {
            const auto* h = Struct(sv->GetSubValByName(names[static_cast<size_t>(k)].c_str()));
            ASSERT_NE(nullptr, h) << k;
            EXPECT_EQ("v" + std::to_string(k), Chars(h->GetSubValByName("value")));
        }
    }
}
