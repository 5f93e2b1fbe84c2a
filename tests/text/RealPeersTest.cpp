// Heads of real HTTP peers (curl, python's http.server) read by a hand-built grammar as Python's
// http.client reads them, and integer and real texts read as Python's int() and float() read
// them.
#include "HttpGrammar.h"
#include "TextTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace txttest;

namespace {

const char* kPython = "/usr/bin/python3";

std::string DataDir()
{
    const char* d = std::getenv("MARLOWIN_TEST_DATA");
    return d ? d : "data";
}

std::string Unhex(const std::string& h)
{
    if (h == "-") return std::string();
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

struct CHead
{
    std::string kind;
    std::string bytes;
    std::vector<std::string> start;
    std::vector<std::pair<std::string, std::string>> fields;
};

std::vector<CHead> ReadHeads(const std::string& out)
{
    std::vector<CHead> heads;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "HEAD") {
            heads.emplace_back();
            std::string hex;
            ls >> heads.back().kind >> hex;
            heads.back().bytes = Unhex(hex);
        } else if (tag == "START") {
            std::string h;
            while (ls >> h)
                heads.back().start.push_back(Unhex(h));
        } else if (tag == "FIELD") {
            std::string n, v;
            ls >> n >> v;
            heads.back().fields.emplace_back(Unhex(n), Unhex(v));
        }
    }
    return heads;
}

std::string SubText(const CZuDV* val, const CZuTextType* type)
{
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    EXPECT_TRUE(CZuTextType::EncodeSubVal(val, out, trace, type, ZU_TXT_KEEP_FORM));
    return Str(out);
}

TEST(TextRealPeers, CurlAndHttpServerHeadsReadAsPythonReadsThem)
{
    ZU_REQUIRE_TOOL(kPython);
    ZU_REQUIRE_TOOL("curl");
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {DataDir() + "/http_heads.py"}, "", out), 0);
    const std::vector<CHead> heads = ReadHeads(out);
    ASSERT_EQ(heads.size(), 6u);

    CHttpGrammar g;
    for (const CHead& h : heads) {
        SCOPED_TRACE(h.bytes);
        auto v = NewVal(g.message);
        CZuExceptions errors;
        int32_t end = 0;
        ASSERT_EQ(Decode(g.message, v.get(), h.bytes, errors, ZU_TXT_KEEP_FORM, &end), 0)
            << errors[0]->GetDescription();
        EXPECT_EQ(end, static_cast<int32_t>(h.bytes.size()) * 8);
        auto* msg = static_cast<CZuDVStruct*>(v.get());
        auto* start = static_cast<CZuDVUnion*>(msg->GetSubVal(0));
        const bool response = h.kind == "response";
        ASSERT_EQ(start->GetChosen(), response ? 0 : 1);
        auto* line = static_cast<CZuDVStruct*>(start->GetChosenVal());
        ASSERT_EQ(h.start.size(), 3u);
        if (response) {
            EXPECT_EQ(SubText(line->GetSubVal(0), &g.version), h.start[0]);
            EXPECT_EQ(std::to_string(static_cast<CZuDVInteger*>(line->GetSubVal(1))->GetVal()), h.start[1]);
            EXPECT_EQ(Chars(line->GetSubVal(2)), h.start[2]);
        } else {
            EXPECT_EQ(Chars(line->GetSubVal(0)), h.start[0]);
            EXPECT_EQ(Chars(line->GetSubVal(1)), h.start[1]);
            EXPECT_EQ(SubText(line->GetSubVal(2), &g.version), h.start[2]);
        }
        auto* fields = static_cast<CZuDVArray*>(msg->GetSubVal(1));
        ASSERT_EQ(fields->GetSize(), static_cast<int32_t>(h.fields.size()));
        for (int32_t i = 0; i < fields->GetSize(); ++i) {
            auto* f = static_cast<CZuDVStruct*>(fields->GetElement(i));
            EXPECT_EQ(Chars(f->GetSubVal(0)), h.fields[static_cast<size_t>(i)].first);
            EXPECT_EQ(Chars(f->GetSubVal(1)), h.fields[static_cast<size_t>(i)].second);
        }
        // Encoding gives the same characters again.
        EXPECT_EQ(Encode(g.message, v.get(), ZU_TXT_KEEP_FORM), h.bytes);
    }
}

// The number texts of the tables, checked against Python.
const char* const kIntTexts[] = {"0",
                                 "7",
                                 "42",
                                 "0042",
                                 "-0",
                                 "-17",
                                 "+5",
                                 "00000000000000000001",
                                 "123456789012",
                                 "9223372036854775807",
                                 "9223372036854775808",
                                 "-9223372036854775808",
                                 "-9223372036854775809",
                                 "18446744073709551615",
                                 "18446744073709551616",
                                 "99999999999999999999999",
                                 "ff",
                                 "FF",
                                 "7fffffffffffffff",
                                 "8000000000000000",
                                 "ffffffffffffffff",
                                 "10000000000000000",
                                 "101",
                                 "777",
                                 "z",
                                 "-",
                                 "12a",
                                 " 12"};

struct CIntMode
{
    int32_t base;
    BOOL isUnsigned;
};

