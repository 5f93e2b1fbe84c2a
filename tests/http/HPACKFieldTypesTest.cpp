// The HPACK field types: the prefix integer that owns the low bits of its first octet, the string
// literal at its H bit with the received coding kept, and their errors (61265 for missing bits,
// 62023 for malformed octets, a misplaced string and what cannot be encoded).
#include "protocols/http/HPACKFieldTypes.h"
#include "tests/support/OctetBits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::FromOctets;
using testsupport::Octets;

namespace {

template <class F> int32_t RaisedCode(F f, CString* text = nullptr)
{
    try {
        f();
    } catch (CExceptionEx& e) {
        if (text) *text = e.GetDescription();
        return e.GetCode();
    }
    return 0;
}

std::unique_ptr<CZuDV> NewDV(const CZuDTD& dtd)
{
    return dtd.CreateDV(0, nullptr, -1);
}

std::string Text(const CZuDV* v)
{
    return std::string(static_cast<const CZuDVCharStr*>(v)->GetChars().GetStr().GetString());
}

TEST(HPACKFieldTypes, IntegerOwnsTheLowBitsOfItsFirstOctet)
{
    CHPACKInteger six(6, FALSE, TRUE);
    auto v = NewDV(six);
    // Two bits into the third octet: 0x3F 0x01 is 63 + 1.
    int32_t pos = 18;
    six.DecodeValSpecific(v.get(), FromOctets({0xAA, 0xBB, 0x3F, 0x01}), pos, 0);
    EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), 64);
    EXPECT_EQ(pos, 32);
    // Writing: the members before it wrote the pattern bits.
    CZuBitString bits;
    bits.AppendBits(1, 2, 0);
    six.EncodeValSpecific(v.get(), bits, 0);
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x7F, 0x01}));
    CHPACKInteger five(5, FALSE, TRUE);
    auto big = NewDV(five);
    static_cast<CZuDVInteger*>(big.get())->SetVal(1337);
    CZuBitString c1;
    c1.AppendBits(0, 3, 0);
    five.EncodeValSpecific(big.get(), c1, 0);
    EXPECT_EQ(Octets(c1), (std::vector<int>{0x1F, 0x9A, 0x0A})); // RFC 7541 C.1.2
    // The static helpers with a width of the caller's.
    int32_t p = 3;
    EXPECT_EQ(CHPACKInteger::DecodePrefixedInt(big.get(), 5, c1, p, 0), 1337u);
    EXPECT_EQ(p, 24);
    auto clone = six.Clone(TRUE);
    EXPECT_EQ(dynamic_cast<CHPACKInteger*>(clone.get())->GetPrefix(), 6);
}

TEST(HPACKFieldTypes, IntegerErrors)
{
    CHPACKInteger eight(8, FALSE, TRUE);
    auto v = NewDV(eight);
    int32_t pos = 8;
    CString text;
    EXPECT_EQ(RaisedCode([&] { eight.DecodeValSpecific(v.get(), FromOctets({0x01}), pos, 0); }), 61265);
    pos = 0;
    EXPECT_EQ(RaisedCode([&] { eight.DecodeValSpecific(v.get(), FromOctets({0xFF, 0x80}), pos, 0); }, &text), 62023);
    EXPECT_NE(text.Find("failed to decode huffman-encoded integer"), -1) << text;
    EXPECT_EQ(pos, 0);
    // A value beyond the nine octets of the encoder raises instead of losing its high bits.
    static_cast<CZuDVInteger*>(v.get())->SetVal(static_cast<int64_t>(uint64_t(1) << 63));
    CZuBitString bits;
    EXPECT_EQ(RaisedCode([&] { eight.EncodeValSpecific(v.get(), bits, 0); }), 62023);
    EXPECT_EQ(bits.GetLengthInBits(), 0u);
    static_cast<CZuDVInteger*>(v.get())->SetVal((int64_t(1) << 56) + 254 - 1);
    EXPECT_EQ(RaisedCode([&] { eight.EncodeValSpecific(v.get(), bits, 0); }), 0);
    EXPECT_EQ(bits.GetLengthInBits(), 72u);
}

