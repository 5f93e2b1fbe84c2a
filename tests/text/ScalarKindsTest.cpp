// Strings, tokens, tokens with grammar, integers and reals as text.
#include "TextTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace txttest;

namespace {

int64_t IntOf(const CZuDV* v)
{
    return static_cast<const CZuDVInteger*>(v)->GetVal();
}

// The octets a random text is made of: letters of both cases, digits, punctuation, white space,
// line ends and octets past ASCII, so that alphabets and literals meet all kinds of neighbours.
const char kOctetPool[] = "aAzZmM09:;,=/-_ \t\r\n\x7F\x80\xFF";

std::string RandomText(std::mt19937& rng, size_t maxLength)
{
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s)
        c = kOctetPool[rng() % (sizeof(kOctetPool) - 1)];
    return s;
}

// The text in the code form: the general path of the kinds, one code at a time.
CZuCharString CodesOf(const std::string& text)
{
    CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
    chars.Widen();
    return chars;
}

struct CDecoded
{
    BOOL ok;
    int32_t pos;
    std::string value;
};

CDecoded DecodeChars(const CZuTextType& type, const CZuCharString& text, int32_t start, DWORD flags)
{
    auto v = ZuNewTextDV(type.AsDTD(), 0);
    CZuTextType::ErrorTrace trace;
    CDecoded d{FALSE, start, {}};
    d.ok = DecodeTextAt(&type, v.get(), text, d.pos, trace, -1, flags);
    const CZuCharString& got = ZuAsCharStrDV(v.get())->GetChars();
    for (int32_t i = 0; i < got.GetLength(); ++i)
        d.value += static_cast<char>(got.GetAt(i));
    return d;
}

TEST(TextStr, NarrowTextsReadAsTheCodeFormAndTheAlphabetSay)
{
    std::mt19937 rng(20261228);
    for (int round = 0; round < 300; ++round) {
        CZuTextTypeStr s(8, FALSE);
        std::set<int32_t> permitted, tolerated;
        for (int r = 0, n = 1 + static_cast<int>(rng() % 3); r < n; ++r) {
            const int32_t from = static_cast<int32_t>(rng() % 256);
            const int32_t to = std::min(255, from + static_cast<int32_t>(rng() % 40));
            const bool tolerant = rng() % 3 == 0;
            if (tolerant)
                s.AddTolerantCharRange(static_cast<DWORD>(from), static_cast<DWORD>(to));
            else
                s.AddCharRange(static_cast<DWORD>(from), static_cast<DWORD>(to));
            for (int32_t c = from; c <= to; ++c)
                (tolerant ? tolerated : permitted).insert(c);
        }
        if (permitted.empty()) {
            s.AddCharRange('a', 'a');
            permitted.insert('a');
        }
        const int32_t minSize = static_cast<int32_t>(rng() % 3);
        s.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(static_cast<uint32_t>(minSize), 0x7FFFFFFF));
        for (int t = 0; t < 10; ++t) {
            const std::string text = RandomText(rng, 24);
            const int32_t start = text.empty() ? 0 : static_cast<int32_t>(rng() % text.size());
            for (const DWORD flags : {DWORD(0), ZU_TXT_STRICT}) {
                SCOPED_TRACE(::testing::Message() << "round " << round << " text " << ::testing::PrintToString(text)
                                                  << " start " << start << " flags " << flags);
                int32_t end = start;
                while (end < static_cast<int32_t>(text.size())) {
                    const auto c = static_cast<int32_t>(static_cast<BYTE>(text[static_cast<size_t>(end)]));
                    if (!permitted.count(c) && (flags == ZU_TXT_STRICT || !tolerated.count(c))) break;
                    ++end;
                }
                const CDecoded narrow =
                    DecodeChars(s, CZuCharString(CString(text.data(), static_cast<int>(text.size()))), start, flags);
                const CDecoded codes = DecodeChars(s, CodesOf(text), start, flags);
                const bool ok = end - start >= minSize;
                EXPECT_EQ(ok, narrow.ok != FALSE);
                EXPECT_EQ(ok ? end : start, narrow.pos);
                EXPECT_EQ(ok ? text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)) : "",
                          narrow.value);
                EXPECT_EQ(codes.ok, narrow.ok);
                EXPECT_EQ(codes.pos, narrow.pos);
                EXPECT_EQ(codes.value, narrow.value);
            }
        }
    }
}

