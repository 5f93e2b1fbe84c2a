#include "foundation/text/HexDump.h"
#include "foundation/text/HexText.h"
#include "foundation/text/PointCode.h"
#include "foundation/text/SmallText.h"

#include "platform/File.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets the program-wide hex case for one test.
class HexCase
{
public:
    explicit HexCase(BOOL lower) : m_saved(ZuLowercaseHexDigits) { ZuLowercaseHexDigits = lower; }
    ~HexCase() { ZuLowercaseHexDigits = m_saved; }

private:
    BOOL m_saved;
};

struct Row
{
    DWORD kind;
    DWORD attribute;
    std::string text;
};

class FakeRows : public CZuViewRowList
{
public:
    void AppendRow(DWORD kind, DWORD attribute, const CString& text) override
    {
        rows.push_back({kind, attribute, text.str()});
    }
    std::vector<Row> rows;
};

TEST(HexDump, RowsWithOffsets)
{
    HexCase lower(TRUE);
    BYTE bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<BYTE>(0x3A + i * 7);
    bytes[1] = 0x00;
    bytes[2] = 0x7F;
    FakeRows rows;
    CString hex, chars, bin;
    ZuHexDump(&rows, &hex, &chars, &bin, bytes, 20, true, 0x55);
    ASSERT_EQ(2u, rows.rows.size());
    EXPECT_EQ(10u, rows.rows[0].kind);
    EXPECT_EQ(0x55u, rows.rows[1].attribute);
    const std::string& first = rows.rows[0].text;
    const std::string& second = rows.rows[1].text;
    ASSERT_EQ(75u, first.size());
    ASSERT_EQ(62u, second.size());
    EXPECT_EQ("0000   3a 00 7f 4f 56 5d 64 6b  72 79 80 87 8e 95 9c a3   ", first.substr(0, 58));
    EXPECT_EQ(":..OV]dk ry......", first.substr(58));
    EXPECT_EQ("0010   aa b1 b8 bf", second.substr(0, 18));
    EXPECT_EQ(std::string(40, ' '), second.substr(18, 40));
    EXPECT_EQ("....", second.substr(58));
    EXPECT_EQ(60, hex.GetLength());
    EXPECT_EQ("3a 00 7f ", hex.str().substr(0, 9));
    EXPECT_EQ(20, chars.GetLength());
    EXPECT_EQ(180, bin.GetLength());
    EXPECT_EQ("00111010 00000000 ", bin.str().substr(0, 18));
}

TEST(HexDump, RowsWithoutOffsetsAndUpperCase)
{
    HexCase upper(FALSE);
    BYTE bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<BYTE>(0xA0 + i);
    FakeRows rows;
    CString chars;
    ZuHexDump(&rows, nullptr, &chars, nullptr, bytes, 20, false, 0);
    ASSERT_EQ(2u, rows.rows.size());
    EXPECT_EQ(47u, rows.rows[0].text.size());
    EXPECT_EQ("A0 A1 A2", rows.rows[0].text.substr(0, 8));
    EXPECT_EQ("B0 B1 B2 B3", rows.rows[1].text);
    EXPECT_TRUE(chars.IsEmpty()); // characters only with offsets
    ZuHexDump(&rows, nullptr, nullptr, nullptr, bytes, 0, true, 0);
    EXPECT_EQ(2u, rows.rows.size());
}

TEST(HexDump, LargeOffsetsStayOutOfTheHexColumns)
{
    std::vector<BYTE> bytes(0x10010, 0x41);
    FakeRows rows;
    ZuHexDump(&rows, nullptr, nullptr, nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), true, 0);
    const std::string& last = rows.rows.back().text;
    EXPECT_EQ("10000  41", last.substr(0, 9));
}

TEST(TextDigits, HexDigitAndBitPicture)
{
    {
        HexCase lower(TRUE);
        EXPECT_EQ('a', ZuHexDigit(10));
    }
    HexCase upper(FALSE);
    EXPECT_EQ('F', ZuHexDigit(15));
    EXPECT_EQ('9', ZuHexDigit(9));
    EXPECT_STREQ("..1101..", ZuBitPicture(0x35, 2, 5));
    EXPECT_STREQ("00110101", ZuBitPicture(0x35, 0, 7));
    EXPECT_STREQ("........", ZuBitPicture(0x35, -1, 3));
    EXPECT_STREQ("0.......", ZuBitPicture(0x35, 7, 7));
}

