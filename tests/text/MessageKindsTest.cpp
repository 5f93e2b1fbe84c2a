// Sender options in the generic encoding, fast line elements, address texts, prefix tests and
// text PDUs built by hand.
#include "TextTestUtil.h"
#include "datatypes/encoding/GenericItems.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <random>

using namespace txttest;

// Sender options.

TEST(TextSenderOpts, GenericEncodingSortsKeysAndKeepsMinusOne)
{
    CZuTextType::CXSenderOpts o;
    o.SetElemText({3, -1}, CZuCharString("c"));
    o.SetElemText({2, 0}, CZuCharString("b"));
    o.SetElemText({2, -1}, CZuCharString("a"));
    CZuBitString bits;
    o.EncodeGeneric(bits);
    // count 3; (2,-1) first: 02 00, FF FF + 8 x FF, 01 00, 61 00.
    const std::string s = Str(bits);
    ASSERT_GE(s.size(), 20u);
    EXPECT_EQ(std::string("\x03\x00\x02\x00\xFF\xFF", 6), s.substr(0, 6));
    EXPECT_EQ(std::string(8, '\xFF'), s.substr(6, 8));
    EXPECT_EQ(std::string("\x01\x00\x61\x00\x02\x00\x00\x00", 8), s.substr(14, 8));
    CZuTextType::CXSenderOpts back;
    int32_t pos = 0;
    back.DecodeGeneric(bits, pos, 2);
    EXPECT_EQ(static_cast<int32_t>(bits.GetLengthInBits()), pos);
    ASSERT_EQ(3, back.GetElemTextCount());
    EXPECT_EQ("a", Str(*back.FindElemText({2, -1})));
    EXPECT_EQ("c", Str(*back.FindElemText({3, -1})));
}

TEST(TextSenderOpts, CountsBeyondTheRemainingBitsAreRefused)
{
    for (int32_t version : {1, 2}) {
        CZuBitString bits;
        if (version == 1)
            ZuWriteGenericNum(bits, 5000, 32);
        else
            ZuWriteGenericLen(bits, uint64_t(5000));
        CZuTextType::CXSenderOpts o;
        int32_t pos = 0;
        EXPECT_ANY_THROW(o.DecodeGeneric(bits, pos, version)) << version;
    }
    CMIMEBodyXSenderOpts body;
    body.m_chunkSizes = {10, 70000};
    body.m_lineBreaks = {76, 152};
    body.m_nGzipOS = 3;
    CZuBitString bits;
    body.EncodeGeneric(bits);
    CMIMEBodyXSenderOpts back;
    int32_t pos = 0;
    back.DecodeGeneric(bits, pos, 2);
    EXPECT_EQ((std::vector<int32_t>{10, 70000 & 0xFFFF}), back.m_chunkSizes);
    EXPECT_EQ(body.m_lineBreaks, back.m_lineBreaks);
    EXPECT_EQ(3, back.m_nGzipOS);
}

TEST(TextSenderOpts, IntegerAndIPv6OptionsRoundTrip)
{
    CZuTextTypeInteger::CXSenderOpts i;
    i.m_nLeadingZeros = 1;
    CTextIPv6Address::CXSenderOpts a;
    a.m_nStyle = 0;
    a.m_nLeadingZeros = 1;
    CZuBitString bi, ba;
    i.EncodeGeneric(bi);
    a.EncodeGeneric(ba);
    EXPECT_EQ(std::string("\x00\x00\x01\x00", 4), Str(bi));
    EXPECT_EQ(std::string("\x00\x00\x00\x01", 4), Str(ba));
}

// Fast elements.

TEST(TextFastElements, PermissiveLineEnds)
{
    struct
    {
        const char* text;
        bool ok;
        int32_t end;
        const char* warning;
    } cases[] = {
        {"\r\nX", true, 2, nullptr},
        {"\nX", true, 1, "CRLF expected, but only LF found"},
        {"\r\r\nX", true, 3, "multiple CR before LF, where single CRLF expected"},
        {"\rX", false, 0, "String must be CRLF-padded"},
    };
    for (const auto& c : cases) {
        auto v = NewVal(*CTextPermissiveCRLF::Shared());
        CDirect d = DecodeDirect(*CTextPermissiveCRLF::Shared(), v.get(), c.text);
        EXPECT_EQ(c.ok, d.ok != FALSE) << c.text;
        EXPECT_EQ(c.end, d.pos) << c.text;
        const CString got =
            c.ok ? (d.trace.items.empty() ? CString() : d.trace.items[0].strText) : d.trace.current.strText;
        EXPECT_STREQ(c.warning ? c.warning : "", got) << c.text;
        if (c.ok) {
            CZuCharString out;
            CZuTextType::ErrorTrace t;
            CTextPermissiveCRLF::Shared()->EncodeText(v.get(), out, t, ZU_TXT_KEEP_FORM);
            EXPECT_EQ(std::string(c.text, static_cast<size_t>(c.end)), Str(out));
            out.Empty();
            CTextPermissiveCRLF::Shared()->EncodeText(v.get(), out, t, 0);
            EXPECT_EQ("\r\n", Str(out));
        }
    }
}