TEST(TextToken, NarrowTextsMatchLiteralsAsTheCodeFormDoes)
{
    std::mt19937 rng(20261229);
    for (int round = 0; round < 300; ++round) {
        const bool caseSensitive = rng() % 2 == 0;
        CZuTextTypeToken t(8, caseSensitive);
        std::vector<std::string> literals;
        for (int l = 0, n = 1 + static_cast<int>(rng() % 3); l < n; ++l) {
            // Mostly one octet, as the punctuation of header lines, sometimes more.
            std::string lit = RandomText(rng, rng() % 3 == 0 ? 3 : 1);
            if (lit.empty()) lit = ":";
            literals.push_back(lit);
            t.AddLiteral(nullptr, CZuCharString(CString(lit.data(), static_cast<int>(lit.size()))), l == 0);
        }
        const auto fold = [&](char c) {
            return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        for (int k = 0; k < 10; ++k) {
            std::string text = RandomText(rng, 6);
            if (rng() % 2) text.insert(0, literals[rng() % literals.size()]);
            SCOPED_TRACE(::testing::Message() << "round " << round << " text " << ::testing::PrintToString(text)
                                              << " case " << caseSensitive);
            std::string want;
            bool found = false;
            for (const std::string& lit : literals) {
                if (lit.size() > text.size()) continue;
                bool same = true;
                for (size_t i = 0; i < lit.size() && same; ++i)
                    same = fold(lit[i]) == fold(text[i]);
                if (same) {
                    want = text.substr(0, lit.size());
                    found = true;
                    break;
                }
            }
            const CDecoded narrow =
                DecodeChars(t, CZuCharString(CString(text.data(), static_cast<int>(text.size()))), 0, 0);
            const CDecoded codes = DecodeChars(t, CodesOf(text), 0, 0);
            EXPECT_EQ(found, narrow.ok != FALSE);
            EXPECT_EQ(found ? static_cast<int32_t>(want.size()) : 0, narrow.pos);
            if (found) {
                EXPECT_EQ(want, narrow.value);
            }
            EXPECT_EQ(codes.ok, narrow.ok);
            EXPECT_EQ(codes.pos, narrow.pos);
            EXPECT_EQ(codes.value, narrow.value);
        }
    }
}

TEST(TextStr, NoAlphabetReadsEverythingUpToTheMaximum)
{
    CZuTextTypeStr s(8, FALSE);
    s.GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(1, 4));
    auto v = NewVal(s);
    auto r = DecodeDirect(s, v.get(), "abcdef");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 4);
    EXPECT_EQ(Chars(v.get()), "abcd");
    auto end = DecodeDirect(s, v.get(), "abcdef", 0, 6);
    EXPECT_FALSE(end.ok);
    EXPECT_EQ(end.trace.current.nCode, 62022);
    EXPECT_STREQ(end.trace.current.strText, "Wrong string size");
    EXPECT_EQ(end.trace.current.nPos, 6);
    EXPECT_EQ(Chars(v.get()), "");
}

TEST(TextStr, ToleratedCharactersEndTheStringWhenStrict)
{
    CZuTextTypeStr s(8, FALSE);
    s.AddCharRange('a', 'z');
    s.AddTolerantCharRange('_', '_');
    auto v = NewVal(s);
    EXPECT_EQ(DecodeDirect(s, v.get(), "ab_cd!").pos, 5);
    EXPECT_EQ(DecodeDirect(s, v.get(), "ab_cd!", ZU_TXT_STRICT).pos, 2);
}

