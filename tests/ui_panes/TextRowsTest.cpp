// Row lines of formatted texts and the time text of column "Time".
#include "ui/panes/model/FormattedRows.h"
#include "ui/panes/model/LogTimeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text, bool wrap)
{
    std::vector<std::string> out;
    for (const CString& l : ZuFormattedLines(CString(text.c_str()), wrap))
        out.push_back(l.GetString());
    return out;
}

struct CLinesCase
{
    const char* name;
    std::string text;
    bool wrap;
    std::vector<std::string> lines;
};

TEST(FormattedLines, CutsAndMarksAsTheRowsShowThem)
{
    const std::string a200(200, 'a'), b200(200, 'b'), c50(50, 'c');
    const std::string words = std::string(195, 'w') + " " + std::string(100, 'v');
    const CLinesCase cases[] = {
        {"450 without blanks", a200 + b200 + c50, true, {a200 + " ...", "..." + b200 + " ...", "..." + c50}},
        {"break after a blank in the last 10",
         words,
         true,
         {std::string(195, 'w') + "  ...", "..." + std::string(100, 'v')}},
        {"a long first line before CR LF has no marks", a200 + b200 + "\r\nend", true, {a200, b200, "end"}},
        {"wrapping off keeps CR LF in one row", "one\r\ntwo", false, {"one\r\ntwo"}},
        {"wrapping on cuts at CR LF", "one\r\ntwo", true, {"one", "two"}},
        {"tabs become blanks", "a\tb", true, {"a b"}},
        {"an empty text is one empty line", "", true, {""}},
        {"exactly 200 characters stay one line", a200, true, {a200}},
    };
    for (const CLinesCase& c : cases)
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines) << c.name;
}

TEST(FormattedLines, InsertsSubPiecesUnderTheFirstLineAndContinuesATarget)
{
    CTreeItems tree;
    CZuFormatted piece("head");
    piece.Add(CZuFormatted("one"));
    CZuFormatted two("two");
    two.Add(CZuFormatted("deep"));
    piece.Add(two);
    HTREEITEM last = nullptr;
    HTREEITEM first = ZuInsertFormatted(tree, nullptr, 5, 7, piece, false, false, &last, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(last, first);
    EXPECT_EQ(first->image, 5);
    ASSERT_NE(first->firstChild, nullptr);
    EXPECT_EQ(std::string(first->firstChild->text.GetString()), "one");
    EXPECT_EQ(first->firstChild->image, 7);
    EXPECT_EQ(std::string(first->lastChild->text.GetString()), "two");
    EXPECT_EQ(std::string(first->lastChild->firstChild->text.GetString()), "deep");

    // Continuing: the first line goes to the end of the target's text, the target takes the image.
    HTREEITEM target = first;
    HTREEITEM result = ZuInsertFormatted(tree, nullptr, 9, -1, CZuFormatted(" more"), false, true, &target, true);
    EXPECT_EQ(result, first);
    EXPECT_EQ(std::string(first->text.GetString()), "head more");
    EXPECT_EQ(first->image, 9);

    // A skipped own text puts the sub-pieces under the parent and answers the parent.
    CZuFormatted skipped("unseen");
    skipped.Add(CZuFormatted("child"));
    HTREEITEM out = nullptr;
    EXPECT_EQ(ZuInsertFormatted(tree, first, 1, -1, skipped, true, false, &out, true), first);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out->text.GetString()), "child");
    EXPECT_EQ(out->parent, first);
}

class LogTimeText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_tz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_hadTz = false;
    std::string m_tz;
};

TEST_F(LogTimeText, RoundsToMillisecondsWithTheCarryIntoSeconds)
{
    const uint32_t at12_34_56 = 12 * 3600 + 34 * 60 + 56;
    const uint32_t at23_59_56 = 23 * 3600 + 59 * 60 + 56;
    struct
    {
        uint32_t sec, nsec;
        const char* text;
    } cases[] = {
        {at12_34_56, 789499999, "12:34:56.789"}, {at23_59_56, 999600000, "23:59:57.000"},
        {at23_59_56, 999999500, "23:59:57.000"}, {86399, 999500000, "00:00:00.000"},
        {at12_34_56, 0, "12:34:56.000"},         {at12_34_56, 499999, "12:34:56.000"},
        {at12_34_56, 500000, "12:34:56.001"},    {0xFFFFFFFF, 0xFFFFFFFF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ZuLogTimeText(c.sec, c.nsec).GetString()), c.text) << c.sec << "." << c.nsec;
}

} // namespace
