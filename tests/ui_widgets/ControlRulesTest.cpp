// The toolkit-free rules of the controls: column sizing (with a python3 oracle over random
// tables), image pairs, row colours, message-box plans, the don't-show-again list, integer input,
// progress arithmetic and time line, and the RTF subset reader and link rules.
#include "tests/support/ExternalTool.h"
#include "ui/widgets/model/ListRules.h"
#include "ui/widgets/model/MessageRules.h"
#include "ui/widgets/model/ProgressRules.h"
#include "ui/widgets/model/RichTextSubset.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {
std::vector<CColumnMeasure> Columns(std::initializer_list<std::array<int, 4>> rows)
{
    std::vector<CColumnMeasure> out;
    for (const auto& r : rows)
        out.push_back(CColumnMeasure{r[0], r[1], r[2], r[3] != 0});
    return out;
}
} // namespace

TEST(ColumnSizing, CandidateChoiceAndFill)
{
    struct Case
    {
        const char* what;
        std::vector<CColumnMeasure> cols;
        int width, fill, header;
        int candidate;
        std::vector<int> widths;
    };
    const Case cases[] = {
        // Sets 2 and 3 (60 + 60) are the tightest fit; set 3 comes first; the last column takes
        // the slack.
        {"narrower columns fill", Columns({{50, 60, 40, 1}, {50, 60, 40, 0}}), 200, -1, -1, 3, {60, 140}},
        // Every set overflows: the one that overflows least (items 100+100) wins and the fill
        // column gives up the overflow.
        {"wider columns shrink", Columns({{100, 150, 160, 0}, {100, 150, 160, 0}}), 150, -1, -1, 1, {100, 50}},
        // No items: item widths 0 are the only fitting set.
        {"empty list", Columns({{0, 300, 80, 1}, {0, 300, 90, 0}, {0, 300, 70, 0}}), 400, -1, -1, 1, {0, 0, 400}},
        // Set 4 (10 + 40) fits less tightly than sets 2 and 3 (40 + 40): set 3 wins the tie.
        {"tie keeps the higher set", Columns({{10, 40, 20, 1}, {10, 40, 20, 0}}), 100, -1, -1, 3, {40, 60}},
        // Without a label column sets 2, 3 and 4 are equal: set 4 stays.
        {"fill column in the middle",
         Columns({{50, 60, 40, 0}, {50, 60, 40, 0}, {50, 60, 40, 0}}),
         300,
         1,
         -1,
         4,
         {60, 180, 60}},
        // The header column keeps its title width in every set.
        {"header column", Columns({{50, 60, 120, 0}, {50, 60, 40, 0}}), 300, -1, 0, 4, {120, 180}},
    };
    for (const Case& c : cases) {
        const CColumnChoice choice = ZuChooseColumnWidths(c.cols, c.width, c.fill, c.header);
        EXPECT_EQ(choice.candidate, c.candidate) << c.what;
        EXPECT_EQ(choice.widths, c.widths) << c.what;
    }
    EXPECT_TRUE(ZuChooseColumnWidths({}, 100, -1, -1).widths.empty());
}

TEST(ColumnSizing, AgreesWithOracleOnRandomTables)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::mt19937 rng(1234);
    std::ostringstream input;
    std::vector<std::vector<CColumnMeasure>> tables;
    std::vector<std::array<int, 3>> params;
    for (int t = 0; t < 500; ++t) {
        const int n = 1 + int(rng() % 12);
        std::vector<CColumnMeasure> cols;
        for (int i = 0; i < n; ++i)
            cols.push_back(CColumnMeasure{int(rng() % 300), int(rng() % 300), int(rng() % 200), rng() % 4 == 0});
        const int width = int(rng() % 2000), fill = int(rng() % (n + 1)) - 1, header = int(rng() % (n + 2)) - 1;
        input << width << ' ' << fill << ' ' << header;
        for (const CColumnMeasure& c : cols)
            input << ' ' << c.itemWidth << ',' << c.autoWidth << ',' << c.titleWidth << ',' << (c.labelColumn ? 1 : 0);
        input << '\n';
        tables.push_back(cols);
        params.push_back({width, fill, header});
    }
    std::string output;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"column_choice.py"}, input.str(), output), 0);
    std::istringstream lines(output);
    for (size_t t = 0; t < tables.size(); ++t) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << t;
        std::istringstream fields(line);
        int candidate = 0;
        fields >> candidate;
        std::vector<int> widths;
        for (int w; fields >> w;)
            widths.push_back(w);
        const CColumnChoice choice = ZuChooseColumnWidths(tables[t], params[t][0], params[t][1], params[t][2]);
        EXPECT_EQ(choice.candidate, candidate) << "table " << t;
        EXPECT_EQ(choice.widths, widths) << "table " << t;
    }
}

