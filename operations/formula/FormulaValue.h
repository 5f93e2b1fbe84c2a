// The values of the formula language: the exact number (a 64-bit whole part and a fraction in
// [0, 1)) with its arithmetic and overflow marks, and the value (empty, number or string) that
// may head a list of further values (several occurrences of a field).
#pragma once

#include "platform/String.h"

#include <cstdint>
#include <memory>

// The floor with a tolerance: values within 1e-9 below an integer count as that integer; below
// -2^63 INT64_MIN, from 2^63 on INT64_MAX (not-a-number gives 0).
int64_t ZuFloor(double x);
// A fraction 0 <= r < 1 in steps of 2^-32 from three successive values of the program's
// pseudo-random generator.
double ZuRandomFraction();
// Whether text is a number literal of the formula language: a decimal with an optional leading
// "-" and at most one point, or "0x" and hexadecimal digits. Writes the outputs as stated for
// the literal kinds (both outputs for every text that has the decimal form, even when its
// integer part fails, so ".5" writes 0 and 0.5 and is no literal).
bool ZuParseFormulaNumber(const char* text, int64_t& integer, double& fraction);

class CFormulaNumber
{
public:
    CFormulaNumber() = default;
    CFormulaNumber(int64_t w, double f) : whole(w), fraction(f) {}

    static CFormulaNumber FromDouble(double x);
    static CFormulaNumber FromParts(int64_t w, double x);
    static CFormulaNumber Add(const CFormulaNumber& a, const CFormulaNumber& b);
    static CFormulaNumber Negate(const CFormulaNumber& b);
    static CFormulaNumber Multiply(const CFormulaNumber& a, const CFormulaNumber& b);
    // The divisor is not zero (the evaluator tests it first).
    static CFormulaNumber Divide(const CFormulaNumber& a, const CFormulaNumber& b);
    static CFormulaNumber Modulo(const CFormulaNumber& a, const CFormulaNumber& b);
    static CFormulaNumber Abs(const CFormulaNumber& a);
    static bool Less(const CFormulaNumber& a, const CFormulaNumber& b);
    static bool LessOrEqual(const CFormulaNumber& a, const CFormulaNumber& b);
    static bool Greater(const CFormulaNumber& a, const CFormulaNumber& b) { return Less(b, a); }
    static bool GreaterOrEqual(const CFormulaNumber& a, const CFormulaNumber& b) { return LessOrEqual(b, a); }
    static bool Equal(const CFormulaNumber& a, const CFormulaNumber& b);
    static bool NotEqual(const CFormulaNumber& a, const CFormulaNumber& b) { return !Equal(a, b); }

    // The number text: precision 0 the whole part (the floor); -1 up to 6 decimals without
    // trailing zeros; otherwise that many decimals (at most 64).
    CString Format(int precision) const;
    double AsDouble() const { return static_cast<double>(whole) + fraction; }
    bool IsZero() const { return whole == 0 && fraction < 1e-9; }

    int64_t whole = 0;
    double fraction = 0;
};

class CFormulaValue
{
public:
    enum Type : int32_t
    {
        Empty = 0,
        Number = 1,
        String = 2
    };

    CFormulaValue() = default;
    CFormulaValue(const CFormulaValue& src);
    CFormulaValue(CFormulaValue&&) noexcept = default;
    CFormulaValue& operator=(const CFormulaValue& src);
    CFormulaValue& operator=(CFormulaValue&& src) noexcept;
    ~CFormulaValue();
    CFormulaValue(int32_t v) : type(Number), whole(v) {}
    CFormulaValue(int64_t v) : type(Number), whole(v) {}
    explicit CFormulaValue(const CFormulaNumber& n) : type(Number), whole(n.whole), fraction(n.fraction) {}
    explicit CFormulaValue(CString s) : type(String), text(std::move(s)) {}
    static CFormulaValue FromDouble(double x) { return CFormulaValue(CFormulaNumber::FromDouble(x)); }

    // Turns this value into a number or a string; the list behind it stays.
    void SetNumber(int64_t v);
    void SetNumber(const CFormulaNumber& n);
    void SetString(CString s);
    // Forgets the value and its list.
    void SetEmpty();

    bool IsEmpty() const { return type == Empty; }
    bool IsNumber() const { return type == Number; }
    bool IsString() const { return type == String; }
    bool IsInteger() const { return type == Number && fraction < 1e-9; }
    bool IsTrue() const { return AsInt() != 0; }
    CFormulaNumber GetNumber() const { return CFormulaNumber(whole, fraction); }
    double AsDouble() const { return type == Number ? static_cast<double>(whole) + fraction : 0; }
    int32_t AsInt() const;
    int64_t AsInt64() const;
    CString AsString() const { return type == String ? text : CString(); }
    // Keeps the true members of the list (numbers whose AsInt is not 0), in order; none left
    // gives the empty value.
    void KeepTrue();
    // "#formula error" for the empty value, the number text, or the string with every byte
    // other than a printable character or a space written as a backslash and two hex digits.
    CString GetText(int precision = -1) const;
    // Appends a value at the end of the list.
    void Append(CFormulaValue v);

    Type type = Empty;
    int64_t whole = 0;
    double fraction = 0;
    CString text;
    std::unique_ptr<CFormulaValue> next;
};