// The octets of an HPACK integer with a 5-bit prefix (pattern bits clear).
std::vector<uint8_t> PrefixFive(uint64_t v)
{
    std::vector<uint8_t> out;
    if (v < 31) return {static_cast<uint8_t>(v)};
    out.push_back(31);
    v -= 31;
    while (v >= 128) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

// An integer value holds at most 2^63 - 1: a decoded value above it is a decoding error that
// names it and leaves the position, never a negative number; up to it the value is exact.
TEST(HPACKFieldTypes, IntegerBeyondTheLargestValueIsAnError)
{
    const struct
    {
        uint64_t value;
        bool taken;
    } cases[] = {{uint64_t(INT64_MAX) - 1, true},
                 {uint64_t(INT64_MAX), true},
                 {uint64_t(INT64_MAX) + 1, false},
                 {0xF000000000000000ull, false},
                 {UINT64_MAX, false}};
    CHPACKInteger five(5, FALSE, TRUE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<uint8_t> octets = PrefixFive(c.value);
        CZuBitString bits;
        bits.AppendBits(1, 3, 0);
        for (size_t i = 0; i < octets.size(); ++i)
            bits.AppendBits(octets[i], i == 0 ? 5 : 8, 0);
        auto v = NewDV(five);
        int32_t pos = 3;
        CString text;
        const int32_t code = RaisedCode([&] { five.DecodeValSpecific(v.get(), bits, pos, 0); }, &text);
        if (c.taken) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(static_cast<uint64_t>(static_cast<CZuDVInteger*>(v.get())->GetVal()), c.value);
            EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        } else {
            EXPECT_EQ(code, 62023);
            EXPECT_NE(text.Find(std::to_string(c.value).c_str()), -1) << text;
            EXPECT_EQ(pos, 3);
        }
    }
}

TEST(HPACKFieldTypes, StringAtItsHBitWithTheReceivedCoding)
{
    CHPACKCharStr* str = CHPACKCharStr::Default();
    EXPECT_EQ(str, CHPACKCharStr::Default());
    EXPECT_EQ(str->GetPrefix(), 7);
    // RFC 7541 C.4.1: the literal of ":authority" after 82 86 84 41.
    const std::vector<int> block = {0x82, 0x86, 0x84, 0x41, 0x8c, 0xf1, 0xe3, 0xc2, 0xe5,
                                    0xf2, 0x3a, 0x6b, 0xa0, 0xab, 0x90, 0xf4, 0xff};
    auto v = NewDV(*str);
    int32_t pos = 32;
    str->DecodeValSpecific(v.get(), FromOctets(block), pos, ZU_HPACK_KEEP_FORM);
    EXPECT_EQ(Text(v.get()), "www.example.com");
    EXPECT_EQ(pos, 17 * 8);
    EXPECT_EQ(v->GetSenderFlags() << 4, ZU_HPACK_CODING_CHOSEN | ZU_HPACK_CODING_HUFFMAN);
    EXPECT_EQ(v->GetEncPos().valuePos.first, 40); // the text after the length
    CZuBitString again;
    str->EncodeValSpecific(v.get(), again, ZU_HPACK_KEEP_FORM);
    EXPECT_EQ(Octets(again), std::vector<int>(block.begin() + 4, block.end()));

    // A raw literal stays raw under the kept form, though Huffman is shorter; without the flag
    // the shorter coding is chosen.
    std::vector<int> raw = {0x0f};
    for (char c : std::string("www.example.com"))
        raw.push_back(c);
    auto r = NewDV(*str);
    pos = 0;
    str->DecodeValSpecific(r.get(), FromOctets(raw), pos, ZU_HPACK_KEEP_FORM);
    EXPECT_EQ(r->GetSenderFlags() << 4, ZU_HPACK_CODING_CHOSEN);
    CZuBitString kept, chosen, forced;
    str->EncodeValSpecific(r.get(), kept, ZU_HPACK_KEEP_FORM);
    EXPECT_EQ(Octets(kept), raw);
    str->EncodeValSpecific(r.get(), chosen, 0);
    EXPECT_EQ(Octets(chosen), std::vector<int>(block.begin() + 4, block.end()));
    // The option bits choose when the kept form is not asked for.
    str->EncodeValSpecific(v.get(), forced, ZU_HPACK_CODING_CHOSEN);
    EXPECT_EQ(Octets(forced), raw);
}

