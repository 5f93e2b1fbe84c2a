// The block text format in both directions: golden files of both styles written and read back by
// one routine, tables with enumerated columns, the reference file, and the reader's error texts
// with their line numbers.
#include "foundation/blocktext/BlockTextFile.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Sample
{
    CString name = "alpha beta";
    int32_t count = 7;
    bool flag = true;
    CString empty;
    int32_t level = 3;
    // Table cells in memory: the name, the kind (position in its list) and the mode (its code).
    std::vector<std::vector<std::string>> rows = {{"first", "0", "20"}, {"second", "1", "10"}};
    bool withTable = true;
};

// One routine for both directions.
void Serialize(CZuBlockTextFile& f, Sample& s)
{
    f.BeginBlock("General Settings", "block of settings\n   second line  ", 12);
    f.Field("User Name", s.name, "char string");
    f.IntField("Count", s.count, "integer", 0, 100);
    f.BoolField("Enabled", s.flag);
    f.Field("Empty Value", s.empty, CZuBlockTextFile::kNoDescr);
    f.BeginBlock("Inner", "inner block");
    f.IntField("Level", s.level, "level", -5, 5, "%d");
    f.EndBlock("Inner");
    f.EndBlock("General Settings");
    if (!s.withTable) return;
    f.BeginBlock("Table Block", "a table");
    CArrayEx<CString> names;
    for (const char* n : {"Name    ", "Kind  ", "Mode"})
        names.Add(n);
    CArrayEx<CString> descriptions;
    for (const char* d : {"row name", "the kind", "the mode\nmore on modes"})
        descriptions.Add(d);
    CZuBlockTextFile::CVariantLists lists(2);
    for (const char* v : {"zeta", "alpha", "#Sorted"})
        lists[0].Add(v);
    for (const char* v : {"low", "high"})
        lists[1].Add(v);
    CZuBlockTextFile::CCodeLists codes(2);
    codes[1].Add(10);
    codes[1].Add(20);
    CArrayEx<int> index;
    for (int i : {-1, 0, 1})
        index.Add(i);
    f.TableHeader(names, &descriptions, &lists, &index);
    if (f.IsStoring()) {
        for (auto& row : s.rows) {
            CArrayEx<CString> cells;
            for (auto& c : row)
                cells.Add(c.c_str());
            f.TableRow(cells, names, &lists, &codes, nullptr, &index);
        }
    } else {
        s.rows.clear();
        CArrayEx<CString> cells;
        while (f.TableRow(cells, names, &lists, &codes, nullptr, &index)) {
            std::vector<std::string> row;
            for (int64_t i = 0; i < cells.GetSize(); ++i)
                row.push_back(cells[i].GetString());
            s.rows.push_back(row);
        }
    }
    f.TableEnd(&lists);
    f.EndBlock("Table Block");
}

class BlockTextTest : public TempFolderTest
{
protected:
    // Writes the sample, answers the main file.
    std::string Store(Sample s, UINT flags, const std::string& name = "s.conf")
    {
        CZuBlockTextFile f;
        f.Open(P(name).c_str(), CZuBlockTextFile::modeWrite | flags);
        Serialize(f, s);
        f.Close();
        return Read(name);
    }
    Sample Load(UINT flags, const std::string& name = "s.conf", bool withTable = true)
    {
        Sample s;
        s.name = "";
        s.count = 0;
        s.flag = false;
        s.level = 0;
        s.withTable = withTable;
        CZuBlockTextFile f;
        f.Open(P(name).c_str(), flags);
        Serialize(f, s);
        return s;
    }
    // The error text of reading a file of the given content with a routine.
    template <class F> std::string ErrorOf(const std::string& content, F routine, UINT flags = 0)
    {
        Write("e.conf", content);
        CZuBlockTextFile f;
        try {
            f.Open(P("e.conf").c_str(), flags);
            routine(f);
        } catch (const CZuBlockTextException& e) {
            std::string text = e.GetErrorMessage().GetString();
            const std::string prefix = "Error in:  " + P("e.conf") + "\n";
            if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
            return text;
        }
        return "no error";
    }
};

