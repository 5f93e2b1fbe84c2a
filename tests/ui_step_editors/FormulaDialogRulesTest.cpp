// The formula editor's name list (value pairs first, a blank between groups, the item equal to
// the formula remembered at the first fill only), the text an item inserts, and OK's check
// (empty allowed, compile errors, whole-variable mode).
#include "ui/step_editors/model/FormulaDialogRules.h"

#include "datatypes/model/DTDKinds.h"
#include "operations/records/VariableRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CZuEngineRecords::CUDVars Vars(std::initializer_list<const char*> names, CZuDTD* type = nullptr)
{
    CZuEngineRecords::CUDVars vars;
    for (const char* n : names) {
        CZuUDVar v;
        v.m_ident = CZuIdentified(n);
        v.m_pDTD = type ? type : CZuDTDInteger::Default();
        vars.Add(v);
    }
    return vars;
}

std::vector<std::string> Items(const CZuFormulaListFill& fill)
{
    std::vector<std::string> out;
    for (const CString& s : fill.items)
        out.emplace_back(s.GetString());
    return out;
}

TEST(FormulaDialogRules, ListOfValuesAndNames)
{
    const std::vector<ZuFormulaValuePair> values = {{CString("0"), CString("off (0)")},
                                                    {CString("1"), CString("on (1)")}};
    const std::vector<CString> names = {CString("a"), CString("b"), CString("c"), CString("d"), CString("e")};

    // The value's script text equals the formula: its shown text is selected.
    CZuFormulaListFill fill = ZuFillFormulaList(0, &values, nullptr, names, CString("1"));
    EXPECT_EQ(Items(fill), (std::vector<std::string>{"off (0)", "on (1)", " ", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(fill.valueItems, 2);
    EXPECT_EQ(fill.selected, 1);
    EXPECT_EQ(fill.topIndex, 0);
    EXPECT_EQ(std::string(ZuFormulaItemInsertText(fill, &values, 1).GetString()), "1");
    EXPECT_EQ(std::string(ZuFormulaItemInsertText(fill, &values, 2).GetString()), "");
    EXPECT_EQ(std::string(ZuFormulaItemInsertText(fill, &values, 7).GetString()), "e");
    EXPECT_EQ(std::string(ZuFormulaItemInsertText(fill, &values, 8).GetString()), "");

    // A name far down stands fourth from the top.
    fill = ZuFillFormulaList(0, &values, nullptr, names, CString("e"));
    EXPECT_EQ(fill.selected, 7);
    EXPECT_EQ(fill.topIndex, 4);
    // Not at a refill, and not for an empty formula.
    EXPECT_EQ(ZuFillFormulaList(8, &values, nullptr, names, CString("e")).selected, -1);
    EXPECT_EQ(ZuFillFormulaList(0, nullptr, nullptr, {CString("")}, CString("")).selected, -1);

    // No values: no blank before the names.
    fill = ZuFillFormulaList(0, nullptr, nullptr, names, CString("c"));
    EXPECT_EQ(Items(fill).front(), "a");
    EXPECT_EQ(fill.selected, 2);
}

TEST(FormulaDialogRules, OwnVariableSetInItsOrder)
{
    const CZuEngineRecords::CUDVars own = Vars({"zz", "aa"});
    const std::vector<ZuFormulaValuePair> values = {{CString("7"), CString("seven")}};
    CZuFormulaListFill fill = ZuFillFormulaList(0, &values, &own, {CString("ignored")}, CString("aa"));
    EXPECT_EQ(Items(fill), (std::vector<std::string>{"seven", " ", "zz", "aa"}));
    EXPECT_EQ(fill.selected, -1);
    const CZuEngineRecords::CUDVars none;
    EXPECT_EQ(Items(ZuFillFormulaList(0, &values, &none, {}, CString())), (std::vector<std::string>{"seven"}));
}

TEST(FormulaDialogRules, EditorNamesEndWithTheSettingsPath)
{
    const CZuEngineRecords::CUDVars vars = Vars({"b", "A"});
    std::vector<std::string> got;
    for (const CString& s : ZuFormulaEditorNames(&vars, false))
        got.emplace_back(s.GetString());
    EXPECT_EQ(got, (std::vector<std::string>{"A", "b", " ", "Settings"}));
    got.clear();
    for (const CString& s : ZuFormulaEditorNames(nullptr, true))
        got.emplace_back(s.GetString());
    EXPECT_EQ(got, (std::vector<std::string>{"Settings", "Results"}));
}

TEST(FormulaDialogRules, OKCompilesTheFormula)
{
    const CZuEngineRecords::CUDVars vars = Vars({"a", "b"});
    struct Case
    {
        const char* text;
        bool emptyAllowed;
        bool ok;
    };
    const Case cases[] = {
        {"", true, true},
        {"", false, false},
        {"a + 1", false, true},
        {"a == b", true, true},
        {"unknown + 1", false, false},
        {"Max(a, b)", false, true},
        {"(a + ", false, false},
        {"\"x=y\" == \"z\"", false, true},
    };
    for (const Case& c : cases) {
        const CString error = ZuCheckFormulaForOK(CString(c.text), vars, c.emptyAllowed, false);
        EXPECT_EQ(error.IsEmpty(), c.ok) << c.text << ": " << error.GetString();
    }
    EXPECT_FALSE(ZuCheckFormulaForOK(CString("unknown"), vars, false, false).Find("unknown") < 0);
}

TEST(FormulaDialogRules, WholeVariableModeDoesNotFollowThePath)
{
    const CZuEngineRecords::CUDVars vars = Vars({"n"});
    // The integer has no member "field": only whole-variable mode accepts the path.
    EXPECT_FALSE(ZuCheckFormulaForOK(CString("n.field"), vars, false, false).IsEmpty());
    EXPECT_TRUE(ZuCheckFormulaForOK(CString("n.field"), vars, false, true).IsEmpty());
    EXPECT_FALSE(ZuCheckFormulaForOK(CString("m.field"), vars, false, true).IsEmpty());
}

TEST(FormulaDialogRules, ValueListOfABooleanAndFieldTexts)
{
    const std::vector<ZuFormulaValuePair> pairs = ZuFormulaValueList(CZuDTDBoolean::Default());
    ASSERT_EQ(pairs.size(), 2u);
    for (const ZuFormulaValuePair& p : pairs) {
        EXPECT_FALSE(p.first.IsEmpty());
        EXPECT_FALSE(p.second.IsEmpty());
    }
    EXPECT_TRUE(ZuFormulaValueList(CZuDTDCharStr::Default()).empty());
    EXPECT_TRUE(ZuFormulaValueList(nullptr).empty());

    CZuValPath path;
    path.Add(CString("Source Port"));
    path.Add(CString("2"));
    path.Add(CString("TTL/HopLimit"));
    const std::string text = ZuFieldInsertText(CString("pkt"), path).GetString();
    EXPECT_EQ(text.rfind("pkt.Source_Port", 0), 0u) << text;
    EXPECT_NE(text.find("2"), std::string::npos) << text;
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
    EXPECT_STREQ(ZuFieldInsertText(CString("n"), CZuValPath()).GetString(), "n");
}

} // namespace