TEST(TextFastElements, RestOfLineAndWhiteSpace)
{
    CTextFastAny folded(FALSE, FALSE, TRUE), plain(FALSE, FALSE, FALSE), padded(TRUE, TRUE, TRUE);
    auto v = NewVal(folded);
    CDirect d = DecodeDirect(folded, v.get(), "abc\r\n def\r\nX");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ("abc\r\n def", Chars(v.get()));
    d = DecodeDirect(plain, v.get(), "ab\ncd");
    EXPECT_EQ(2, d.pos);
    d = DecodeDirect(plain, nullptr, "\r\nx");
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(0, d.pos);
    EXPECT_STREQ("String must be nonempty", d.trace.current.strText);
    d = DecodeDirect(padded, nullptr, "value");
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ("String must be CRLF padded", d.trace.current.strText);
    auto pv = NewVal(padded);
    d = DecodeDirect(padded, pv.get(), "value\nnext", ZU_TXT_KEEP_FORM);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(6, d.pos);
    EXPECT_EQ("value\n", Encode(padded, pv.get(), ZU_TXT_KEEP_FORM));
    EXPECT_EQ("value\r\n", Encode(padded, pv.get()));

    CTextFastLWS lws(FALSE, TRUE, FALSE), lwsCrlf(FALSE, TRUE, TRUE), optional(TRUE, FALSE, FALSE);
    auto w = NewVal(lws);
    d = DecodeDirect(lws, w.get(), " \t\r\n x");
    EXPECT_EQ(5, d.pos);
    EXPECT_EQ(" ", Chars(w.get()));
    EXPECT_EQ(1, DecodeDirect(lws, nullptr, " \r\nx").pos);
    EXPECT_EQ(3, DecodeDirect(lwsCrlf, nullptr, " \r\nx").pos);
    EXPECT_EQ(" ", Encode(lws, w.get()));
    EXPECT_EQ("", Encode(optional, w.get()));
}

TEST(TextFastElements, FoldedRestOfLineEndsAlikeInNarrowAndCodeForms)
{
    struct
    {
        const char* text;
        const char* value;
        int32_t end;
    } cases[] = {
        {"a\rb\r\nX", "a\rb", 3},           // a lone CR belongs to the value
        {"a\r\r\n b\r\nX", "a\r\r\n b", 6}, // folded over a line end with two CRs
        {"a\n\tb\nX", "a\n\tb", 4},         // and over a bare LF
        {"abc", "abc", 3},                  // to the end of the text
        {"abc\r", "abc\r", 4},              // a CR at the end
        {"ab\r\n", "ab", 2},                // a line end at the end is not folded
        {"ab\r\n\r\n x", "ab", 2},          // nor one before an empty line
    };
    CTextFastAny folded(FALSE, FALSE, TRUE);
    for (const auto& c : cases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (wide ? " (codes)" : ""));
            CZuCharString text(c.text);
            if (wide) text.Widen();
            auto v = NewVal(folded);
            CZuTextType::ErrorTrace trace;
            int32_t pos = 0;
            EXPECT_TRUE(DecodeTextAt(&folded, v.get(), text, pos, trace, -1, 0));
            EXPECT_EQ(c.end, pos);
            const CZuCharString& got = ZuAsCharStrDV(v.get())->GetChars();
            std::string value;
            for (int32_t i = 0; i < got.GetLength(); ++i)
                value += static_cast<char>(got.GetAt(i));
            EXPECT_EQ(c.value, value);
            EXPECT_EQ(wide, got.IsWide());
        }
    }
}

TEST(TextFastElements, RestOfLineValuesAreMadeWithTheirPlaceHolderOctets)
{
    const struct
    {
        BOOL mayBeEmpty;
        DWORD creationFlags;
        const char* chars;
    } cases[] = {
        {FALSE, 0, "\xFF"},                  // a value to decode into
        {FALSE, ZU_DV_MBR_DEFAULTS, "\xFF"}, // defaults of members are no sample
        {FALSE, ZU_DV_SAMPLE | 0x4, "\xFF"}, // nor a sample refused by 0x4
        {FALSE, ZU_DV_SAMPLE | 0x20, "a"},   // a sample of letters
        {TRUE, 0, ""},                       // nothing when it may be empty
        {TRUE, ZU_DV_SAMPLE | 0x20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mayBeEmpty << " " << c.creationFlags);
        CTextFastAny any(c.mayBeEmpty, FALSE, FALSE);
        for (int i = 0; i < 2; ++i) {
            auto v = ZuNewTextDV(any.AsDTD(), c.creationFlags);
            const CZuCharString& got = ZuAsCharStrDV(v.get())->GetChars();
            EXPECT_FALSE(got.IsWide());
            EXPECT_EQ(c.chars, Str(got));
            EXPECT_TRUE(v->IsChanged());
        }
    }
}