TEST(ColumnSizing, ItemAndCellWidths)
{
    EXPECT_EQ(ZuAverageItemWidth(0, 0, true, true), 0);
    // (30 + 10) + (41 + 10) over 2 = 45 (integer division), plus the image and state columns.
    EXPECT_EQ(ZuAverageItemWidth(71, 2, false, false), 45);
    EXPECT_EQ(ZuAverageItemWidth(71, 2, true, true), 109);
    EXPECT_EQ(ZuCellNeededWidth(50, false, false), 60);
    EXPECT_EQ(ZuCellNeededWidth(50, true, true), 92);
    EXPECT_EQ(ZuDropDownWidth(100, true, 15, 8, 1280), 147);
    EXPECT_EQ(ZuDropDownWidth(5000, false, 15, 8, 1280), 1024);
}

TEST(ListRows, ImagePairs)
{
    // Row with images 4 and 7: disabling gives 5 and 7, enabling 4 and 6.
    EXPECT_EQ(ZuImageForState(4, false), 5);
    EXPECT_EQ(ZuImageForState(7, false), 7);
    EXPECT_EQ(ZuImageForState(5, true), 4);
    EXPECT_EQ(ZuImageForState(7, true), 6);
    EXPECT_EQ(ZuImageForState(-1, false), -1);
    EXPECT_TRUE(ZuIsEnabledImage(0));
    EXPECT_FALSE(ZuIsEnabledImage(-1));
    EXPECT_FALSE(ZuIsEnabledImage(3));
    // State images pair from state image 1: 1 and 2, 3 and 4.
    EXPECT_EQ(ZuStateImageForState(1, false), 2);
    EXPECT_EQ(ZuStateImageForState(2, true), 1);
    EXPECT_EQ(ZuStateImageForState(4, false), 4);
    EXPECT_EQ(ZuStateImageForState(0, false), 0);
}

TEST(ListRows, Colours)
{
    CRowStyle style;
    style.striped = true;
    const COLORREF gray = 0x808080;
    CRowColours c = ZuRowColours(style, 0, true, false, gray);
    EXPECT_EQ(c.back, 0xE1E1E1u);
    c = ZuRowColours(style, 1, true, false, gray);
    EXPECT_EQ(c.back, 0xFFFFFFu);
    // Selected rows keep the list's highlight unless an own colour is set.
    c = ZuRowColours(style, 2, true, true, gray);
    EXPECT_TRUE(c.keepBack && c.keepText && c.selectionDrawnByList);
    style.selBk = 0x00FF00;
    style.selText = 0x0000FF;
    c = ZuRowColours(style, 2, true, true, gray);
    EXPECT_EQ(c.back, 0x00FF00u);
    EXPECT_EQ(c.text, 0x0000FFu);
    // Disabled rows are grey only when greying is on; a disabled list greys every row.
    c = ZuRowColours(style, 1, false, false, gray);
    EXPECT_EQ(c.text, 0u);
    style.grayDisabledItems = true;
    c = ZuRowColours(style, 1, false, false, gray);
    EXPECT_EQ(c.text, gray);
    EXPECT_TRUE(c.keepBack);
    style.grayDisabledItems = false;
    style.controlEnabled = false;
    EXPECT_EQ(ZuRowColours(style, 1, true, true, gray).text, gray);
}

TEST(ComboRules, FindItemAndEditTooltip)
{
    const std::vector<CString> items = {"Alpha", "beta", "ALPHA", "Gamma"};
    // The search starts after item 0 and wraps: "alpha" finds item 2 before item 0.
    EXPECT_EQ(ZuFindComboItem(items, "alpha"), 2);
    EXPECT_EQ(ZuFindComboItem(items, "BETA"), 1);
    EXPECT_EQ(ZuFindComboItem(items, "delta"), -1);
    EXPECT_EQ(ZuFindComboItem({"only"}, "Only"), 0);
    EXPECT_EQ(ZuFindComboItem({}, "x"), -1);
    EXPECT_EQ(ZuEditToolTip("", "short", 30, 100), CString());
    EXPECT_EQ(ZuEditToolTip("", "a long text", 100, 100), CString("a long text"));
    EXPECT_EQ(ZuEditToolTip("fixed", "short", 30, 100), CString("fixed"));
    EXPECT_EQ(ZuEditToolTip("", "", 0, 0), CString());
}