TEST(CsvField, Rules)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc", "abc,"},         {"a\"b", "\"a\"\"b\","}, {"a,b", "\"a,b\","},       {"", ","},
        {" x", "\" x\","},       {"x\t", "\"x\t\","},     {"a\r\nb", "\"a\r\nb\","}, {"\"", "\"\"\"\","},
        {"in side", "in side,"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.out, ZuCsvField(c.in)) << c.in;
}

// Python's csv reader gives back exactly the fields that were written.
TEST(CsvField, ReadBackByPythonCsv)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::vector<std::string> fields = {"plain",         "",        " lead",    "trail ",
                                             "com,ma",        "quo\"te", "\"",       "cr\rlf\n",
                                             "multi\r\nline", "tab\tin", "x\"y,z\"", "caf\xc3\xa9"};
    std::string line;
    for (const std::string& f : fields)
        line += ZuCsvField(f.c_str()).str();
    line += "\n";
    const std::string script = "import sys, csv, io\n"
                               "data = sys.stdin.buffer.read().decode('utf-8')\n"
                               "for row in csv.reader(io.StringIO(data, newline='')):\n"
                               "    for f in row:\n"
                               "        sys.stdout.write(f.encode('utf-8').hex() + '\\n')\n";
    std::string output;
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3", {"-c", script}, line, output));
    std::string expected;
    for (const std::string& f : fields) {
        for (unsigned char c : f)
            expected += ZuFormat("%02x", c).str();
        expected += "\n";
    }
    expected += "\n"; // the final comma leaves one empty field
    EXPECT_EQ(expected, output);
}

TEST(PadColumn, Cases)
{
    EXPECT_STREQ("abc....... ", ZuPadColumn("abc", 10, '.', false, false));
    EXPECT_STREQ("ab.. ", ZuPadColumn("abc", 4, '.', false, false));
    EXPECT_STREQ("...... abc ", ZuPadColumn("abc", 10, '.', true, false));
    EXPECT_STREQ("abcdef.. ", ZuPadColumn("abcdef", 4, '.', false, true));
    EXPECT_EQ(51, ZuPadColumn("x", 0, ' ', false, false).GetLength());
    const CString longText(std::string(100, 'z'));
    EXPECT_EQ(10 + 37 + 2 + 1, ZuPadColumn(longText, 10, '.', false, true).GetLength());
}

TEST(NextLineStart, Cases)
{
    EXPECT_EQ(5, ZuNextLineStart("ab\r\r\ncd", 0));
    EXPECT_EQ(3, ZuNextLineStart("ab\ncd", 1));
    EXPECT_EQ(3, ZuNextLineStart("ab\rcd", 0));
    EXPECT_EQ(5, ZuNextLineStart("ab\ncd", 3));
    EXPECT_EQ(-1, ZuNextLineStart("ab", -1));
    EXPECT_EQ(2, ZuNextLineStart("ab", 9));
}

TEST(RangeFormats, CharLiteralsAndBounds)
{
    {
        HexCase lower(TRUE);
        EXPECT_STREQ("'%c'", ZuCharLiteralFormat('a'));
        EXPECT_STREQ("'%c'", ZuCharLiteralFormat(' '));
        EXPECT_STREQ("'\\%.2x'", ZuCharLiteralFormat('\t'));
        EXPECT_STREQ("'\\%.2x'", ZuCharLiteralFormat(0xE9));
        EXPECT_STREQ("'\\%.2x'", ZuCharLiteralFormat(0x263A));
    }
    HexCase upper(FALSE);
    EXPECT_STREQ("'\\%.2X'", ZuCharLiteralFormat(0x7F));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, ZuGetFormatStr4Int(), int64_t{-9000000000});
    EXPECT_STREQ("-9000000000", buffer);
    std::snprintf(buffer, sizeof buffer, ZuGetFormatStr4Size(), 4000000000u);
    EXPECT_STREQ("4000000000", buffer);
    std::snprintf(buffer, sizeof buffer, ZuGetFormatStr4Hex(), uint64_t{0xABC});
    EXPECT_STREQ("0x00000abc", buffer);
}

