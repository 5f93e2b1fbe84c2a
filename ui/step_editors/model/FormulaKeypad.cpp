#include "ui/step_editors/model/FormulaKeypad.h"

#include <cstring>
#include <utility>

namespace {

using K = ZuFormulaButtonKind;

constexpr uint32_t RGB3(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

struct FixedTip
{
    uint32_t id;
    const char* text;
};

// Texts by control id.
constexpr FixedTip kFixed[] = {
    {1010, "Formula to be constructed"},
    {1027, "Select variables in this list to insert them into the formula"},
    {1048, "Left(S, N) - gets in S string N left symbols"},
    {1049, "Right(S, N) - gets in S string N right symbols"},
    {1050, "Mid(S, N) - gets in S string all symbols except for left N ones"},
    {1051, "Len(S) - gets length of S string"},
    {1052, "Mod(N, M) - remainder in division N by M"},
    {1053, "Min(N, M) - minimum of N and M"},
    {1054, "Max(N, M) - maximum of N and M"},
    {1055, "Str(N) - converts integer N to a char string"},
    {1056, "Abs(N) - absolute value of N"},
    {1057, "Int(S) - converts char string S into an integer number"},
    {1058, "Rnd - generates random number between 0 and 1"},
    {1059, "GetTime - returns time in milliseconds since the script start"},
    {1060, "Find(S1, S2) - returns index of S2 within S1, or -1 if not found"},
    {1061, "Int2HexStr(N, M) - converts integer N to a char string containing N in hexadecimal form, with M "
           "hexadecimal digits"},
    {1062, "Int2OctetStr(N, M) - converts integer N to a char string containing N in hexadecimal form, as a "
           "sequence of M space-delimited hexadecimal octets, taking M least significant octets of N, and of those M "
           "octets putting most significant one first"},
    {1063, "UCase(S) - converts char string S to upper case"},
    {1064, "LCase(S) - converts char string S to lower case"},
    {1065, "Asc(S) - converts the first character of char string S to its integer ASCII code, S must be non-empty"},
    {1066, "Chr(N) - converts integer N to a char string with a single character with code N, N must be between 0 "
           "and 255"},
    {1067, "Num(S) - converts char string S into an arbitrary number, possibly floating point"},
    {1068, "Present(Pkt.Field1[.Field2[.Field3[...]]]) - checks presence of a field"},
    {1187, "Math fuctions..."},
    {1037, "Variables List..."},
    {1173, "OR sign. Can be used with logical expressions (i.e. Var<2 | Var>3 )"},
    {1186, "Quotation mark. To denote string literals  (i.e. city = \"London\" )"},
};

// Texts by caption.
constexpr std::pair<const char*, const char*> kByCaption[] = {
    {"+", "Plus sign. Can be used with numbers or strings (i.e. Var + 1)"},
    {"-", "Minus sign. Can be used with numbers (i.e. Var - 1)"},
    {"*", "Multiplication sign. Can be used with numbers (i.e. Var * 2 )"},
    {"/", "Division sign. Can be used with numbers (i.e. Var / 2)"},
    {">", "Greater than sign. Can be used with numbers or strings (i.e. Var > 5 )"},
    {"<", "Less than sign. Can be used with numbers or strings (i.e. Var < 5 )"},
    {"=", "Equals sign. Can be used with numbers or strings (i.e. Var = 16 )"},
    {"&&", "AND sign. Can be used with logical expressions (i.e. Var>2 && Var<5 )"},
    {"~", "NOT sign. Can be used with logical expressions (i.e. ~ Var<2 )"},
    {"?", "First part of IF-ELSE operator ( a>b? a:b is the same as Max(a,b) ) "},
    {":", "Second part of IF-ELSE operator ( a>b? a:b is the same as Max(a,b) ) "},
    {"(", "Opening bracket"},
    {")", "Closing bracket"},
    {"])", "Check and validate all brackets in the formula"},
    {"Clear", "Clear formula (be carefull, it will delete everything !)"},
    {"Backspace", "Delete one symbol to the left"},
    {"Space", "Insert empty space"},
};

} // namespace

const std::vector<ZuFormulaButton>& ZuFormulaButtons()
{
    static const std::vector<ZuFormulaButton> buttons = {
        {1048, "Left", K::Function},
        {1049, "Right", K::Function},
        {1050, "Mid", K::Function},
        {1051, "Len", K::Function},
        {1052, "Mod", K::Function},
        {1053, "Min", K::Function},
        {1054, "Max", K::Function},
        {1055, "Str", K::Function},
        {1056, "Abs", K::Function},
        {1057, "Int", K::Function},
        {1058, "Rnd", K::Function},
        {1059, "GetTime", K::Function},
        {1060, "Find", K::Function},
        {1061, "Int2HexStr", K::Function},
        {1062, "Int2OctetStr", K::Function},
        {1063, "UCase", K::Function},
        {1064, "LCase", K::Function},
        {1065, "Asc", K::Function},
        {1066, "Chr", K::Function},
        {1067, "Num", K::Function},
        {1068, "Present", K::Function},
        {1160, "0", K::Digit},
        {1161, "1", K::Digit},
        {1162, "2", K::Digit},
        {1163, "3", K::Digit},
        {1164, "4", K::Digit},
        {1165, "5", K::Digit},
        {1166, "6", K::Digit},
        {1167, "7", K::Digit},
        {1168, "8", K::Digit},
        {1169, "9", K::Digit},
        {1170, ".", K::Digit},
        {1171, ":", K::Operator},
        {1172, "~", K::Operator},
        {1173, "|", K::Operator},
        {1174, "&&", K::Operator},
        {1175, "?", K::Operator},
        {1176, "=", K::Operator},
        {1177, "<", K::Operator},
        {1178, ">", K::Operator},
        {1179, "+", K::Operator},
        {1180, "-", K::Operator},
        {1181, "*", K::Operator},
        {1182, "/", K::Operator},
        {1183, "(", K::Operator},
        {1184, ")", K::Operator},
        {1185, "])", K::Operator},
        {1186, "\"", K::Operator},
        {1188, "[", K::Operator},
        {1190, "]", K::Operator},
        {1187, "Math...", K::Math},
        {1089, "Space", K::Edit},
        {1093, "Clear", K::Edit},
        {1094, "Backspace", K::Edit},
    };
    return buttons;
}

CString ZuFormulaInsertText(uint32_t id, const char* caption)
{
    using namespace ZuFormulaIds;
    const CString text(caption ? caption : "");
    if (id >= FirstFunction && id <= LastFunction) {
        if (id == Rnd || id == GetTime) return text;
        return text + "(";
    }
    if (id == Space) return CString(" ");
    if (id < FirstKey || id > LastKey || id == BracketRepair || id == Math) return CString();
    if (id == And) return text.Left(1);
    return text;
}

uint32_t ZuFormulaButtonColour(uint32_t id)
{
    using namespace ZuFormulaIds;
    if (id >= FirstFunction && id <= LastFunction) return RGB3(240, 0, 255);
    if (id == Space || id == Clear || id == Backspace || (id >= 1171 && id <= 1190)) return RGB3(255, 0, 0);
    if (id >= FirstKey && id <= 1170) return RGB3(0, 0, 255);
    return 0;
}

CString ZuFormulaTipText(uint32_t id, const char* caption)
{
    for (const FixedTip& t : kFixed)
        if (t.id == id) return CString(t.text);
    if (!caption) return CString();
    for (const auto& [c, text] : kByCaption)
        if (std::strcmp(c, caption) == 0) return CString(text);
    return CString();
}

const std::vector<ZuFormulaMathItem>& ZuFormulaMathItems()
{
    static const std::vector<ZuFormulaMathItem> items = {
        {"Sqr", "Sqr(x) - square root of x"},
        {"Sin", "Sin(x) - sine of x"},
        {"Cos", "Cos(x) - cosine of x"},
        {"Exp", "Exp(x) - exponent of x"},
        {"Log", "Log(x) - natural logarithm of x"},
    };
    return items;
}