TEST(MessageBoxPlan, CaptionIconButtonsAndEscape)
{
    struct Case
    {
        UINT type;
        const char* caption;
        UINT icon;
        std::vector<int> answers;
        int escape;
    };
    const Case cases[] = {
        {MB_OK, "Warning", MB_ICONEXCLAMATION, {IDOK}, IDOK},
        {MB_OKCANCEL, "Warning", MB_ICONEXCLAMATION, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, "Attention", 0, {IDABORT, IDRETRY, IDIGNORE}, 0},
        {MB_YESNOCANCEL, "Attention", MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNO, "Attention", MB_ICONQUESTION, {IDYES, IDNO}, 0},
        {MB_RETRYCANCEL, "Attention", 0, {IDRETRY, IDCANCEL}, IDCANCEL},
        {MB_OK | MB_ICONERROR, "Error", MB_ICONERROR, {IDOK}, IDOK},
        {MB_YESNO | MB_ICONINFORMATION, "Information", MB_ICONINFORMATION, {IDYES, IDNO}, 0},
        {MB_OKCANCEL | MB_ICONWARNING, "Warning", MB_ICONWARNING, {IDOK, IDCANCEL}, IDCANCEL},
    };
    for (const Case& c : cases) {
        const CMessageBoxPlan plan = ZuPlanMessageBox(c.type);
        EXPECT_EQ(plan.caption, CString(c.caption)) << c.type;
        EXPECT_EQ(plan.icon, c.icon) << c.type;
        std::vector<int> answers;
        for (const CMessageButton& b : plan.buttons)
            answers.push_back(b.answer);
        EXPECT_EQ(answers, c.answers) << c.type;
        EXPECT_EQ(plan.escapeAnswer, c.escape) << c.type;
    }
}