TEST(TextStr, DefaultValueAndRoundTrip)
{
    CZuTextTypeStr s(8, FALSE);
    s.SetDefaultValue(CZuCharString("dflt"));
    auto v = NewVal(s, ZU_DV_SAMPLE);
    EXPECT_EQ(Chars(v.get()), "dflt");
    auto plain = NewVal(s, ZU_DV_SAMPLE | ZU_DV_NOSAMPLE);
    EXPECT_EQ(Chars(plain.get()), "");
    CZuExceptions errors;
    Decode(s, v.get(), "any text\r\n", errors);
    EXPECT_EQ(Encode(s, v.get()), "any text\r\n");
}

TEST(TextToken, FirstMatchingLiteralWins)
{
    auto t = Token({"GET", "GETX"});
    auto v = NewVal(*t);
    auto r = DecodeDirect(*t, v.get(), "GETX");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 3);
    EXPECT_EQ(Chars(v.get()), "GET");
}

TEST(TextToken, CaseInsensitiveKeepsTheReceivedCase)
{
    auto t = Token({"Content-Length"}, FALSE);
    auto v = NewVal(*t);
    EXPECT_TRUE(DecodeDirect(*t, v.get(), "content-length: 5").ok);
    EXPECT_EQ(Chars(v.get()), "content-length");
    EXPECT_EQ(Encode(*t, v.get()), "content-length");
    auto cs = Token({"Content-Length"}, TRUE);
    auto f = DecodeDirect(*cs, nullptr, "content-length");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.trace.current.nCode, 62004);
    EXPECT_EQ(f.trace.current.nPos, 0);
}

TEST(TextToken, FixedText)
{
    EXPECT_TRUE(Token({"\r\n"})->IsFixedText());
    EXPECT_FALSE(Token({"a", "b"})->IsFixedText());
    EXPECT_FALSE(Token({"abc"}, FALSE)->IsFixedText());
    EXPECT_TRUE(Token({"1:"}, FALSE)->IsFixedText());
}

TEST(TextToken, CreateDVPicksDefaultOrRandomLiteral)
{
    auto t = std::make_unique<CZuTextTypeToken>(8, TRUE);
    t->AddLiteral(nullptr, CZuCharString("a"), FALSE);
    t->AddLiteral(nullptr, CZuCharString("b"), TRUE);
    t->AddLiteral(nullptr, 'c', FALSE);
    EXPECT_EQ(Chars(NewVal(*t, ZU_DV_SAMPLE).get()), "b");
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(Chars(NewVal(*t, ZU_DV_RANDOM).get()));
    EXPECT_EQ(seen.size(), 3u);
}

TEST(TextToken, CompactLiteralWhenAskedFor)
{
    // A header name with its compact form ("Content-Length" / "l"), as an element.
    auto name = Token({"Content-Length", "l"});
    name->SetOptions(ZU_TXT_OPT_COMPACT_LITERAL);
    CZuTextTypeStr s(8, TRUE);
    s.AddLeadingElem(name.get(), 0);
    auto v = NewVal(s);
    EXPECT_EQ(Encode(s, v.get(), ZU_TXT_COMPACT), "l");
    EXPECT_EQ(Encode(s, v.get()), "Content-Length");
}

struct CIntCase
{
    const char* text;
    uint32_t maxDigits;
    int32_t minDigits;
    int32_t base;
    BOOL isUnsigned;
    BOOL spacePad;
    BOOL sign;
    bool ok;
    int64_t value;
    int32_t end;
    const char* reencoded; // with the kept form
};