// The settings file's own shape, for the error cases.
void SettingsRoutine(CZuBlockTextFile& f)
{
    f.BeginBlock("Protocols", "");
    f.BeginBlock("TLS", "");
    CString path;
    f.Field("Key log file", path, "char string (path to file)");
    f.EndBlock("TLS");
    f.EndBlock("Protocols");
    int32_t flags = 0;
    f.IntField("OtherFlags", flags, "", 0, 2147483647, "%d");
}

} // namespace

TEST_F(BlockTextTest, NewStyleGoldenAndRoundTrip)
{
    const std::string main = Store(Sample(), 0);
    EXPECT_EQ("# For help and reference see \"s.descr\"\n"
              "\n"
              "format_version: 82\n"
              "\n"
              "general_settings:\n"
              "  user_name: alpha beta\n"
              "  count: 7\n"
              "  enabled: true\n"
              "  empty_value:\n"
              "  inner:\n"
              "    level: 3\n"
              "table_block:\n"
              "  - name: first\n"
              "    kind: zeta\n"
              "    mode: high\n"
              "  - name: second\n"
              "    kind: alpha\n"
              "    mode: low\n",
              main);
    EXPECT_EQ("This is reference file for \"s.conf\"\n"
              "(it is NOT analyzed by any program).\n"
              "\n"
              "format_version: integer (do not change this value)\n"
              "\n"
              "general_settings: block of settings\n"
              "  second line\n"
              "  user_name: char string\n"
              "  count: integer\n"
              "  enabled: bool\n"
              "    true\n"
              "    false\n"
              "  inner: inner block\n"
              "    level: level\n"
              "table_block: a table\n"
              "  name: row name\n"
              "  kind: the kind\n"
              "    alpha\n"
              "    zeta\n"
              "  mode: the mode\n"
              "    more on modes\n"
              "    low\n"
              "    high\n",
              Read("s.descr"));
    const Sample back = Load(0);
    const Sample original;
    EXPECT_EQ(original.name, back.name);
    EXPECT_EQ(original.count, back.count);
    EXPECT_EQ(original.flag, back.flag);
    EXPECT_EQ(original.level, back.level);
    EXPECT_EQ(original.rows, back.rows);
}

TEST_F(BlockTextTest, OldStyleGoldenAndRoundTrip)
{
    const std::string main = Store(Sample(), CZuBlockTextFile::modeOldStyle);
    EXPECT_EQ("format_version: 82\n"
              "\n"
              "\n"
              "General Settings:\n"
              "    User Name   : alpha beta\n"
              "    Count       : 7\n"
              "    Enabled     : true\n"
              "    Empty Value :\n"
              "    \n"
              "    Inner:\n"
              "        Level: 3\n"
              "\n"
              "Table Block:\n"
              "    # Name       | Kind*  | Mode**\n"
              "    # ----------------------------\n"
              "    | first      | zeta   | high\n"
              "    | second     | alpha  | low\n"
              "\n"
              "    # * alpha, zeta\n"
              "\n"
              "    # ** low, high\n",
              main);
    EXPECT_FALSE(std::filesystem::exists(P("s.descr")));
    const Sample back = Load(CZuBlockTextFile::modeOldStyle);
    EXPECT_EQ(CString("alpha beta"), back.name);
    EXPECT_EQ(7, back.count);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(3, back.level);
    EXPECT_EQ(Sample().rows, back.rows);
}

