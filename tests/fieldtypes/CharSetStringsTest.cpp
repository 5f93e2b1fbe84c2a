// Character-set strings and variable-width double-byte strings: wire forms, escapes and the
// tables checked against Python's codecs.
#include "fieldtypes/strings/CharSetStrings.h"
#include "FieldTestTypes.h"
#include "datatypes/model/DVCharStr.h"
#include "foundation/bits/TextStyle.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

std::vector<int32_t> Codes(const CZuDV* v)
{
    const CZuCharString& chars = static_cast<const CZuDVCharStr*>(v)->GetChars();
    std::vector<int32_t> out;
    for (int32_t i = 0; i < chars.GetLength(); ++i)
        out.push_back(chars.GetAt(i));
    return out;
}

void SetCodes(CZuDV* v, const std::vector<int32_t>& codes)
{
    CZuCharString chars;
    for (int32_t c : codes)
        chars.AppendChar(c);
    static_cast<CZuDVCharStr*>(v)->SetChars(chars);
}

std::string Shown(const CZuDTDCharStr& dtd, const std::vector<int32_t>& codes)
{
    std::string out;
    for (int32_t c : codes)
        out += std::string(dtd.CharToText(static_cast<DWORD>(c), 0));
    return out;
}

// The code read from the text at 0, or -1 when the character is refused.
int64_t Parsed(const CZuDTDCharStr& dtd, const char* text)
{
    int32_t pos = 0;
    DWORD code = 0;
    return dtd.NextCharFromText(CString(text), pos, code) ? static_cast<int64_t>(code) : -1;
}

} // namespace

TEST(CharSetStrings, GSMSetToTheEnd)
{
    CStringWithCharSet gsm(2, 7, 1, 0);
    CZuBitString in;
    in.AppendBits(1, 2, 0);
    in.AppendBits(72, 7, 0);
    in.AppendBits(105, 7, 0);
    auto v = NewDV(gsm);
    int32_t pos = 2;
    v->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{72, 105}));
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(Shown(gsm, {72, 105}), "Hi");
    EXPECT_EQ(Shown(gsm, {1, 0, 17}), "\\01@_");
    EXPECT_EQ(Parsed(gsm, "\\1F"), 31);
    EXPECT_EQ(Parsed(gsm, "$"), 2);
    EXPECT_EQ(Parsed(gsm, "\\80"), -1);
    EXPECT_EQ(Parsed(gsm, "~"), -1);
    CStringWithCharSet six(1, 6, 0, 0);
    EXPECT_EQ(Shown(six, {0, 33, 60, 63}), " A\\3C_");
    EXPECT_EQ(Parsed(six, "<"), 28);
    EXPECT_EQ(Parsed(six, "^"), -1);
    EXPECT_EQ(Parsed(six, "\\40"), -1);
    CStringWithCharSet none(0, 8, 0, 0);
    EXPECT_EQ(Shown(none, {65}), "\\41");
    std::unique_ptr<CZuDTD> clone(gsm.Clone(TRUE));
    auto* c = dynamic_cast<CStringWithCharSet*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nCharSet, 2);
}