TEST(TextInteger, DecodeTable)
{
    const CIntCase cases[] = {
        {"0042", 4, 1, 10, TRUE, FALSE, FALSE, true, 42, 4, "0042"},
        {"42", 4, 1, 10, TRUE, FALSE, FALSE, true, 42, 2, "42"},
        {"-0000", 4, 4, 10, FALSE, FALSE, TRUE, true, 0, 5, "-0000"},
        {"+0130", 4, 4, 10, FALSE, FALSE, TRUE, true, 130, 5, "+0130"},
        {"-0130", 4, 4, 10, FALSE, FALSE, TRUE, true, -130, 5, "-0130"},
        {"0130", 4, 4, 10, FALSE, FALSE, TRUE, false, 0, 0, nullptr},
        {"0x1F", 8, 1, -1, FALSE, FALSE, FALSE, true, 31, 4, "31"},
        {"0x", 8, 1, -1, FALSE, FALSE, FALSE, true, 0, 1, "0"},
        {"ff", 8, 1, 16, TRUE, FALSE, FALSE, true, 255, 2, "ff"},
        {"FF", 8, 1, 16, TRUE, FALSE, FALSE, true, 255, 2, "FF"},
        {"fF", 8, 1, 16, TRUE, FALSE, FALSE, true, 255, 2, "ff"},
        {"  12", 4, 4, 10, TRUE, TRUE, FALSE, true, 12, 4, "  12"},
        {"-7x", 3, 1, 10, FALSE, FALSE, FALSE, true, -7, 2, "-7"},
        {"-7", 3, 1, 10, TRUE, FALSE, FALSE, false, 0, 0, nullptr},
        {"200 OK", 3, 3, 10, TRUE, FALSE, FALSE, true, 200, 3, "200"},
        {"12345", 3, 1, 10, TRUE, FALSE, FALSE, true, 123, 3, "123"},
        {"x", 3, 1, 10, TRUE, FALSE, FALSE, false, 0, 0, nullptr},
        {"", 3, 1, 10, TRUE, FALSE, FALSE, false, 0, 0, nullptr},
        {"101", 8, 1, 2, TRUE, FALSE, FALSE, true, 5, 3, "101"},
        {"9223372036854775807", 20, 1, 10, FALSE, FALSE, FALSE, true, INT64_MAX, 19, "9223372036854775807"},
        {"9223372036854775808", 20, 1, 10, FALSE, FALSE, FALSE, false, 0, 0, nullptr},
        {"-9223372036854775808", 20, 1, 10, FALSE, FALSE, FALSE, true, INT64_MIN, 20, "-9223372036854775808"},
        {"18446744073709551615", 20, 1, 10, TRUE, FALSE, FALSE, true, -1, 20, "18446744073709551615"},
        {"18446744073709551616", 20, 1, 10, TRUE, FALSE, FALSE, false, 0, 0, nullptr},
        {"99999999999999999999999", 30, 1, 10, TRUE, FALSE, FALSE, false, 0, 0, nullptr},
        {"ffffffffffffffff", 16, 1, 16, FALSE, FALSE, FALSE, true, -1, 16, "ffffffffffffffff"},
        {"1ffffffffffffffff", 17, 1, 16, FALSE, FALSE, FALSE, false, 0, 0, nullptr},
    };
    for (const CIntCase& c : cases) {
        SCOPED_TRACE(c.text);
        CZuTextTypeInteger t(FALSE, c.maxDigits, c.minDigits, c.base, c.isUnsigned, c.spacePad, 64, c.sign);
        auto v = NewVal(t);
        auto r = DecodeDirect(t, v.get(), c.text, ZU_TXT_KEEP_FORM);
        ASSERT_EQ(r.ok != FALSE, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.trace.current.nCode, 62007);
            EXPECT_EQ(r.pos, 0);
            continue;
        }
        EXPECT_EQ(IntOf(v.get()), c.value);
        EXPECT_EQ(r.pos, c.end);
        EXPECT_EQ(Encode(t, v.get(), ZU_TXT_KEEP_FORM), c.reencoded);
    }
}