TEST(TextFastElements, PaddedRestsOfLinesReadTheirLineEndAsTheElementDoes)
{
    // Without the kept form the padding's line end is read on a short path; with it (a value to
    // record the element's text in) the element decodes as any element does.
    std::mt19937 rng(20261233);
    const char pool[] = "\r\r\n\n \tab";
    CTextFastAny padded(FALSE, TRUE, TRUE);
    struct CResult
    {
        BOOL ok;
        int32_t pos;
        std::string value;
        std::vector<std::string> items; // code, position and text of each
        std::string current;
    };
    const auto describe = [](const CZuTextType::ErrorDescrItem& i) {
        return std::to_string(i.nCode) + "@" + std::to_string(i.nPos) + ":" + i.strText.GetString();
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (size_t n = rng() % 16; text.size() < n;)
            text += pool[rng() % (sizeof(pool) - 1)];
        for (const int32_t depth : {0, ZU_TXT_MAX_DEPTH - 2, ZU_TXT_MAX_DEPTH - 1}) {
            SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(text) << " depth " << depth);
            CResult got[2];
            for (int keep = 0; keep < 2; ++keep) {
                const CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
                auto v = ZuNewTextDV(padded.AsDTD(), 0);
                CZuTextType::ErrorTrace trace;
                trace.SetError(ZU_ERR_TXT_STRING, 99, "before"); // an item the caller holds
                trace.nDepth = depth;
                CResult& r = got[keep];
                r.pos = 0;
                r.ok = padded.DecodeText(v.get(), chars, r.pos, trace, -1, keep ? ZU_TXT_KEEP_FORM : 0);
                r.value = Str(ZuAsCharStrDV(v.get())->GetChars());
                for (const auto& i : trace.items)
                    r.items.push_back(describe(i));
                r.current = describe(trace.current);
                EXPECT_EQ(depth, trace.nDepth);
            }
            EXPECT_EQ(got[0].ok, got[1].ok);
            EXPECT_EQ(got[0].pos, got[1].pos);
            EXPECT_EQ(got[0].value, got[1].value);
            EXPECT_EQ(got[0].items, got[1].items);
            EXPECT_EQ(got[0].current, got[1].current);
        }
    }
}

TEST(TextFastElements, RandomRestsOfLinesEndAlikeInNarrowAndCodeForms)
{
    // Long runs of plain octets between line ends, white space and lone CRs, at every start, so
    // that a line end falls at each place of an eight-octet word.
    std::mt19937 rng(20261230);
    const char pool[] = "\r\n \tab:\x80\xFF";
    CTextFastAny folded(TRUE, FALSE, TRUE);
    CTextFastAny plain(TRUE, FALSE, FALSE);
    CTextFastAny padded(FALSE, TRUE, TRUE);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (size_t n = rng() % 40; text.size() < n;)
            text += rng() % 4 ? std::string(rng() % 12, 'v') : std::string(1, pool[rng() % (sizeof(pool) - 1)]);
        const int32_t start = text.empty() ? 0 : static_cast<int32_t>(rng() % text.size());
        for (const CTextFastAny* type : {&folded, &plain, &padded}) {
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << " text " << ::testing::PrintToString(text) << " start " << start);
            struct CResult
            {
                BOOL ok;
                int32_t pos;
                std::string value;
                size_t warnings;
            } got[2];
            for (int wide = 0; wide < 2; ++wide) {
                CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
                if (wide) chars.Widen();
                auto v = ZuNewTextDV(type->AsDTD(), 0);
                CZuTextType::ErrorTrace trace;
                int32_t pos = start;
                got[wide].ok = DecodeTextAt(type, v.get(), chars, pos, trace, -1, 0);
                got[wide].pos = pos;
                const CZuCharString& c = ZuAsCharStrDV(v.get())->GetChars();
                for (int32_t i = 0; i < c.GetLength(); ++i)
                    got[wide].value += static_cast<char>(c.GetAt(i));
                got[wide].warnings = trace.items.size();
            }
            EXPECT_EQ(got[0].ok, got[1].ok);
            EXPECT_EQ(got[0].pos, got[1].pos);
            EXPECT_EQ(got[0].value, got[1].value);
            EXPECT_EQ(got[0].warnings, got[1].warnings);
            if (type == &plain) {
                // Without folding the value ends at the first CR or LF.
                const size_t end = text.find_first_of("\r\n", static_cast<size_t>(start));
                const size_t stop = end == std::string::npos ? text.size() : end;
                EXPECT_EQ(static_cast<int32_t>(stop), got[0].pos);
                EXPECT_EQ(text.substr(static_cast<size_t>(start), stop - static_cast<size_t>(start)), got[0].value);
            }
        }
    }
}