TEST(CharSetStrings, VariableWidthModes)
{
    CStringWithVariableCharWidth sjis(0, 1);
    auto v = NewDV(sjis);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets({0x41, 0x81, 0x40}), pos, 0);
    EXPECT_EQ(Codes(v.get()), (std::vector<int32_t>{0x4100, 0x8140}));
    EXPECT_EQ(pos, 24);
    EXPECT_EQ(Shown(sjis, {0x4100, 0x8140}), "\\41\\8140");
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{0x41, 0x81, 0x40}));
    EXPECT_EQ(Parsed(sjis, "\\41"), 0x4100);
    EXPECT_EQ(Parsed(sjis, "\\81"), -1);
    EXPECT_EQ(Parsed(sjis, "\\8140"), 0x8140);
    EXPECT_EQ(Parsed(sjis, "\\4142"), -1);
    EXPECT_EQ(Parsed(sjis, "A"), -1);
    // A lead byte without its trail octet.
    auto cut = NewDV(sjis);
    EXPECT_EQ(Decode(cut.get(), FromOctets({0x41, 0x81})), (std::vector<int32_t>{61265}));

    CStringWithVariableCharWidth uhc(1, 1);
    auto u = NewDV(uhc);
    EXPECT_TRUE(Decode(u.get(), FromOctets({0xC9, 0xB0, 0xA1})).empty());
    EXPECT_EQ(Codes(u.get()), (std::vector<int32_t>{0xC900, 0xB0A1}));
    CStringWithVariableCharWidth all(2, 1);
    auto a = NewDV(all);
    EXPECT_TRUE(Decode(a.get(), FromOctets({0x41, 0x42})).empty());
    EXPECT_EQ(Codes(a.get()), (std::vector<int32_t>{0x4142}));
    // Without the to-end flag the size set beforehand counts the characters.
    CStringWithVariableCharWidth sized(0, 0);
    auto s = NewDV(sized);
    static_cast<CZuDVCharStr*>(s.get())->SetSize(1);
    pos = 0;
    s->DecodeSpecific(FromOctets({0x81, 0x40, 0x41}), pos, 0);
    EXPECT_EQ(Codes(s.get()), (std::vector<int32_t>{0x8140}));
    EXPECT_EQ(pos, 16);
    SetCodes(s.get(), {0x4142});
    EXPECT_EQ(Octets(Encode(s.get())), (std::vector<int>{0x41}));
}

TEST(CharSetStrings, TablesAgreeWithPythonCodecs)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    // Lead bytes of cp932 and cp949: single octets that do not decode alone but lead a pair.
    const char* script = R"(
import sys
def lead(c, b):
    try:
        bytes([b]).decode(c)
        return False
    except UnicodeDecodeError:
        pass
    for t in range(0x40, 0xFF):
        try:
            bytes([b, t]).decode(c)
            return True
        except UnicodeDecodeError:
            pass
    return False
for c in ('cp932', 'cp949'):
    print(c, ' '.join(str(b) for b in range(256) if lead(c, b)))
m = []
for i in range(256):
    try:
        m.append(str(bytes([i]).decode('iso8859_5').encode('cp1251')[0]))
    except (UnicodeDecodeError, UnicodeEncodeError):
        m.append('-')
print('iso8859_5', ' '.join(m))
)";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", script}, "", out), 0);
    std::istringstream in(out);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "cp932" || name == "cp949") {
            ++seen;
            const CStringWithVariableCharWidth dtd(name == "cp932" ? 0 : 1, 1);
            std::vector<int> python, ours;
            for (int b; words >> b;)
                if (!(name == "cp932" && b >= 0xF0 && b <= 0xF9)) python.push_back(b); // user-defined leads
            for (int b = 0; b < 256; ++b)
                if (dtd.IsLeadByte(static_cast<DWORD>(b))) ours.push_back(b);
            EXPECT_EQ(ours, python) << name;
        } else if (name == "iso8859_5") {
            ++seen;
            const CStringWithCharSet cyr(4, 8, 0, 0);
            std::string m;
            for (int i = 0; words >> m; ++i) {
                // Our set shows only printable ASCII and the Cyrillic letters with their cp1251 codes.
                const int32_t c = cyr.CharOf(static_cast<DWORD>(i));
                if (c >= 0) {
                    EXPECT_EQ(std::to_string(c), m) << i;
                }
                if ((i >= 32 && i <= 126) || (i >= 176 && i <= 239) || i == 161 || i == 241) {
                    EXPECT_GE(c, 0) << i;
                }
            }
        }
    }
    EXPECT_EQ(seen, 3);
}

TEST(CharSetStrings, ValueTextsGoThroughTheSet)
{
    CStringWithCharSet gsm(2, 7, 1, 0);
    auto v = NewDV(gsm);
    SetCodes(v.get(), {72, 105, 1});
    const std::string text(Text(v.get()));
    EXPECT_NE(text.find("Hi\\01"), std::string::npos) << text;
    CStringWithVariableCharWidth sjis(0, 1);
    auto w = NewDV(sjis);
    SetCodes(w.get(), {0x4100, 0x8140});
    const std::string wide(Text(w.get()));
    EXPECT_NE(wide.find("\\41\\8140"), std::string::npos) << wide;
    EXPECT_TRUE(w->FromStr("\\42\\8141", nullptr));
    EXPECT_EQ(Codes(w.get()), (std::vector<int32_t>{0x4200, 0x8141}));
}
