// The HPACK primitives: the integer and string examples of RFC 7541 Appendix C byte for byte, the
// decoding tree against the one code table, result codes of bad input, and random strings
// against two independent coders (libnghttp2 through the oracle program, python3-hpack).
#include "protocols/http/HPACKPrimitives.h"
#include "tests/http/HPACKCodedInt.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& hex)
{
    Bytes out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s.empty() ? "-" : s;
}

Bytes Str(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

using hpacktest::CodedInt;

Bytes EncodeStr(const Bytes& s, const int32_t* choice, int32_t n = 7)
{
    Bytes out(4 * s.size() + 12, 0); // a forced Huffman coding may take up to 30 bits an octet
    uint64_t written = 0;
    EXPECT_EQ(hpack_encode_str(s.data(), s.size(), nullptr, out.data(), out.size(), &written, choice, n), HPACK_OK);
    out.resize(written);
    return out;
}

int32_t DecodeStr(const Bytes& in, Bytes& out, uint32_t* huffman = nullptr, uint64_t* consumed = nullptr, int32_t n = 7)
{
    out.assign(in.size() * 2 + 2, 0);
    uint64_t len = 0, used = 0, prefix = 0;
    const int32_t rc = hpack_decode_str(in.data(), in.size(), &used, &prefix, out.data(), out.size(), &len, huffman, n);
    out.resize(len);
    if (consumed) *consumed = used;
    return rc;
}

TEST(HPACKPrimitives, IntegersOfAppendixC1)
{
    EXPECT_EQ(CodedInt(10, 5), Hex("0a"));
    EXPECT_EQ(CodedInt(1337, 5), Hex("1f9a0a"));
    EXPECT_EQ(CodedInt(42, 8), Hex("2a"));
    // The bits above the prefix are kept.
    EXPECT_EQ(CodedInt(10, 5, 0xE0), Hex("ea"));
    const struct
    {
        const char* hex;
        int32_t n;
        uint64_t value;
        uint64_t consumed;
    } cases[] = {{"1f9a0a", 5, 1337, 3}, {"0a", 5, 10, 1}, {"2a", 8, 42, 1},   {"ff00", 8, 255, 2},
                 {"1f00", 5, 31, 2},     {"e3", 5, 3, 1},  {"3f01", 6, 64, 2}, {"ff80808000", 8, 255, 5}};
    for (const auto& c : cases) {
        const Bytes in = Hex(c.hex);
        uint64_t v = 0, used = 0;
        EXPECT_EQ(hpack_decode_int(in.data(), in.size(), &used, c.n, &v), HPACK_OK) << c.hex;
        EXPECT_EQ(v, c.value) << c.hex;
        EXPECT_EQ(used, c.consumed) << c.hex;
    }
    // 2^N - 1 takes two octets, the second 0x00.
    for (int32_t n = 1; n <= 8; ++n)
        EXPECT_EQ(CodedInt((1u << n) - 1, n), (Bytes{static_cast<uint8_t>((1u << n) - 1), 0})) << n;
    // Round trips up to the largest 64-bit value (eleven octets with N = 1).
    for (uint64_t v : {uint64_t(0), uint64_t(126), uint64_t(127), uint64_t(128), uint64_t(1) << 32,
                       (uint64_t(1) << 62) + 5, ~uint64_t(0)})
        for (int32_t n = 1; n <= 8; ++n) {
            const Bytes b = CodedInt(v, n);
            uint64_t back = 0, used = 0;
            EXPECT_EQ(hpack_decode_int(b.data(), b.size(), &used, n, &back), HPACK_OK);
            EXPECT_EQ(back, v);
            EXPECT_EQ(used, b.size());
            uint64_t counted = 0;
            EXPECT_EQ(hpack_encode_int(v, n, nullptr, 0, &counted), HPACK_OK);
            EXPECT_EQ(counted, b.size());
        }
}

TEST(HPACKPrimitives, IntegerResultCodes)
{
    const struct
    {
        const char* hex;
        int32_t n;
        int32_t rc;
    } cases[] = {
        {"-", 5, HPACK_TRUNCATED},
        {"ff", 8, HPACK_TRUNCATED},
        {"ff808080", 8, HPACK_TRUNCATED}, // no terminating octet
        {"0a", 0, HPACK_BAD_PREFIX},
        {"0a", 9, HPACK_BAD_PREFIX},
        {"-", 9, HPACK_TRUNCATED}, // emptiness is tested first
        // 2^64: one past the largest value (N = 8: 255 + groups).
        {"ff81ffffffffffffffff01", 8, HPACK_NO_ROOM},
        {"ffffffffffffffffffff7f", 8, HPACK_NO_ROOM},
        // Groups of zeros only lengthen the integer.
        {"ff80808080808080808080808000", 8, HPACK_OK},
        {"ff8080808080808080808080808001", 8, HPACK_NO_ROOM},
    };
    for (const auto& c : cases) {
        const Bytes in = Hex(c.hex);
        uint64_t v = 0, used = 0;
        EXPECT_EQ(hpack_decode_int(in.data(), in.size(), &used, c.n, &v), c.rc) << c.hex << " N=" << c.n;
    }
    // The largest value decodes; integers beyond 2^62 are ordinary HPACK integers.
    const Bytes max = CodedInt(~uint64_t(0), 8);
    uint64_t v = 0;
    EXPECT_EQ(hpack_decode_int(max.data(), max.size(), nullptr, 8, &v), HPACK_OK);
    EXPECT_EQ(v, ~uint64_t(0));
    uint8_t out[2] = {0, 0};
    EXPECT_EQ(hpack_encode_int(5, 0, out, 2, nullptr), HPACK_BAD_PREFIX);
    EXPECT_EQ(hpack_encode_int(5, 9, nullptr, 0, nullptr), HPACK_BAD_PREFIX);
    EXPECT_EQ(hpack_encode_int(5, 5, out, 0, nullptr), HPACK_NO_ROOM);
    EXPECT_EQ(hpack_encode_int(1337, 5, out, 2, nullptr), HPACK_NO_ROOM);
}

// The Huffman-coded literals of RFC 7541 Appendix C.4 and C.6.
const struct
{
    const char* text;
    const char* huffman;
} kAppendixC[] = {
    {"www.example.com", "f1e3c2e5f23a6ba0ab90f4ff"},
    {"no-cache", "a8eb10649cbf"},
    {"custom-key", "25a849e95ba97d7f"},
    {"custom-value", "25a849e95bb8e8b4bf"},
    {"302", "6402"},
    {"private", "aec3771a4b"},
    {"Mon, 21 Oct 2013 20:13:21 GMT", "d07abe941054d444a8200595040b8166e082a62d1bff"},
    {"https://www.example.com", "9d29ad171863c78f0b97c8e9ae82ae43d3"},
    {"307", "640eff"},
    {"Mon, 21 Oct 2013 20:13:22 GMT", "d07abe941054d444a8200595040b8166e084a62d1bff"},
    {"gzip", "9bd9ab"},
    {"foo=ASDJKHQKBZXOQWEOPIUAXQWEOIU; max-age=3600; version=1",
     "94e7821dd7f2e6c7b335dfdfcd5b3960d5af27087f3672c1ab270fb5291f9587316065c003ed4ee5b1063d5007"},
};

TEST(HPACKPrimitives, HuffmanLiteralsOfAppendixC4AndC6)
{
    for (const auto& c : kAppendixC) {
        const Bytes body = Hex(c.huffman);
        Bytes literal{static_cast<uint8_t>(0x80 | body.size())};
        literal.insert(literal.end(), body.begin(), body.end());
        // The appendix codes "307" with Huffman though it is not shorter; the encoder's own
        // choice sends such a tie raw.
        const int32_t huffman = 1;
        const bool tie = body.size() == std::string(c.text).size();
        EXPECT_EQ(ToHex(EncodeStr(Str(c.text), tie ? &huffman : nullptr)), ToHex(literal)) << c.text;
        if (tie) {
            EXPECT_EQ(EncodeStr(Str(c.text), nullptr)[0], body.size()) << c.text;
        }
        Bytes text;
        uint32_t h = 0;
        uint64_t used = 0;
        ASSERT_EQ(DecodeStr(literal, text, &h, &used), HPACK_OK) << c.text;
        EXPECT_EQ(std::string(text.begin(), text.end()), c.text);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(used, literal.size());
    }
    // C.4.1: 15 octets become 12.
    EXPECT_EQ(hpack_huffman_length(reinterpret_cast<const uint8_t*>("www.example.com"), 15), 12u);
    // One "a" is five bits, a whole octet: not shorter, so raw.
    EXPECT_EQ(EncodeStr(Str("a"), nullptr), Hex("0161"));
    const int32_t huffman = 1, raw = 0;
    EXPECT_EQ(EncodeStr(Str("a"), &huffman), Hex("811f"));
    Bytes rawLiteral{0x0f};
    for (char c : std::string("www.example.com"))
        rawLiteral.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(EncodeStr(Str("www.example.com"), &raw), rawLiteral);
    // An empty string is one octet of length 0, both ways.
    EXPECT_EQ(EncodeStr(Bytes(), nullptr), Hex("00"));
    Bytes text;
    EXPECT_EQ(DecodeStr(Hex("00"), text), HPACK_OK);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(DecodeStr(Hex("80"), text), HPACK_OK);
}

TEST(HPACKPrimitives, TreeMatchesTheCodeTable)
{
    // Every code leads to its own symbol, and the tree is full (257 leaves, 256 inner nodes).
    int32_t leaves = 0;
    for (uint32_t node : hpack_huffman_tree)
        for (uint32_t child : {node & 0xFFFF, node >> 16}) {
            EXPECT_NE(child, 0u);
            leaves += (child & 0x8000) != 0;
        }
    EXPECT_EQ(leaves, 257);
    for (uint32_t sym = 0; sym < 256; ++sym) {
        const CHPACKHuffmanCode& c = hpack_huffman_codes[sym];
        ASSERT_GE(c.length, 5u);
        ASSERT_LE(c.length, 30u);
        uint32_t node = 0;
        for (uint32_t k = c.length; k-- > 0;) {
            const uint32_t bit = (c.code >> k) & 1;
            const uint32_t child = bit ? (hpack_huffman_tree[node] & 0xFFFF) : (hpack_huffman_tree[node] >> 16);
            if (k == 0) {
                EXPECT_EQ(child, 0x8000 | sym);
            } else {
                ASSERT_EQ(child & 0x8000, 0u) << sym;
                node = child;
            }
        }
        // Each symbol alone round-trips.
        const uint8_t in = static_cast<uint8_t>(sym);
        uint8_t coded[8] = {0}, back[2] = {0};
        uint64_t n = 0, m = 0;
        ASSERT_EQ(hpack_huffman_encode(&in, 1, nullptr, coded, sizeof coded, &n), HPACK_OK);
        ASSERT_EQ(hpack_huffman_decode(coded, n, nullptr, back, sizeof back, &m), HPACK_OK) << sym;
        EXPECT_EQ(m, 1u);
        EXPECT_EQ(back[0], in);
    }
}

// Bad string literals and their result codes.
TEST(HPACKPrimitives, NegativeStrings)
{
    const struct
    {
        const char* what;
        const char* hex;
        int32_t rc;
    } cases[] = {
        // "a" (00011) then 35 one-bits, more than EOS's thirty: EOS inside the string.
        {"EOS inside", "851fffffffff", HPACK_EOS},
        {"EOS alone", "84ffffffff", HPACK_EOS},
        // "a" padded with three ones, then a whole octet of ones: padding longer than 7 bits.
        {"padding of 11 bits", "821fff", HPACK_TRUNCATED},
        // "a" (00011) padded with 000: padding not all ones.
        {"padding with zeros", "8118", HPACK_TRUNCATED},
        // The last symbol does not end in the last octet.
        {"cut symbol", "81fe", HPACK_TRUNCATED},
        // The length runs past the data (raw and Huffman).
        {"raw too long", "0561626364", HPACK_NO_ROOM},
        {"huffman too long", "8a1f", HPACK_NO_ROOM},
        {"length cut", "7f", HPACK_TRUNCATED},
        {"length cut inside", "7f80", HPACK_TRUNCATED},
        {"empty input", "-", HPACK_TRUNCATED},
    };
    for (const auto& c : cases) {
        Bytes text;
        EXPECT_EQ(DecodeStr(Hex(c.hex), text), c.rc) << c.what;
    }
    // A literal whose length runs past the data leaves the output alone.
    uint8_t out[4] = {1, 2, 3, 4};
    const Bytes in = Hex("0561626364");
    uint64_t len = 9;
    EXPECT_EQ(hpack_decode_str(in.data(), in.size(), nullptr, nullptr, out, 4, &len, nullptr, 7), HPACK_NO_ROOM);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
    // No room: Huffman decoding into a full output, encoding into a short one.
    uint8_t small[3];
    const Bytes huff = Hex("f1e3c2e5f23a6ba0ab90f4ff");
    uint64_t w = 0;
    EXPECT_EQ(hpack_huffman_decode(huff.data(), huff.size(), nullptr, small, 3, &w), HPACK_NO_ROOM);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(hpack_huffman_decode(huff.data(), huff.size(), nullptr, small, 0, &w), HPACK_NO_ROOM);
    EXPECT_EQ(hpack_huffman_decode(huff.data(), huff.size(), nullptr, nullptr, 0, &w), HPACK_OK);
    EXPECT_EQ(w, 15u);
    const Bytes www = Str("www.example.com");
    EXPECT_EQ(hpack_huffman_encode(www.data(), www.size(), nullptr, small, 3, &w), HPACK_NO_ROOM);
    EXPECT_EQ(w, 3u);
    uint8_t lit[15];
    // The room for the raw text is demanded even when the Huffman body is shorter.
    EXPECT_EQ(hpack_encode_str(www.data(), www.size(), nullptr, lit, sizeof lit, nullptr, nullptr, 7), HPACK_NO_ROOM);
}

// Random header texts and octets: the library's never-indexed literal of one field, cut into its
// name and value literals, decodes to the same texts here; our encoder, making the same choice
// (Huffman only when strictly shorter), writes the same octets; the library reads back a block
// of our literals, raw and Huffman-coded.
TEST(HPACKPrimitives, AgainstLibnghttp2)
{
#ifndef ZU_HPACK_ORACLE
    GTEST_SKIP() << "libnghttp2 is not installed";
#else
    std::mt19937 rng(7541);
    const std::string printable = "abcdefghijklmnopqrstuvwxyz0123456789-_.:/;=, ABCDEFXYZ%&?";
    std::vector<std::pair<Bytes, Bytes>> fields;
    for (int i = 0; i < 300; ++i) {
        auto make = [&](bool binary) {
            Bytes s(rng() % 40 + (i % 7 == 0 ? 0 : 1));
            for (uint8_t& c : s)
                c = binary ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(printable[rng() % printable.size()]);
            return s;
        };
        fields.emplace_back(make(false), make(i % 3 == 0));
    }
    std::string commands;
    for (const auto& f : fields)
        commands += "deflate " + ToHex(f.first) + " " + ToHex(f.second) + "\n";
    const int32_t huffman = 1, raw = 0;
    for (const auto& f : fields)
        for (const int32_t* choice : {&huffman, &raw}) {
            Bytes block{0x10};
            for (const Bytes* s : {&f.first, &f.second}) {
                const Bytes lit = EncodeStr(*s, choice);
                block.insert(block.end(), lit.begin(), lit.end());
            }
            commands += "inflate " + ToHex(block) + "\n";
        }
    std::string output;
    ASSERT_EQ(ZuTestRunTool(ZU_HPACK_ORACLE, {}, commands, output), 0);
    std::istringstream lines(output);
    std::string line;
    for (const auto& f : fields) {
        ASSERT_TRUE(std::getline(lines, line));
        const Bytes block = Hex(line);
        ASSERT_GE(block.size(), 3u);
        ASSERT_EQ(block[0], 0x10) << line;
        // The name literal, then the value literal.
        Bytes rest(block.begin() + 1, block.end());
        Bytes name, value;
        uint64_t used = 0;
        ASSERT_EQ(DecodeStr(rest, name, nullptr, &used), HPACK_OK) << line;
        const Bytes nameLit(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(used));
        const Bytes valueLit(rest.begin() + static_cast<std::ptrdiff_t>(used), rest.end());
        uint64_t usedValue = 0;
        ASSERT_EQ(DecodeStr(valueLit, value, nullptr, &usedValue), HPACK_OK) << line;
        EXPECT_EQ(usedValue, valueLit.size());
        EXPECT_EQ(name, f.first);
        EXPECT_EQ(value, f.second);
        EXPECT_EQ(ToHex(EncodeStr(f.first, nullptr)), ToHex(nameLit));
        EXPECT_EQ(ToHex(EncodeStr(f.second, nullptr)), ToHex(valueLit));
    }
    for (const auto& f : fields)
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, ToHex(f.first) + " " + ToHex(f.second));
        }
