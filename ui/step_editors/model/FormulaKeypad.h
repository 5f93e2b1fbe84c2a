// The formula editor's keypad without a window: the buttons of its template (ids and captions),
// what each button inserts at the caret, the caption colour of each button, the help texts that
// the tooltips and the tip line show, and the items of the Math drop-down with their help lines.
#pragma once

#include "platform/String.h"

#include <cstdint>
#include <vector>

// Control ids of the formula editor's template.
namespace ZuFormulaIds {
constexpr uint32_t Edit = 1010;
constexpr uint32_t Names = 1027;
constexpr uint32_t VariablesList = 1037;
constexpr uint32_t InsertElement = 1141;
constexpr uint32_t FirstFunction = 1048;
constexpr uint32_t LastFunction = 1072;
constexpr uint32_t Rnd = 1058;
constexpr uint32_t GetTime = 1059;
constexpr uint32_t FirstKey = 1160;
constexpr uint32_t LastKey = 1190;
constexpr uint32_t And = 1174;
constexpr uint32_t Or = 1173;
constexpr uint32_t Quote = 1186;
constexpr uint32_t BracketRepair = 1185;
constexpr uint32_t Math = 1187;
constexpr uint32_t MathDropDown = 1091;
constexpr uint32_t Space = 1089;
constexpr uint32_t Clear = 1093;
constexpr uint32_t Backspace = 1094;
constexpr uint32_t Tip = 1096;
constexpr uint32_t TipSeparator = 1114;
constexpr uint32_t TemplateId = 153;
} // namespace ZuFormulaIds

enum class ZuFormulaButtonKind
{
    Function, // a function name
    Digit,    // the digits and "."
    Operator, // operators, brackets and the quote
    Edit,     // Space, Clear, Backspace
    Math,     // opens the Math drop-down
};

struct ZuFormulaButton
{
    uint32_t id;
    const char* caption; // as the template gives it ("&&" shows one ampersand)
    ZuFormulaButtonKind kind;
};

// Every button of the keypad, in template order.
const std::vector<ZuFormulaButton>& ZuFormulaButtons();

// What a click inserts at the caret: a function button its caption and "(" ("Rnd" and "GetTime"
// without the bracket), a keypad button its caption (the AND button only its first character),
// Space a blank. Empty for the buttons that insert nothing (bracket repair, Math, Clear,
// Backspace, any other).
CString ZuFormulaInsertText(uint32_t id, const char* caption);

// The caption colour of a push button (0x00BBGGRR): violet for the function buttons, red for
// Space, Clear, Backspace and the operators, blue for the digits; 0 (none set) for any other.
uint32_t ZuFormulaButtonColour(uint32_t id);

// The help text of a control: the fixed text of the edit, the list, the function buttons, Math
// and "Variables List...", else the text of its caption; empty when neither has one.
CString ZuFormulaTipText(uint32_t id, const char* caption);

struct ZuFormulaMathItem
{
    const char* item;
    const char* help;
};
// The Math drop-down's items in order.
const std::vector<ZuFormulaMathItem>& ZuFormulaMathItems();
