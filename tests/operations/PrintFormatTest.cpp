// Print formats: the split into literals, labels and conversions, and values printed by the
// rebuilt conversions as coreutils printf and Python's % operator print them.
#include "operations/print/PrintFormat.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct CParsed
{
    std::vector<std::string> literals, labels, texts;
    std::vector<std::string> flags; // "FLQRir" letters set
};

CParsed Parse(const char* text)
{
    CString format(text);
    CArrayEx<CString> literals, labels;
    CArrayEx<CZuPrintVarFormat> formats;
    ZuParsePrintFormat(format, literals, labels, formats);
    EXPECT_TRUE(format.IsEmpty());
    CParsed p;
    for (int32_t i = 0; i < literals.GetSize(); ++i)
        p.literals.emplace_back(literals[i].GetString());
    for (int32_t i = 0; i < labels.GetSize(); ++i)
        p.labels.emplace_back(labels[i].GetString());
    for (int32_t i = 0; i < formats.GetSize(); ++i) {
        const CZuPrintVarFormat& f = formats[i];
        p.texts.emplace_back(f.strText.GetString());
        std::string letters;
        if (f.bF) letters += 'F';
        if (f.bL) letters += 'L';
        if (f.bQ) letters += 'Q';
        if (f.bR) letters += 'R';
        if (f.bInteger) letters += 'i';
        if (f.bReal) letters += 'r';
        p.flags.push_back(letters);
    }
    return p;
}

using V = std::vector<std::string>;

TEST(PrintFormat, SplitCases)
{
    struct CCase
    {
        const char* format;
        V literals, labels, texts, flags;
    };
    const CCase cases[] = {
        {"", {""}, {""}, {}, {}},
        {"Result: x = %5.2f s", {"Result: ", " "}, {"x = ", "s"}, {"%5.2f"}, {"r"}},
        {"100%% done %d", {"100% done ", ""}, {"", ""}, {"%d"}, {"i"}},
        {"%Fd", {"", ""}, {"", ""}, {"%d"}, {"Fi"}},
        {"%LRs", {"", ""}, {"", ""}, {"%s"}, {"LR"}},
        {"%ld", {"", ""}, {"", "ld"}, {"%s"}, {""}},
        {"a %", {"a ", ""}, {"", ""}, {"%s"}, {""}},
        {"x\\ny=%d", {"x\\n", ""}, {"y=", ""}, {"%d"}, {"i"}},
        {"a b=%d", {"a ", ""}, {"b=", ""}, {"%d"}, {"i"}},
        {"a =b %x c %-08.3e", {"a =b ", " c ", ""}, {"", "", ""}, {"%x", "%-08.3e"}, {"i", "r"}},
        {"value x = %d", {"value ", ""}, {"x = ", ""}, {"%d"}, {"i"}},
        {" %c", {" ", ""}, {"", ""}, {"%c"}, {"i"}},
        {"%QFs and %*d", {"", " and ", ""}, {"", "", "*d"}, {"%s", "%s"}, {"FQ", ""}},
        {"%%%%", {""}, {"%%"}, {}, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.format);
        const CParsed p = Parse(c.format);
        EXPECT_EQ(p.literals, c.literals);
        EXPECT_EQ(p.labels, c.labels);
        EXPECT_EQ(p.texts, c.texts);
        EXPECT_EQ(p.flags, c.flags);
    }
}

TEST(PrintFormat, StoringAtAnIndexGrowsTheList)
{
    CArrayEx<CZuPrintVarFormat> formats;
    CZuPrintVarFormat f;
    f.strText = "%d";
    ZuSetPrintVarFormat(formats, 3, f);
    ASSERT_EQ(formats.GetSize(), 4);
    EXPECT_EQ(formats[3].strText, "%d");
    EXPECT_EQ(formats[0].strText, "");
    ZuSetPrintVarFormat(formats, 1, f);
    EXPECT_EQ(formats.GetSize(), 4);
}

