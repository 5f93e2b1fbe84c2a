// The formula editor's keypad and texts: what each button inserts, the caption colours, the help
// texts by id and by caption, the Math items.
#include "ui/step_editors/model/FormulaKeypad.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const ZuFormulaButton* ButtonOf(uint32_t id)
{
    for (const ZuFormulaButton& b : ZuFormulaButtons())
        if (b.id == id) return &b;
    return nullptr;
}

std::string Insert(uint32_t id)
{
    const ZuFormulaButton* b = ButtonOf(id);
    return ZuFormulaInsertText(id, b ? b->caption : "").GetString();
}

TEST(FormulaKeypad, WhatEachButtonInserts)
{
    struct Case
    {
        uint32_t id;
        const char* inserted;
    };
    const Case cases[] = {
        {1048, "Left("}, {1054, "Max("}, {1058, "Rnd"}, {1059, "GetTime"}, {1068, "Present("}, {1062, "Int2OctetStr("},
        {1160, "0"},     {1169, "9"},    {1170, "."},   {1174, "&"},       {1173, "|"},        {1176, "="},
        {1186, "\""},    {1188, "["},    {1190, "]"},   {1089, " "},       {1185, ""},         {1187, ""},
        {1093, ""},      {1094, ""},     {1, ""},       {1010, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Insert(c.id), c.inserted) << c.id;
}

TEST(FormulaKeypad, TemplateHoldsEveryButtonOnce)
{
    std::set<uint32_t> ids;
    int functions = 0, digits = 0;
    for (const ZuFormulaButton& b : ZuFormulaButtons()) {
        EXPECT_TRUE(ids.insert(b.id).second) << b.id;
        functions += b.kind == ZuFormulaButtonKind::Function;
        digits += b.kind == ZuFormulaButtonKind::Digit;
    }
    EXPECT_EQ(functions, 21);
    EXPECT_EQ(digits, 11);
    EXPECT_EQ(ids.size(), 54u);
}

TEST(FormulaKeypad, CaptionColours)
{
    const uint32_t violet = 0xFF00F0, red = 0x0000FF, blue = 0xFF0000;
    struct Case
    {
        uint32_t id;
        uint32_t colour;
    };
    for (const Case& c :
         {Case{1048, violet}, Case{1068, violet}, Case{1072, violet}, Case{1160, blue}, Case{1170, blue},
          Case{1171, red}, Case{1185, red}, Case{1187, red}, Case{1190, red}, Case{1089, red}, Case{1093, red},
          Case{1094, red}, Case{1037, 0}, Case{1141, 0}, Case{1, 0}, Case{2, 0}})
        EXPECT_EQ(ZuFormulaButtonColour(c.id), c.colour) << c.id;
}

TEST(FormulaKeypad, TipTexts)
{
    struct Case
    {
        uint32_t id;
        const char* caption;
        const char* tip;
    };
    const Case cases[] = {
        {1010, "", "Formula to be constructed"},
        {1027, "", "Select variables in this list to insert them into the formula"},
        {1048, "Left", "Left(S, N) - gets in S string N left symbols"},
        {1058, "Rnd", "Rnd - generates random number between 0 and 1"},
        {1187, "Math...", "Math fuctions..."},
        {1037, "Variables List...", "Variables List..."},
        {1185, "])", "Check and validate all brackets in the formula"},
        {1174, "&&", "AND sign. Can be used with logical expressions (i.e. Var>2 && Var<5 )"},
        {1173, "|", "OR sign. Can be used with logical expressions (i.e. Var<2 | Var>3 )"},
        {1186, "\"", "Quotation mark. To denote string literals  (i.e. city = \"London\" )"},
        {1175, "?", "First part of IF-ELSE operator ( a>b? a:b is the same as Max(a,b) ) "},
        {1093, "Clear", "Clear formula (be carefull, it will delete everything !)"},
        {1094, "Backspace", "Delete one symbol to the left"},
        {1089, "Space", "Insert empty space"},
        {1176, "=", "Equals sign. Can be used with numbers or strings (i.e. Var = 16 )"},
        {1160, "0", ""},
        {1170, ".", ""},
        {1188, "[", ""},
        {1, "OK", ""},
        {2, "Cancel", ""},
        {1141, "Insert Element...", ""},
        {0, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ZuFormulaTipText(c.id, c.caption).GetString(), c.tip) << c.id;
}

TEST(FormulaKeypad, MathItems)
{
    const auto& items = ZuFormulaMathItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_STREQ(items[0].item, "Sqr");
    EXPECT_STREQ(items[0].help, "Sqr(x) - square root of x");
    EXPECT_STREQ(items[4].item, "Log");
    EXPECT_STREQ(items[4].help, "Log(x) - natural logarithm of x");
}

} // namespace