TEST_F(BlockTextTest, OldFormatVersionsReadInTheOldStyle)
{
    // Version 2: the program's names, unit 4, bar rows; version 0: rows without the first bar.
    Write("v2.conf", "format_version: 2\r\n"
                     "General Settings:\r\n"
                     "    User Name: x   # a comment\r\n"
                     "    Count: 9\r\n"
                     "    Enabled: TRUE\r\n"
                     "    Empty Value:\r\n"
                     "    Inner:\r\n"
                     "        Level: -5\r\n"
                     "Table Block:\r\n"
                     "    | one | ALPHA | low\r\n"
                     "    | two | 1 | high\r\n");
    // Kind accepts no number (its list is not numeric-allowed).
    EXPECT_EQ("Block: Table Block\nLine 11:  | two | 1 | high\n\"1\" is not valid for Kind.",
              ErrorOf(Read("v2.conf"), [](CZuBlockTextFile& f) {
                  Sample s;
                  Serialize(f, s);
              }));
    Write("v0.conf", "format_version: 0\n"
                     "General Settings:\n"
                     "    User Name: x\n"
                     "    Count: 9\n"
                     "    Enabled: false\n"
                     "    Empty Value:\n"
                     "    Inner:\n"
                     "        Level: 1\n"
                     "Table Block:\n"
                     "    one | ALPHA | low\n");
    const Sample s = Load(0, "v0.conf");
    EXPECT_EQ(CString("x"), s.name);
    EXPECT_EQ(9, s.count);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"one", "1", "10"}}), s.rows);
}