CZuPrintVarFormat Only(const char* text)
{
    CString format(text);
    CArrayEx<CString> literals, labels;
    CArrayEx<CZuPrintVarFormat> formats;
    ZuParsePrintFormat(format, literals, labels, formats);
    EXPECT_EQ(formats.GetSize(), 1) << text;
    return formats.GetSize() ? formats[0] : CZuPrintVarFormat();
}

TEST(PrintFormat, WidthsAndPrecisionsAreClamped)
{
    EXPECT_EQ(ZuFormatPrintInteger(Only("%99999999999d"), 7).GetLength(), ZU_PRINT_MAX_WIDTH);
    EXPECT_EQ(ZuFormatPrintText(Only("%.99999s"), "abc"), "abc");
    EXPECT_EQ(ZuFormatPrintReal(Only("%.5000f"), 1.0).GetLength(), 2 + ZU_PRINT_MAX_WIDTH);
    // A record whose text is not a rebuilt conversion prints the plain value.
    CZuPrintVarFormat odd;
    odd.strText = "%n%s";
    odd.bInteger = 1;
    EXPECT_EQ(ZuFormatPrintInteger(odd, 42), "42");
    EXPECT_EQ(ZuFormatPrintText(odd, "x%n"), "x%n");
    // A text printed by an integer conversion falls back to "%s".
    EXPECT_EQ(ZuFormatPrintText(Only("%5d"), "ab"), "ab");
    EXPECT_EQ(ZuFormatPrintText(Only("%5s"), "ab"), "   ab");
}

TEST(PrintFormat, AsCoreutilsPrintfAndPythonPrintThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    ZU_REQUIRE_TOOL("/usr/bin/printf");
    struct CCase
    {
        const char* directive;
        const char* value;
    };
    const CCase cases[] = {
        {"%d", "42"},           {"%5d", "-42"},       {"%-6d", "42"},       {"%+d", "42"},
        {"% d", "42"},          {"%05d", "-42"},      {"%.4d", "7"},        {"%8.3d", "-7"},
        {"%i", "123456789012"}, {"%x", "255"},        {"%#x", "255"},       {"%X", "48879"},
        {"%#o", "8"},           {"%o", "0"},          {"%u", "4000000000"}, {"%f", "3.14159"},
        {"%.2f", "2.675"},      {"%10.3f", "-1.5"},   {"%-10.1f", "1.25"},  {"%+.0f", "0.5"},
        {"%e", "12345.678"},    {"%.3E", "0.000123"}, {"%g", "0.0001"},     {"%g", "1e20"},
        {"%G", "1.5e-7"},       {"%#g", "1"},         {"%08.2f", "-3.5"},   {"%s", "text"},
        {"%8s", "ab"},          {"%-8s", "ab"},       {"%.2s", "abcdef"},   {"%5.1s", "xyz"},
    };
    std::string script = "import sys\nfor line in sys.stdin:\n    d,v=line.rstrip('\\n').split('\\t')\n"
                         "    x=v if d[-1]=='s' else (float(v) if d[-1] in 'feEgG' else int(v))\n"
                         "    print(repr(d%x))\n";
    std::string input;
    for (const CCase& c : cases)
        input += std::string(c.directive) + "\t" + c.value + "\n";
    std::string python;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script}, input, python), 0);
    std::istringstream lines(python);
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.directive) + " " + c.value);
        const CZuPrintVarFormat f = Only(c.directive);
        CString ours;
        if (f.bInteger)
            ours = ZuFormatPrintInteger(f, std::stoll(c.value));
        else if (f.bReal)
            ours = ZuFormatPrintReal(f, std::stod(c.value));
        else
            ours = ZuFormatPrintText(f, c.value);
        std::string coreutils;
        ASSERT_EQ(ZuTestRunTool("/usr/bin/printf", {c.directive, c.value}, "", coreutils), 0);
        EXPECT_EQ(std::string(ours.GetString()), coreutils);
        std::string line;
        std::getline(lines, line);
        // Python's repr of a plain ASCII text: the text between single quotes. Python writes the
        // alternate octal form with "0o"; C and coreutils with "0".
        if (std::string(c.directive) != "%#o") {
            EXPECT_EQ("'" + std::string(ours.GetString()) + "'", line);
        }
    }
}

} // namespace