TEST(TextInteger, EncodingWithoutTheRecords)
{
    CZuTextTypeInteger count(FALSE, 4, 1, 10, TRUE, FALSE, 64, FALSE);
    auto v = NewVal(count);
    DecodeDirect(count, v.get(), "0042", ZU_TXT_KEEP_FORM);
    EXPECT_EQ(Encode(count, v.get()), "42");
    CZuTextTypeInteger zone(FALSE, 4, 4, 10, FALSE, FALSE, 64, TRUE);
    auto z = NewVal(zone);
    DecodeDirect(zone, z.get(), "-0000", ZU_TXT_KEEP_FORM);
    EXPECT_EQ(Encode(zone, z.get()), "+0000");
    CZuTextTypeInteger hex(FALSE, 8, 1, 16, TRUE, FALSE, 64, FALSE);
    auto h = NewVal(hex);
    static_cast<CZuDVInteger*>(h.get())->SetVal(0xAB);
    EXPECT_EQ(Encode(hex, h.get()), "ab");
    EXPECT_EQ(Encode(hex, h.get(), ZU_TXT_HEX_CASE_FIXED), "AB");
    CZuTextTypeInteger octal(FALSE, 12, 1, 8, FALSE, FALSE, 64, FALSE);
    auto o = NewVal(octal);
    static_cast<CZuDVInteger*>(o.get())->SetVal(-1);
    EXPECT_EQ(Encode(octal, o.get()), "37777777777");
    CZuTextTypeInteger padded(FALSE, 5, 3, 10, FALSE, FALSE, 64, FALSE);
    auto p = NewVal(padded);
    static_cast<CZuDVInteger*>(p.get())->SetVal(-5);
    EXPECT_EQ(Encode(padded, p.get()), "-005");
}

TEST(TextInteger, ConstructorConfinesSmallRanges)
{
    CZuTextTypeInteger status(TRUE, 3, 3, 10, TRUE, FALSE, 64, FALSE);
    ASSERT_EQ(status.GetSetCount(), 1);
    const auto* set = status.GetSetAt(0);
    ASSERT_EQ(set->GetRangeCount(), 1);
    EXPECT_EQ(set->GetRangeAt(0).min, 0);
    EXPECT_EQ(set->GetRangeAt(0).max, 999);
    CZuTextTypeInteger zone(FALSE, 4, 4, 10, FALSE, FALSE, 64, TRUE);
    EXPECT_EQ(zone.GetSetAt(0)->GetRangeAt(0).min, -9999);
    CZuTextTypeInteger big(FALSE, 10, 1, 10, TRUE, FALSE, 64, FALSE);
    EXPECT_EQ(big.GetSetCount(), 0);
}

TEST(TextInteger, DefaultValueSharedWithCopies)
{
    CZuTextTypeInteger status(TRUE, 3, 3, 10, TRUE, FALSE, 64, FALSE);
    status.SetDefaultVal(100);
    EXPECT_EQ(IntOf(NewVal(status, ZU_DV_SAMPLE).get()), 100);
    std::unique_ptr<CZuDTD> copy(status.Clone(FALSE));
    EXPECT_EQ(copy->AsTextType()->GetDefaultDV(), status.GetDefaultDV());
}

TEST(TextReal, ScansDigitsPointAndLeadingSign)
{
    CZuTextTypeReal t;
    auto v = NewVal(t);
    auto r = DecodeDirect(t, v.get(), "-12.50e3");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 6);
    EXPECT_DOUBLE_EQ(static_cast<CZuDVReal*>(v.get())->GetVal(), -12.5);
    auto point = DecodeDirect(t, v.get(), ".x");
    EXPECT_FALSE(point.ok);
    EXPECT_EQ(point.trace.current.nCode, 62007);
    auto none = DecodeDirect(t, v.get(), "abc");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.trace.current.nCode, 62007);
    EXPECT_TRUE(DecodeDirect(t, nullptr, "3.25").ok);
}

} // namespace