TEST_F(BlockTextTest, ReaderErrorTexts)
{
    struct Case
    {
        std::string content;
        std::string error;
    } cases[] = {
        {"format_version: 82\nprotocols:\n\ttls:\n",
         "Block: protocols\nLine 3:  tls:\nTab character is NOT not allowed at the beginning of the line.\nUse 2 "
         "spaces instead."},
        {"format_version: 82\nprotocols:\n \ttls:\n",
         "Block: protocols\nLine 3:  tls:\nTab character is NOT not allowed at the beginning of the line.\nUse 2 "
         "spaces instead."},
        {"format_version: 82\nprotocols:\n   tls:\n",
         "Block: protocols\nLine 3:  tls:\nThe number of spaces at the beginning of the line must be a multiple of "
         "2."},
        {"format_version: 82\n", "Block: \nLine 1:  format_version: 82\nCan't find block \"protocols:\" in the file"},
        {"format_version: 82\nprotocols: x\n", "Block: \nLine 2:  protocols: x\nExpected nothing after header "
                                               "\"protocols:\""},
        {"format_version: 82\nprotocols\n", "Block: \nLine 2:  protocols\nExpected block header (with ':' in the end"},
        {"format_version: 82\nfoo:\n", "Block: \nLine 2:  foo:\nExpected: \"protocols:\""},
        {"format_version: 82\nprotocols:\notherflags: 5\n",
         "Block: protocols\nLine 3:  otherflags: 5\nUnexpectedly few spaces at the beginning of the line."},
        {"format_version: 82\nprotocols:\n    tls:\n",
         "Block: protocols\nLine 3:  tls:\nUnexpectedly many spaces at the beginning of the line."},
        {"format_version: 82\nprotocols:\n  tls:\n    key_log_file:\notherflags: abc\n",
         "Block: \nLine 5:  otherflags: abc\notherflags must be integer"},
        {"format_version: 82\nprotocols:\n  tls:\n    key_log_file:\notherflags: -1\n",
         "Block: \nLine 5:  otherflags: -1\notherflags must be integer"},
        {"format_version: 82\nprotocols:\n  tls:\n    key_file:\n",
         "Block: protocols.tls\nLine 4:  key_file:\nExpected: \"key_log_file:\""},
        {"# c\nformat_version: 82\n\n# x\nprotocols:\n\ttls:\n",
         "Block: protocols\nLine 6:  tls:\nTab character is NOT not allowed at the beginning of the line.\nUse 2 "
         "spaces instead."},
        {"format_version: x\n",
         "Block: \nLine 1:  format_version: x\nFirst line of file must be format_version: 0\n(Place actual format "
         "version instead of '0')"},
        {"protocols:\n", "Block: \nLine 1:  protocols:\nExpected: \"format_version:\""},
        {"format_version: 82\nprotocols:\n  tls:\n      key_log_file: " + std::string(100, 'k') + "\n",
         "Block: protocols.tls\nLine 4:  key_log_file: " + std::string(61, 'k') +
             "  ...\nUnexpectedly many spaces at the beginning of the line."},
        {"format_version: 82\nprotocols:\n  tls:\n    key_log_file: " + std::string(70000, 'k') + "\n",
         "Block: protocols.tls\nLine 4:  key_log_file: " + std::string(61, 'k') +
             "  ...\nThe line is longer than 65536 characters."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, ErrorOf(c.content, SettingsRoutine)) << c.content.substr(0, 200);
}

TEST_F(BlockTextTest, FieldsAndBlocksOptionsWhenLoading)
{
    // A boolean in any case, and a bad one named.
    auto boolRoutine = [](CZuBlockTextFile& f) {
        bool b = false;
        f.BoolField("Some Flag", b);
        if (!b) f.Error("not set");
    };
    EXPECT_EQ("no error", ErrorOf("format_version: 82\nsome_flag: TrUe\n", boolRoutine));
    EXPECT_EQ("Block: \nLine 2:  some_flag: yes\nBad value for some_flag:\nMust be \"true\" or \"false\"",
              ErrorOf("format_version: 82\nsome_flag: yes\n", boolRoutine));
    // Range texts of IntField.
    auto intRoutine = [](CZuBlockTextFile& f) {
        int32_t v = 0;
        f.IntField("Value", v, "", 1, 9);
    };
    EXPECT_EQ("Block: \nLine 2:  value: 10\nvalue must be integer in 1-9 range",
              ErrorOf("format_version: 82\nvalue: 10\n", intRoutine));
    // Optional blocks: absent ones give the line back.
    auto optionalRoutine = [](CZuBlockTextFile& f) {
        if (f.BeginBlock("Missing", "", 0, 0, true)) f.Error("found a missing block");
        if (!f.BeginBlock("Present")) f.Error("present block not found");
        CString v;
        f.Field("X", v);
        if (v != "1") f.Error("wrong value");
        f.EndBlock("Present");
    };
    EXPECT_EQ("no error", ErrorOf("format_version: 82\npresent:\n  x: 1\n", optionalRoutine));
    // Skipping unmatched blocks.
    auto skipRoutine = [](CZuBlockTextFile& f) {
        f.BeginBlock("Wanted");
        CString v;
        f.Field("Y", v);
        if (v != "2") f.Error("wrong value");
        f.EndBlock("Wanted");
    };
    EXPECT_EQ("no error", ErrorOf("format_version: 82\nother:\n  a: 1\n  deeper:\n    b: 2\nwanted:\n  y: 2\n",
                                  skipRoutine, CZuBlockTextFile::modeSkipUnmatchedBlocks));
    EXPECT_EQ("Block: \nLine 2:  other:\nExpected: \"wanted:\"",
              ErrorOf("format_version: 82\nother:\n  a: 1\nwanted:\n  y: 2\n", skipRoutine));
    // Every block optional.
    auto allOptional = [](CZuBlockTextFile& f) {
        if (!f.AllBlocksOptional()) f.Error("flag lost");
        if (f.BeginBlock("Absent")) f.Error("absent found");
    };
    EXPECT_EQ("no error", ErrorOf("format_version: 82\n", allOptional, CZuBlockTextFile::modeAllBlocksOptional));
}

TEST_F(BlockTextTest, NewStyleTableRowErrorsNameTheirField)
{
    Write("t.conf", "format_version: 82\n"
                    "general_settings:\n"
                    "  user_name: x\n"
                    "  count: 1\n"
                    "  enabled: false\n"
                    "  empty_value:\n"
                    "  inner:\n"
                    "    level: 0\n"
                    "table_block:\n"
                    "  - name: one\n"
                    "    kind: ZETA\n"
                    "    mode: 20\n"
                    "  - name: two\n"
                    "    kind: alpha\n"
                    "    mode: medium\n");
    EXPECT_EQ("Block: table_block\nLine 12:  mode: 20\n\"20\" is not valid for mode.",
              ErrorOf(Read("t.conf"), [](CZuBlockTextFile& f) {
                  Sample s;
                  Serialize(f, s);
              }));
    // A line at the table's level that does not start a row.
    Write("t2.conf", "format_version: 82\n"
                     "general_settings:\n"
                     "  user_name: x\n"
                     "  count: 1\n"
                     "  enabled: false\n"
                     "  empty_value:\n"
                     "  inner:\n"
                     "    level: 0\n"
                     "table_block:\n"
                     "  name: one\n");
    EXPECT_EQ("Block: table_block\nLine 10:  name: one\nExpected: \"- name:\"",
              ErrorOf(Read("t2.conf"), [](CZuBlockTextFile& f) {
                  Sample s;
                  Serialize(f, s);
              }));
}

TEST_F(BlockTextTest, WriterRefusesValuesThatCannotReadBack)
{
    CZuBlockTextFile f;
    f.Open(P("h.conf").c_str(), CZuBlockTextFile::modeWrite);
    CString value = "/home/me/keys#1.log";
    try {
        f.Field("Key log file", value, "path");
        FAIL() << "a value with '#' was written";
    } catch (const CZuBlockTextException& e) {
        EXPECT_NE(std::string::npos, std::string(e.GetErrorMessage()).find("contains \"#\""));
    }
    CString broken = "a\nb";
    EXPECT_THROW(f.Field("X", broken, "x"), CZuBlockTextException);
    // The report form (no format version line) writes what it is given.
    CZuBlockTextFile report;
    report.Open(P("r.txt").c_str(),
                CZuBlockTextFile::modeWrite | CZuBlockTextFile::modeOldStyle | CZuBlockTextFile::modeNoFormatVersion);
    report.WriteField("Formula", "a # b");
    report.Close();
    EXPECT_EQ("Formula: a # b\n", Read("r.txt"));
}

TEST_F(BlockTextTest, OpenFailuresAndNoReferenceFile)
{
    CString error;
    CZuBlockTextFile f;
    EXPECT_FALSE(f.TryOpen(P("missing.conf").c_str(), 0, error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_FALSE(f.TryOpen(P("no/such/dir/x.conf").c_str(), CZuBlockTextFile::modeWrite, error));
    EXPECT_FALSE(error.IsEmpty());
    Sample s;
    s.withTable = false;
    Store(s, CZuBlockTextFile::modeNoReferenceFile, "n.conf");
    EXPECT_FALSE(std::filesystem::exists(P("n.descr")));
    EXPECT_EQ(0u, Read("n.conf").find("format_version: 82\n\ngeneral_settings:\n"));
}

TEST_F(BlockTextTest, NewStyleFileWithoutTablesLoadsAsYaml)
{
    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    Sample s;
    s.withTable = false;
    Store(s, 0, "y.conf");
    std::string out;
    const int rc =
        ZuTestRunTool("/usr/bin/python3",
                      {"-c",
                       "import sys, yaml; d = yaml.safe_load(open(sys.argv[1])); "
                       "g = d['general_settings']; "
                       "print(d['format_version'], g['user_name'], g['count'], g['enabled'], g['empty_value'], "
                       "g['inner']['level'])",
                       P("y.conf")},
                      "", out);
    if (rc != 0 && out.find("No module named 'yaml'") != std::string::npos) GTEST_SKIP() << "python3-yaml missing";
    ASSERT_EQ(0, rc) << out;
    EXPECT_EQ("82 alpha beta 7 True None 3\n", out);
}