TEST(HPACKFieldTypes, StringErrors)
{
    CHPACKCharStr three(3);
    auto v = NewDV(three);
    // N = 3: only at positions with position modulo 8 = 4.
    int32_t pos = 4;
    three.DecodeValSpecific(v.get(), FromOctets({0x02, 'h', 'i'}), pos, 0);
    EXPECT_EQ(Text(v.get()), "hi");
    EXPECT_EQ(pos, 24);
    CString text;
    for (int32_t at : {0, 3, 5}) {
        pos = at;
        EXPECT_EQ(RaisedCode(
                      [&] {
                          three.DecodeValSpecific(v.get(), FromOctets({0x02, 'h', 'i'}), pos, 0);
                      },
                      &text),
                  62023)
            << at;
        EXPECT_EQ(pos, at);
        EXPECT_EQ(Text(v.get()), "");
    }
    // More octets announced than remain: 62023 with the literal's text, raw or Huffman.
    CHPACKCharStr* seven = CHPACKCharStr::Default();
    for (const std::vector<int>& bad : {std::vector<int>{0x05, 'a', 'b'}, std::vector<int>{0x85, 0x1f},
                                        std::vector<int>{0x81, 0x18}, std::vector<int>{0x84, 0xff, 0xff, 0xff, 0xff}}) {
        pos = 0;
        EXPECT_EQ(RaisedCode([&] { seven->DecodeValSpecific(v.get(), FromOctets(bad), pos, 0); }, &text), 62023);
        EXPECT_NE(text.Find("failed to decode huffman-encoded string"), -1) << text;
        EXPECT_GT(pos, 0); // never left where it stood
    }
    // Too few bits for the first octet.
    pos = 8;
    EXPECT_EQ(RaisedCode([&] { seven->DecodeValSpecific(v.get(), FromOctets({0x00}), pos, 0); }), 61265);
    auto clone = three.Clone(FALSE);
    EXPECT_EQ(dynamic_cast<CHPACKCharStr*>(clone.get())->GetPrefix(), 3);
}

// The text read without a value is that of the value's decoding through the general entry, and
// it fails exactly where that decoding raises: literals of Appendix C raw and Huffman-coded, a
// long one, cut, garbled and random octets, at every bit position, for prefixes 7 and 3.
TEST(HPACKFieldTypes, ReadTextAnswersAsTheValueDecodes)
{
    std::vector<std::vector<int>> inputs = {
        {0x8c, 0xf1, 0xe3, 0xc2, 0xe5, 0xf2, 0x3a, 0x6b, 0xa0, 0xab, 0x90, 0xf4, 0xff},
        {0x0f, 'w', 'w', 'w', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', '.', 'c', 'o', 'm'},
        {0x85, 0x1f},
        {0x81, 0x18},
        {0x84, 0xff, 0xff, 0xff, 0xff},
        {0x00},
        {0x80},
        {0x7f},
        {0x7f, 0x80},
        {0x82, 0x64, 0x02},
        {0x03, 0x00, 0xff, 0x41}};
    // A raw literal whose decoded text passes the first scratch size, and its Huffman form.
    std::vector<int> longRaw = {0x7f, 0x81, 0x02};
    for (int i = 0; i < 0x7f + 0x81 - 0x80 + 2 * 128; ++i)
        longRaw.push_back('a' + i % 26);
    longRaw.resize(3 + 0x7f + 1 + 0x02 * 128);
    inputs.push_back(longRaw);
    std::vector<int> longHuffman = {0xff, 0x80, 0x01};
    for (int i = 0; i < 255; ++i)
        longHuffman.push_back(0x18); // "a" and "0" codes, five bits each
    inputs.push_back(longHuffman);
    uint32_t seed = 7541;
    for (int n = 0; n < 64; ++n) {
        std::vector<int> garbled(1 + n % 19);
        for (int& b : garbled) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<int>(seed >> 16) & 0xFF;
        }
        if (n % 2) garbled[0] &= 0x8f; // short lengths
        inputs.push_back(garbled);
    }
    CHPACKCharStr three(3);
    int checked = 0, read = 0;
    for (const CHPACKCharStr* type :
         {static_cast<const CHPACKCharStr*>(CHPACKCharStr::Default()), static_cast<const CHPACKCharStr*>(&three)}) {
        for (const std::vector<int>& octets : inputs) {
            for (size_t cut = octets.size(); cut + 2 > octets.size() && cut > 0; --cut) {
                const CZuBitString bits = FromOctets(std::vector<int>(octets.begin(), octets.begin() + cut));
                for (int32_t at = -1; at <= static_cast<int32_t>(bits.GetLengthInBits()); ++at) {
                    auto v = NewDV(*type);
                    int32_t pos = at;
                    bool decoded = true;
                    try {
                        type->Decode(v.get(), bits, pos, nullptr, 0);
                    } catch (const CExceptionEx&) {
                        decoded = false;
                    }
                    CString text("untouched");
                    const bool ok = type->ReadText(bits, at, text);
                    ASSERT_EQ(ok, decoded) << "prefix " << type->GetPrefix() << " at " << at << " of " << cut;
                    if (ok) {
                        EXPECT_EQ(std::string(text.GetString(), static_cast<size_t>(text.GetLength())),
                                  std::string(
                                      static_cast<const CZuDVCharStr*>(v.get())->GetChars().GetStr().GetString(),
                                      static_cast<size_t>(
                                          static_cast<const CZuDVCharStr*>(v.get())->GetChars().GetStr().GetLength())));
                        ++read;
                    } else {
                        EXPECT_EQ(text, CString("untouched"));
                    }
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(read, 40);
    EXPECT_GT(checked, 1000);
}

} // namespace