TEST(TextRealPeers, IntegersAsPythonIntReadsThem)
{
    ZU_REQUIRE_TOOL(kPython);
    const CIntMode modes[] = {{10, FALSE}, {10, TRUE}, {16, FALSE}, {16, TRUE}, {8, FALSE}, {2, TRUE}};
    // For each base and text, Python prints the value of the whole text, "ERR" when int() refuses
    // it, or "RANGE" when it lies outside the 64-bit range of the type (two's complement for
    // base 16, the type's signedness otherwise).
    std::string input;
    for (const CIntMode& m : modes)
        for (const char* t : kIntTexts)
            input += std::to_string(m.base) + " " + std::to_string(m.isUnsigned) + " " + t + "\n";
    const char* script = R"(
import sys
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    base, uns, text = line.split(" ", 2)
    base = int(base); uns = int(uns)
    try:
        if text.strip() != text or text[:1] == "+" and base != 10:
            raise ValueError
        v = int(text, base)
    except ValueError:
        print("ERR"); continue
    neg = text.startswith("-")
    lo = -(1 << 63)
    hi = (1 << 64) - 1 if (base == 16 or uns) and not neg else (1 << 63) - 1
    if v < lo or v > hi:
        print("RANGE"); continue
    print(v - (1 << 64) if v >= (1 << 63) else v)
)";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", script}, input, out), 0);
    std::istringstream results(out);
    for (const CIntMode& m : modes) {
        CZuTextTypeInteger type(FALSE, 30, 1, m.base, m.isUnsigned, FALSE, 64, FALSE);
        for (const char* t : kIntTexts) {
            std::string expected;
            std::getline(results, expected);
            SCOPED_TRACE(std::to_string(m.base) + " " + std::to_string(m.isUnsigned) + " '" + t + "' -> " + expected);
            const std::string text(t);
            auto v = NewVal(type);
            auto r = DecodeDirect(type, v.get(), text);
            const bool whole = r.ok && r.pos == static_cast<int32_t>(text.size());
            if (expected == "ERR") {
                EXPECT_FALSE(whole);
            } else if (expected == "RANGE") {
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.trace.current.nCode, 62007);
            } else if (text[0] == '+' || (text[0] == '-' && m.isUnsigned)) {
                // A sign that the type does not read: the digits are not reached.
                EXPECT_FALSE(whole);
            } else {
                ASSERT_TRUE(whole);
                EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), std::stoll(expected));
                // Encoding reads back as the same number (negative numbers in bases other than 10
                // and 16 are written as 32-bit two's complement); a plain digit run is written as it
                // was read.
                auto k = NewVal(type);
                DecodeDirect(type, k.get(), text, ZU_TXT_KEEP_FORM);
                const std::string written = Encode(type, k.get(), ZU_TXT_KEEP_FORM);
                const int64_t n = std::stoll(expected);
                if (n >= 0 || m.base == 10 || m.base == 16) {
                    auto back = NewVal(type);
                    ASSERT_TRUE(DecodeDirect(type, back.get(), written).ok);
                    EXPECT_EQ(static_cast<CZuDVInteger*>(back.get())->GetVal(), n);
                }
                if (text[0] != '-' && (text.size() == 1 || text[0] != '0')) {
                    EXPECT_EQ(written, text);
                }
            }
        }
    }
}

TEST(TextRealPeers, RealsAsPythonFloatReadsThem)
{
    ZU_REQUIRE_TOOL(kPython);
    const char* const texts[] = {"0",     "1.5",
                                 "-0.25", "+3",
                                 "007.5", "1.",
                                 ".5",    "-.5",
                                 "+.5",   "123456789.125",
                                 "0.1",   "-0",
                                 ".",     "-",
                                 "+",     "1.2.3",
                                 "--1",   "3.14159265358979",
                                 "1e5x"};
    std::string input;
    for (const char* t : texts)
        input += std::string(t) + "\n";
    const char* script = R"(
import sys
for text in sys.stdin.read().split("\n")[:-1]:
    try:
        print(repr(float(text)))
    except ValueError:
        print("ERR")
)";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", script}, input, out), 0);
    std::istringstream results(out);
    CZuTextTypeReal type;
    for (const char* t : texts) {
        std::string expected;
        std::getline(results, expected);
        SCOPED_TRACE(std::string("'") + t + "' -> " + expected);
        const std::string text(t);
        auto v = NewVal(type);
        auto r = DecodeDirect(type, v.get(), text);
        const bool whole = r.ok && r.pos == static_cast<int32_t>(text.size());
        if (expected == "ERR") {
            EXPECT_FALSE(whole);
        } else {
            ASSERT_TRUE(whole);
            EXPECT_EQ(static_cast<CZuDVReal*>(v.get())->GetVal(), std::stod(expected));
            // The number is written with the characters it was read from.
            EXPECT_EQ(Encode(type, v.get()), text);
        }
    }
}

} // namespace

namespace {

TEST(TextHttpGrammar, QuotedStringWithEscapedQuote)
{
    CHttpGrammar g;
    auto v = NewVal(g.quotedString);
    auto r = DecodeDirect(g.quotedString, v.get(), "\"x y\\\"z\", W/\"2\"");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 8);
    auto* parts = static_cast<CZuDVArray*>(static_cast<CZuDVStruct*>(v.get())->GetSubVal(0));
    ASSERT_EQ(parts->GetSize(), 3);
    EXPECT_EQ(static_cast<CZuDVUnion*>(parts->GetElement(1))->GetChosen(), 1);
    EXPECT_EQ(Encode(g.quotedString, v.get()), "\"x y\\\"z\"");
    // A word mixes quoted strings and other characters; an unterminated quote is a lone quote.
    auto w = NewVal(g.valueWord);
    auto u = DecodeDirect(g.valueWord, w.get(), "c=\"d\"\"open");
    ASSERT_TRUE(u.ok);
    auto* pieces = static_cast<CZuDVArray*>(w.get());
    ASSERT_EQ(pieces->GetSize(), 4);
    const int32_t chosen[] = {1, 0, 2, 1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<CZuDVUnion*>(pieces->GetElement(i))->GetChosen(), chosen[i]);
    EXPECT_EQ(Encode(g.valueWord, w.get()), "c=\"d\"\"open");
}

} // namespace
