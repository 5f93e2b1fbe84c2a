// The instance filter's text check (numbers rewritten, Instance the only name), the conditions
// the Output pane's commands build evaluated by the formula engine against python3 over ranges
// of instances, and the Output Filter dialog's OK with its history.
#include "ui/flowchart_editor/model/LogFilterEditorRules.h"
#include "ui/panes/model/InstanceFilter.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace {

TEST(InstanceFilterCheckTest, TextsAreCheckedAndNumbersRewritten)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* stored;
    } cases[] = {
        {"", true, ""},
        {"5", true, "Instance == 5"},
        {"7", true, "Instance == 7"},
        {"-1", true, "Instance == -1"},
        {"0", true, "Instance == 0"},
        {"-2", true, "-2"},
        {"instance > 3", true, "instance > 3"},
        {"INSTANCE == 1 | Instance == 4", true, "INSTANCE == 1 | Instance == 4"},
        {"Other == 1", false, nullptr},
        {"Instance.x == 1", false, nullptr},
        {"Instance[0] == 1", false, nullptr},
        {"Instance ==", false, nullptr},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        CFormula formula;
        CString error;
        EXPECT_EQ(CheckFilterText(text, formula, error), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(text, c.stored) << c.text;
            EXPECT_TRUE(error.IsEmpty()) << c.text;
        } else {
            EXPECT_FALSE(error.IsEmpty()) << c.text;
        }
    }
    CString text = "Other == 1";
    CFormula formula;
    CString error;
    CheckFilterText(text, formula, error);
    EXPECT_EQ(error, "Unknown identifier: Other");
}

TEST(InstanceFilterCheckTest, ARefusedFilterLeavesTheOldOne)
{
    CZuInstanceFilter f;
    ASSERT_TRUE(f.Set("5"));
    EXPECT_EQ(f.GetText(), "Instance == 5");
    EXPECT_TRUE(f.Accepts(5));
    EXPECT_FALSE(f.Accepts(6));
    CString error;
    EXPECT_FALSE(f.Set("Other > 1", &error));
    EXPECT_EQ(error, "Unknown identifier: Other");
    EXPECT_EQ(f.GetText(), "Instance == 5");
    ASSERT_TRUE(f.Set("instance > 2"));
    EXPECT_TRUE(f.Accepts(3));
}

TEST(InstanceFilterCheckTest, TheConditionsOfThePartsExamples)
{
    EXPECT_EQ(MakeInstanceFilterText({3, 4, 5}), "Instance > 2 & Instance < 6");
    EXPECT_EQ(MakeInstanceFilterText({3, 5}), "Instance == 3 | Instance == 5");
    EXPECT_EQ(MakeInstanceFilterText({-1, 2, 3, 4}), "Instance == -1 | Instance > 1 & Instance < 5");
    EXPECT_EQ(MakeExcludeFilterText({7}, "Instance > 2"), "(Instance > 2) & ~(Instance == 7)");
}

// The formula engine's verdicts over -3..40 equal python3's for random instance sets, their
// exclusion from a random current filter, and the rewritten numbers.
TEST(InstanceFilterCheckTest, ConditionsAgreeWithPython)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::mt19937 rng(14126);
    std::vector<CString> filters;
    for (int k = 0; k < 60; ++k) {
        std::set<int32_t> set;
        const int kind = k % 3;
        const int32_t start = static_cast<int32_t>(rng() % 20);
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i)
            set.insert(kind == 0 ? start + i : static_cast<int32_t>(rng() % 30));
        if (k % 5 == 0) set.insert(-1);
        const std::vector<int32_t> sorted(set.begin(), set.end());
        filters.push_back(MakeInstanceFilterText(sorted));
        filters.push_back(MakeExcludeFilterText(sorted, k % 2 ? filters[filters.size() - 2] : CString()));
    }
    for (const char* n : {"-1", "0", "12"})
        filters.push_back(n);

    std::ostringstream script;
    script << "import sys\nfor line in sys.stdin.read().splitlines():\n"
              "    e = line.replace(' & ', ' and ').replace(' | ', ' or ').replace('~(', 'not (')\n"
              "    if e.lstrip('-').isdigit() and int(e) >= -1: e = 'Instance == ' + e\n"
              "    print(''.join('1' if eval(e, {'Instance': i}) else '0' for i in range(-3, 41)))\n";
    std::string input, ours;
    for (const CString& f : filters) {
        input += f.GetString();
        input += "\n";
        CZuInstanceFilter filter;
        ASSERT_TRUE(filter.Set(f)) << f.GetString();
        for (int32_t i = -3; i <= 40; ++i)
            ours += filter.Accepts(i) ? '1' : '0';
        ours += "\n";
    }
    std::string theirs;
    ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script.str()}, input, theirs), 0);
    EXPECT_EQ(ours, theirs);
}

TEST(LogFilterEditorRulesTest, OkPutsValidTextsOnTopAndKeepsInvalidOnesOut)
{
    std::vector<CString> history = {"Instance == 2", "3", ""};
    CString text = "3";
    EXPECT_EQ(ZuLogFilterEditorOk(text, history), "");
    EXPECT_EQ(text, "Instance == 3");
    EXPECT_EQ(history, (std::vector<CString>{"3", "Instance == 2"}));

    CString bad = "Other == 1";
    EXPECT_EQ(ZuLogFilterEditorOk(bad, history), "Invalid filter string: Unknown identifier: Other");
    EXPECT_EQ(bad, "Other == 1");
    EXPECT_EQ(history, (std::vector<CString>{"3", "Instance == 2"}));

    CString empty;
    EXPECT_EQ(ZuLogFilterEditorOk(empty, history), "");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(history.size(), 2u);

    std::vector<CString> full;
    for (int i = 0; i < 16; ++i)
        full.push_back(ZuFormat("%d", i));
    CString more = "Instance > 100";
    EXPECT_EQ(ZuLogFilterEditorOk(more, full), "");
    ASSERT_EQ(full.size(), 16u);
    EXPECT_EQ(full.front(), "Instance > 100");
    EXPECT_EQ(full.back(), "14");
    EXPECT_TRUE(ZuLogFilterApplyToCurrent());
}

} // namespace