TEST(IntLists, Tests)
{
    CArrayEx<DWORD> list;
    list.Add(7);
    list.Add(0xFFFFFFF0u);
    list.Add(3);
    EXPECT_TRUE(ZuIntListContains(list, 3));
    EXPECT_FALSE(ZuIntListContains(list, 4));
    EXPECT_TRUE(ZuIntsMatch(list.GetData(), 3, 0xFFFFFFF0u, 0xFFFFFFFFu)); // equality only
    EXPECT_FALSE(ZuIntsMatch(list.GetData(), 3, 0xFFFFFFF1u, 0xFFFFFFFFu));
    EXPECT_TRUE(ZuIntsMatch(list.GetData(), 3, 4, 0xFFFFFFF0u)); // unsigned comparison
    EXPECT_FALSE(ZuIntsMatch(nullptr, 3, 0, 10));
    DWORD found = 0;
    ASSERT_TRUE(ZuIntListFindInRange(list, 1, 5, &found));
    EXPECT_EQ(3u, found);
    EXPECT_TRUE(ZuIntListFindInRange(list, 5, 8));
    EXPECT_FALSE(ZuIntListFindInRange(list, 8, 100, &found));
    EXPECT_EQ(3u, found);
}

TEST(PointCode, FieldsAndAliases)
{
    CZuPointCodeSettings s;
    bool plain = false;
    EXPECT_STREQ("4660", ZuPointCodeText(4660, false, s, &plain));
    EXPECT_TRUE(plain);
    EXPECT_STREQ("", ZuPointCodeText(0xFFFFFFFFu, false, s, &plain));
    EXPECT_STREQ("1-2-3", ZuPointCodeText(0x010203, true, s, &plain));
    EXPECT_FALSE(plain);

    s.widths[0] = 3;
    s.widths[1] = 8;
    s.widths[2] = 3;
    EXPECT_STREQ("2-70-4", ZuPointCodeText(4660, false, s, &plain));
    EXPECT_FALSE(plain);
    s.widths[1] = 0; // zero widths are skipped
    EXPECT_STREQ("582-4", ZuPointCodeText(4660, false, s));

    CZuPointCodeSettings h;
    h.hex = 1;
    {
        HexCase upper(FALSE);
        EXPECT_STREQ("1ABC", ZuPointCodeText(0x1ABC, false, h, &plain));
        EXPECT_FALSE(plain);
    }

    CZuPointCodeSettings a;
    opc_alias alias;
    alias.code = 5;
    alias.alias = "HOME";
    a.aliases.Add(alias);
    EXPECT_STREQ("HOME", ZuPointCodeText(5, false, a, &plain));
    EXPECT_FALSE(plain);
    EXPECT_STREQ("0-0-5", ZuPointCodeText(5, true, a));
    a.useAliases = 0;
    EXPECT_STREQ("5", ZuPointCodeText(5, false, a));
}

const CZuPointCodeSettings& HexSettings()
{
    static CZuPointCodeSettings s;
    s.hex = 1;
    return s;
}

TEST(PointCode, SettingsHookAndAliasArchive)
{
    EXPECT_EQ(14, ZuGetPointCodeSettings().widths[0]);
    EXPECT_EQ(1, ZuGetPointCodeSettings().useAliases);
    ZuSetPointCodeSettingsHook(&HexSettings);
    EXPECT_EQ(1, ZuGetPointCodeSettings().hex);
    ZuSetPointCodeSettingsHook(nullptr);
    EXPECT_EQ(0, ZuGetPointCodeSettings().hex);

    CArrayEx<opc_alias> aliases;
    opc_alias x;
    x.code = 0x01020304;
    x.flag24 = 1;
    x.alias = "STP";
    aliases.Add(x);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        aliases.Serialize(ar, 0);
    }
    file.SeekToBegin();
    CArrayEx<opc_alias> back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar, 0);
    }
    ASSERT_EQ(1, back.GetSize());
    EXPECT_TRUE(back[0] == x);
}

} // namespace