// Address texts.

TEST(TextAddresses, IPv4AndIPv6AsTheSystemReadsThem)
{
    CTextIPv4Address& v4 = *CTextIPv4Address::Shared();
    auto a = NewVal(v4);
    CDirect d = DecodeDirect(v4, a.get(), "192.0.2.1 rest");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(9, d.pos);
    EXPECT_EQ("192.0.2.1", Encode(v4, a.get()));
    for (const char* bad : {"256.1.1.1", "1.2.3", "1..2.3"}) {
        d = DecodeDirect(v4, nullptr, bad);
        EXPECT_FALSE(d.ok) << bad;
        EXPECT_EQ(ZU_ERR_TXT_STRING_ARG, d.trace.current.nCode);
    }
    CTextIPv6Address& v6 = *CTextIPv6Address::Shared();
    struct
    {
        const char* text;
        const char* plain;
    } cases[] = {{"2001:DB8::1", "2001:db8::1"},
                 {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
                 {"2001:db8:0:0:0:0:0:1", "2001:db8::1"},
                 {"2001:db8::1:0:1", "2001:db8::1:0:1"},
                 {"2001:db8:1::1", "2001:db8:1::1"}};
    for (const auto& c : cases) {
        auto v = NewVal(v6);
        d = DecodeDirect(v6, v.get(), c.text, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(d.ok) << c.text;
        BYTE sys[16];
        ASSERT_EQ(1, inet_pton(AF_INET6, c.text, sys));
        EXPECT_EQ(0, memcmp(sys, dynamic_cast<CZuOctetString*>(v.get())->GetData(), 16)) << c.text;
        EXPECT_EQ(c.text, Encode(v6, v.get(), ZU_TXT_KEEP_FORM)) << c.text;
        EXPECT_EQ(c.plain, Encode(v6, v.get())) << c.text;
    }
    d = DecodeDirect(v6, nullptr, "::ffff:192.0.2.1");
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(10, d.pos); // the run ends at the first full stop
    EXPECT_FALSE(DecodeDirect(v6, nullptr, "1:2:3:4:5:6:7:8:9").ok);
}

// Prefix tests.

TEST(TextPrefix, MatchAndDiscriminator)
{
    CZuTextPrefixDiscr get(FALSE, 0);
    get.AddPrefix("GET");
    get.AddPrefix("POST");
    CZuTextPrefixDiscr status(FALSE, ' ');
    status.AddPrefix("HTTP");
    status.AddPrefix("200");
    CZuTextPrefixDiscr any(TRUE, ' ');
    any.AddPrefix("http");
    struct
    {
        const CZuTextPrefixDiscr* test;
        const char* data;
        bool match;
    } cases[] = {{&get, "GET / HTTP/1.1", true},
                 {&get, "GETX", true},
                 {&get, "POST /", false},
                 {&get, "GE", false},
                 {&get, "", false},
                 {&status, "HTTP/1.1 200 OK", true},
                 {&status, "HTTP 200", true},
                 {&status, "HTTP/1.1 2000", true},
                 {&status, "HTTP/1.1  200 OK", false},
                 {&status, "http/1.1 200 OK", false},
                 {&any, "http/1.1 404 x", true},
                 {&any, "HTTX", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.match, c.test->Match(Bits(c.data)) != FALSE) << c.data;

    CPrefixedTextPDU post(0), postx(0);
    CZuTextPrefixDiscr p1, p2;
    p1.AddPrefix("POST");
    p2.AddPrefix("POSTX");
    post.SetTextPrefixDiscr(p1);
    postx.SetTextPrefixDiscr(p2);
    CZuTextTypeStruct plain;
    CZuTypeDiscrByTextPrefix discr;
    int64_t last = -7;
    discr.AddAlternative(post.AsDTD(), 5, &last);
    EXPECT_EQ(5, last);
    EXPECT_EQ(6, discr.GetPrefixCount());
    EXPECT_EQ(nullptr, discr.GetPrefix(0));
    discr.AddAlternative(postx.AsDTD(), 6, nullptr);
    discr.AddAlternative(plain.AsDTD(), 7, &last);
    EXPECT_EQ(7, discr.GetPrefixCount());
    EXPECT_EQ(5, discr.Get(Bits("POSTX / HTTP/1.1"), nullptr));
    CString note;
    EXPECT_EQ(-1, discr.Get(Bits("PUT /"), &note));
    EXPECT_STREQ("text prefix", note);
}