#endif
}

// python3-hpack's own Huffman coder on random octet strings: the same octets both ways.
TEST(HPACKPrimitives, AgainstPythonHpackHuffman)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::mt19937 rng(541);
    std::vector<Bytes> texts;
    std::string input;
    for (int i = 0; i < 200; ++i) {
        Bytes s(rng() % 64);
        for (uint8_t& c : s)
            c = static_cast<uint8_t>(i % 2 ? rng() : 0x20 + rng() % 95);
        texts.push_back(s);
        input += ToHex(s) + "\n";
    }
    const char* script = "import sys\n"
                         "from hpack.huffman import HuffmanEncoder\n"
                         "from hpack.huffman_constants import REQUEST_CODES, REQUEST_CODES_LENGTH\n"
                         "from hpack.huffman_table import decode_huffman\n"
                         "e = HuffmanEncoder(REQUEST_CODES, REQUEST_CODES_LENGTH)\n"
                         "for line in sys.stdin:\n"
                         "    s = bytes.fromhex(line.strip().replace('-', ''))\n"
                         "    c = e.encode(s)\n"
                         "    assert decode_huffman(c) == s\n"
                         "    print(c.hex() or '-')\n";
    std::string output;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, input, output), 0);
    std::istringstream lines(output);
    for (const Bytes& s : texts) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        Bytes coded(s.size() * 4 + 1);
        uint64_t n = 0;
        ASSERT_EQ(hpack_huffman_encode(s.data(), s.size(), nullptr, coded.data(), coded.size(), &n), HPACK_OK);
        coded.resize(n);
        EXPECT_EQ(ToHex(coded), line);
        Bytes back(s.size() + 1);
        uint64_t m = 0;
        const Bytes theirs = Hex(line);
        ASSERT_EQ(hpack_huffman_decode(theirs.data(), theirs.size(), nullptr, back.data(), back.size(), &m), HPACK_OK);
        back.resize(m);
        EXPECT_EQ(back, s);
    }
}

} // namespace