TEST(DontShowAgainList, ContainsAndAppend)
{
    struct Case
    {
        const char* list;
        int id;
        bool contained;
    };
    const Case cases[] = {
        {"", 5, false},
        {"5", 5, true},
        {"1,2,3", 2, true},
        {"1,,3", 3, true},
        {"12", 1, false},
        {"abc,5", 5, true},
        {"x5,6", 5, false},
        {"99999999999,7", 7, true},
        {"-4", -4, true},
        {",,,", 0, false},
        {"2147483647", 2147483647, true},
        {"1,2,", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuDontShowAgainContains(c.list, c.id), c.contained) << c.list << " " << c.id;
    EXPECT_FALSE(ZuDontShowAgainContains(nullptr, 1));
    EXPECT_EQ(ZuDontShowAgainAppend("", 7), CString("7"));
    EXPECT_EQ(ZuDontShowAgainAppend("7", 12), CString("7,12"));
    // Only the first part of an overlong text is read.
    std::string huge(kZuMaxDontShowAgainText, ',');
    huge += "9";
    EXPECT_FALSE(ZuDontShowAgainContains(huge.c_str(), 9));
    EXPECT_EQ(ZuDontShowAgainButtons(MB_OK | MB_ICONWARNING), CDontShowAgainButtons::OkOnly);
    EXPECT_EQ(ZuDontShowAgainButtons(MB_YESNO), CDontShowAgainButtons::YesNo);
    EXPECT_EQ(ZuDontShowAgainButtons(MB_OKCANCEL), CDontShowAgainButtons::OkCancel);
}

TEST(InputBoxRules, IntegerInput)
{
    struct Case
    {
        const char* typed;
        int min, max;
        const char* trimmed;
        const char* message;
        int value;
    };
    const Case cases[] = {
        {" 42 ", 0, 0, "42", "", 42},
        {"-7", 0, 0, "-7", "", -7},
        {"+42", 0, 0, "+42", "Enter a valid integer", 42},
        {"042", 0, 0, "042", "Enter a valid integer", 42},
        {"42x", 0, 0, "42x", "Enter a valid integer", 42},
        {"", 0, 0, "", "Enter a valid integer", 0},
        {"99999999999", 0, 0, "99999999999", "Enter a valid integer", 2147483647},
        {"50", 1, 10, "50", "Enter an integer from 1 to 10", 50},
        {"10", 1, 10, "10", "", 10},
        // A range whose minimum is not below its maximum is not checked.
        {"50", 10, 10, "50", "", 50},
    };
    for (const Case& c : cases) {
        CString text = c.typed;
        int value = -1;
        EXPECT_EQ(ZuCheckIntegerInput(text, c.min, c.max, value), CString(c.message)) << c.typed;
        EXPECT_EQ(text, CString(c.trimmed)) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
    }
}

TEST(ProgressRules, PositionAndPercent)
{
    EXPECT_EQ(ZuProgressPosition(50, 100, 100, 100), 50);
    EXPECT_EQ(ZuProgressPosition(50, 100, 100, 80), 40);
    // A total of 0 (or below 1) is the range: done counts in bar units.
    EXPECT_EQ(ZuProgressPosition(30, 0, 100, 100), 30);
    EXPECT_EQ(ZuProgressPosition(30, -5, 100, 100), 30);
    // Range 0 and total 0: the total becomes 1.
    EXPECT_EQ(ZuProgressPosition(3, 0, 0, 100), 0);
    // Only the low octet of the scale counts.
    EXPECT_EQ(ZuProgressPosition(50, 100, 100, 0x150), 40);
    EXPECT_EQ(ZuProgressPosition(~0ULL, 1, 100, 100), 2147483647);
    EXPECT_EQ(ZuProgressPercentText(40, 100), CString("40%"));
    EXPECT_EQ(ZuProgressPercentText(150, 100), CString("100%"));
    EXPECT_EQ(ZuProgressPercentText(1, 3), CString("33%"));
    EXPECT_EQ(ZuProgressPercentText(5, 0), CString("0%"));
}

TEST(ProgressRules, TimeSpanAndTimeLine)
{
    EXPECT_EQ(ZuFormatTimeSpan(3725, "%H:%M:%S"), CString("01:02:05"));
    EXPECT_EQ(ZuFormatTimeSpan(90061, "%H:%M:%S"), CString("01:01:01"));
    EXPECT_EQ(ZuFormatTimeSpan(90061, "%D days %H h, 100%%"), CString("1 days 01 h, 100%"));
    EXPECT_EQ(ZuFormatTimeSpan(-5, "%S"), CString("00"));
    EXPECT_EQ(ZuProgressTimeLine("Elapsed %s, remaining %s", 5, 10, 2.5, "00:00:02", "00:00:02"),
              CString("Elapsed 00:00:02, remaining 00:00:02"));
    EXPECT_EQ(ZuProgressTimeLine("%d of %d (%.1f/s) %s left %s", 5, 10, 2.5, "00:00:02", "00:00:03"),
              CString("5 of 10 (2.5/s) 00:00:02 left 00:00:03"));
    // Conversions past the arguments print nothing; types follow the arguments, not the letters.
    EXPECT_EQ(ZuProgressTimeLine("%s %s %s %n", 0, 0, 0, "a", "b"), CString("a b  "));
    EXPECT_EQ(ZuProgressTimeLine("%d %s", 7, 9, 0, "e", "r"), CString("7 9"));
    // Widths are bounded, so one line stays small.
    EXPECT_LT(ZuProgressTimeLine("%99999999d", 7, 9, 0, "e", "r").GetLength(), 1000);
}

TEST(ProgressRules, EstimatorReportsOncePerSecond)
{
    CProgressEstimator est;
    uint32_t tick = 1000;
    int64_t us = 0;
    est.m_tickMs = [&] { return tick; };
    est.m_clockUs = [&] { return us; };
    est.Reset();
    uint64_t elapsed = 99;
    int64_t remaining = 99;
    double rate = 0;
    EXPECT_FALSE(est.Estimate(0, 100, elapsed, remaining, &rate)); // notes the start
    tick += 500;
    us += 500000;
    EXPECT_FALSE(est.Estimate(5, 100, elapsed, remaining, &rate)); // still second 0
    tick += 600;
    us += 600000;
    ASSERT_TRUE(est.Estimate(10, 100, elapsed, remaining, &rate));
    EXPECT_EQ(elapsed, 1u);
    // 10 units in 1.1 s: 90 left take 9.9 s.
    EXPECT_NEAR(rate, 10 / 1.1, 1e-6);
    EXPECT_EQ(remaining, 9);
    tick += 100;
    EXPECT_FALSE(est.Estimate(11, 100, elapsed, remaining, &rate));
    tick += 1000;
    us += 1100000;
    ASSERT_TRUE(est.Estimate(21, 100, elapsed, remaining, &rate));
    EXPECT_EQ(elapsed, 2u);
    // Nothing done yet: the remaining time is unknown.
    est.Reset();
    EXPECT_FALSE(est.Estimate(0, 100, elapsed, remaining, &rate));
    tick += 1000;
    ASSERT_TRUE(est.Estimate(0, 100, elapsed, remaining, &rate));
    EXPECT_EQ(remaining, -1);
}

TEST(RichText, ReadsTheSubset)
{
    const CRichDocument doc = ZuReadRtfSubset(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "Plain {\\b bold} \\i italic\\i0  caf\\'e9 \\{x\\}\\\\\\par "
        "See {\\field{\\*\\fldinst { HYPERLINK \\\"https://example.org/a b\\\" }}{\\fldrslt {the page}}} now.\\line end"
        "{\\*\\generator Writer;}\\u8364?}");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    const auto& p0 = doc.paragraphs[0];
    ASSERT_GE(p0.size(), 4u);
    EXPECT_EQ(p0[0], (CRichRun{"Plain ", false, false, ""}));
    EXPECT_EQ(p0[1], (CRichRun{"bold", true, false, ""}));
    EXPECT_EQ(p0[2], (CRichRun{" ", false, false, ""}));
    EXPECT_EQ(p0[3], (CRichRun{"italic", false, true, ""}));
    EXPECT_EQ(doc.PlainText(), "Plain bold italic caf\xE9 {x}\\\nSee the page now.\nend\xE2\x82\xAC");
    bool sawLink = false;
    for (const CRichRun& run : doc.paragraphs[1])
        if (!run.link.empty()) {
            EXPECT_EQ(run.text, "the page");
            EXPECT_EQ(run.link, "https://example.org/a b");
            sawLink = true;
        }
    EXPECT_TRUE(sawLink);
    EXPECT_TRUE(ZuIsRtfText("  {\\rtf1 x}"));
    EXPECT_FALSE(ZuIsRtfText("{rtf"));
}

TEST(RichText, HyperlinkFieldEscapesAndRoundTrips)
{
    const CString field = ZuRtfHyperlink("https://h/x\\y{z}\"q", "a {b} \\c");
    EXPECT_EQ(field, CString("{\\field{\\*\\fldinst { HYPERLINK \\\"https://h/x\\\\y\\{z\\}%22q\\\" }}{\\fldrslt {a "
                             "\\{b\\} \\\\c}}}"));
    const CRichDocument doc = ZuReadRtfSubset(std::string("{\\rtf1 ") + field.GetString() + "}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].size(), 1u);
    EXPECT_EQ(doc.paragraphs[0][0].text, "a {b} \\c");
    EXPECT_EQ(doc.paragraphs[0][0].link, "https://h/x\\y{z}%22q");
}

TEST(RichText, BoundedOnHostileInput)
{
    // Deep nesting is flattened, not recursed.
    std::string deep(100000, '{');
    deep += "x";
    deep += std::string(100000, '}');
    EXPECT_EQ(ZuReadRtfSubset(deep).PlainText(), "x");
    std::mt19937 rng(7);
    const char alphabet[] = "{}\\*abfiledinstrsHYPERLINK \"'0123456789-u\n";
    for (int t = 0; t < 2000; ++t) {
        std::string s;
        const int n = int(rng() % 200);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        const CRichDocument doc = ZuReadRtfSubset(s);
        size_t total = 0;
        for (const auto& p : doc.paragraphs)
            for (const CRichRun& r : p)
                total += r.text.size();
        EXPECT_LE(total, s.size()) << s;
    }
}

TEST(RichText, PlainTextLinks)
{
    const CRichDocument doc =
        ZuPlainTextDocument("Go to https://example.org/x, or www.example.com.\nMail mailto:a@b.c!", true);
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& p : doc.paragraphs)
        for (const CRichRun& r : p)
            if (!r.link.empty()) links.emplace_back(r.text, r.link);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"https://example.org/x", "https://example.org/x"},
        {"www.example.com", "http://www.example.com"},
        {"mailto:a@b.c", "mailto:a@b.c"}};
    EXPECT_EQ(links, expected);
    EXPECT_EQ(ZuPlainTextDocument("https://x.y", false).paragraphs[0][0].link, "");
}

TEST(RichText, OnlyWebAndMailLinksOpen)
{
    struct Case
    {
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/", true},
        {"HTTP://example.org", true},
        {"mailto:x@y.z", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://host/f", false},
        {"/usr/bin/xterm", false},
        {"http:", false},
        {"https:relative", false},
        {"x-scheme://a", false},
        {"", false},
        {"mailto:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuIsOpenableLink(c.target), c.allowed) << c.target;
    EXPECT_FALSE(ZuIsOpenableLink(nullptr));
}
