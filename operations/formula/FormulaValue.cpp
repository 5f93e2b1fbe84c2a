#include "operations/formula/FormulaValue.h"

#include "foundation/text/StringHelpers.h"
#include "platform/Rand.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int64_t ZuFloor(double x)
{
    if (std::isnan(x)) return 0;
    // Both bounds are exact doubles (2^63).
    if (x < -9223372036854775808.0) return INT64_MIN;
    if (x >= 9223372036854775808.0) return INT64_MAX;
    const double f = std::floor(x + 1e-9);
    if (f >= 9223372036854775808.0) return INT64_MAX;
    return static_cast<int64_t>(f);
}

double ZuRandomFraction()
{
    const uint32_t r1 = static_cast<uint32_t>(ZuRand());
    const uint32_t r2 = static_cast<uint32_t>(ZuRand());
    const uint32_t r3 = static_cast<uint32_t>(ZuRand());
    const uint32_t n = ((r1 << 15) + r2) * 4 + (r3 % 4);
    return static_cast<double>(n) / 4294967296.0;
}

namespace {
bool IsHexDigits(const char* p)
{
    if (!*p) return false;
    for (; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}
} // namespace

bool ZuParseFormulaNumber(const char* text, int64_t& integer, double& fraction)
{
    if (!text || !*text) return false;
    const CString t(text);
    const bool negative = t[0] == '-';
    CString digits = negative ? t.Mid(1) : t;
    const int point = digits.Find('.');
    if (point >= 0) digits.Delete(point, 1);
    if (ZuIsDigits(digits)) {
        const int tp = t.Find('.');
        const CString after = tp >= 0 ? t.Mid(tp + 1) : CString();
        fraction = after.IsEmpty() ? 0.0 : std::strtod(("0." + after).GetString(), nullptr);
        if (negative) fraction = -fraction;
        if (fraction == 0) fraction = 0; // no negative zero
        const CString before = tp >= 0 ? t.Left(tp) : t;
        int64_t v = 0;
        if (!ZuParseInt(before, v)) {
            integer = 0;
            return false;
        }
        integer = v;
        return true;
    }
    if (t.GetLength() > 2 && t[0] == '0' && t[1] == 'x') {
        int64_t v = 0;
        const bool ok = IsHexDigits(t.GetString() + 2) && ZuParseHexInt(t, v);
        integer = ok ? v : 0;
        fraction = 0;
        return ok;
    }
    return false;
}

// ---- CFormulaNumber ----

CFormulaNumber CFormulaNumber::FromDouble(double x)
{
    CFormulaNumber n;
    n.whole = ZuFloor(x);
    if (n.whole == INT64_MAX || n.whole == INT64_MIN || std::isnan(x)) return n;
    n.fraction = x - static_cast<double>(n.whole);
    if (!(n.fraction >= 0)) n.fraction = 0;
    if (n.fraction >= 1) n.fraction = 0; // rounding of huge values
    return n;
}

CFormulaNumber CFormulaNumber::FromParts(int64_t w, double x)
{
    const int64_t f = ZuFloor(x);
    if (f == INT64_MAX) return CFormulaNumber(INT64_MAX, 0);
    if (f == INT64_MIN) return CFormulaNumber(INT64_MIN, 0);
    int64_t sum = 0;
    if (__builtin_add_overflow(w, f, &sum)) return CFormulaNumber(w > 0 ? INT64_MAX : INT64_MIN, 0);
    CFormulaNumber n(sum, x - static_cast<double>(f));
    if (!(n.fraction >= 0)) n.fraction = 0;
    if (n.fraction >= 1) n.fraction = 0;
    return n;
}

CFormulaNumber CFormulaNumber::Add(const CFormulaNumber& a, const CFormulaNumber& b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a.whole, b.whole, &sum)) return CFormulaNumber(a.whole > 0 ? INT64_MAX : INT64_MIN, 0);
    return FromParts(sum, a.fraction + b.fraction);
}

CFormulaNumber CFormulaNumber::Negate(const CFormulaNumber& b)
{
    // The negative overflow mark has no 64-bit negation: it becomes the positive mark.
    if (b.whole == INT64_MIN) return CFormulaNumber(INT64_MAX, 0);
    return FromParts(-b.whole, -b.fraction);
}

CFormulaNumber CFormulaNumber::Multiply(const CFormulaNumber& a, const CFormulaNumber& b)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(a.whole, b.whole, &product))
        return CFormulaNumber((a.whole < 0) != (b.whole < 0) ? INT64_MIN : INT64_MAX, 0);
    const double rest =
        static_cast<double>(b.whole) * a.fraction + static_cast<double>(a.whole) * b.fraction + a.fraction * b.fraction;
    return FromParts(product, rest);
}

CFormulaNumber CFormulaNumber::Divide(const CFormulaNumber& a, const CFormulaNumber& b)
{
    if (b.fraction < 1e-9 && b.whole != 0) {
        if (b.whole == -1) {
            // Exact: -(a.whole + a.fraction); INT64_MIN has no 64-bit negation.
            if (a.whole == INT64_MIN) return CFormulaNumber(INT64_MAX, 0);
            return FromParts(-a.whole, -a.fraction);
        }
        const double rest = (static_cast<double>(a.whole % b.whole) + a.fraction) / static_cast<double>(b.whole);
        return FromParts(a.whole / b.whole, rest);
    }
    return FromDouble(a.AsDouble() / b.AsDouble());
}

CFormulaNumber CFormulaNumber::Modulo(const CFormulaNumber& a, const CFormulaNumber& b)
{
    if (b.fraction < 1e-9 && b.whole != 0) {
        // A divisor of -1 leaves no remainder of the whole part (and INT64_MIN % -1 would trap).
        const int64_t r = b.whole == -1 ? 0 : a.whole % b.whole;
        return FromParts(r, a.fraction);
    }
    return FromDouble(std::fmod(a.AsDouble(), b.AsDouble()));
}

CFormulaNumber CFormulaNumber::Abs(const CFormulaNumber& a)
{
    if (a.whole < 0) return FromDouble(-static_cast<double>(a.whole) - a.fraction);
    return FromDouble(static_cast<double>(a.whole) + a.fraction);
}

bool CFormulaNumber::Less(const CFormulaNumber& a, const CFormulaNumber& b)
{
    return a.whole < b.whole || (a.whole == b.whole && a.fraction < b.fraction);
}

bool CFormulaNumber::LessOrEqual(const CFormulaNumber& a, const CFormulaNumber& b)
{
    return a.whole < b.whole || (a.whole == b.whole && a.fraction <= b.fraction);
}

bool CFormulaNumber::Equal(const CFormulaNumber& a, const CFormulaNumber& b)
{
    return a.whole == b.whole && std::fabs(a.fraction - b.fraction) < 1e-9;
}

CString CFormulaNumber::Format(int precision) const
{
    if (precision == 0) return ZuI64ToStr(whole);
    const int decimals = precision < 0 ? 6 : (precision > 64 ? 64 : precision);
    bool negative = false;
    uint64_t mag = 0;
    double frac = fraction;
    if (whole < 0 && fraction != 0) {
        negative = true;
        mag = static_cast<uint64_t>(-(whole + 1)); // -whole - 1 without overflow
        frac = 1 - fraction;
    } else if (whole < 0) {
        negative = true;
        mag = 0 - static_cast<uint64_t>(whole);
    } else {
        mag = static_cast<uint64_t>(whole);
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, frac);
    CString decs(buf);
    if (decs[0] == '1') {
        if (mag != UINT64_MAX) ++mag; // the carry of a fraction written as 1.000...
    }
    decs = decs.Mid(1); // drop the leading "0" (or the carried "1"): ".ddd"
    if (precision == -1) {
        decs.TrimRight('0');
        if (decs == ".") decs.Empty();
    }
    CString out = negative && (mag != 0 || !decs.IsEmpty()) ? CString("-") : CString();
    out += ZuUI64ToStr(mag);
    out += decs;
    return out;
}

// ---- CFormulaValue ----

CFormulaValue::CFormulaValue(const CFormulaValue& src)
    : type(src.type), whole(src.whole), fraction(src.fraction), text(src.text)
{
    // The list is copied iteratively, so long lists do not recurse.
    CFormulaValue* tail = this;
    for (const CFormulaValue* p = src.next.get(); p; p = p->next.get()) {
        auto v = std::make_unique<CFormulaValue>();
        v->type = p->type;
        v->whole = p->whole;
        v->fraction = p->fraction;
        v->text = p->text;
        tail->next = std::move(v);
        tail = tail->next.get();
    }
}

CFormulaValue& CFormulaValue::operator=(const CFormulaValue& src)
{
    if (this != &src) {
        CFormulaValue copy(src);
        *this = std::move(copy);
    }
    return *this;
}

CFormulaValue& CFormulaValue::operator=(CFormulaValue&& src) noexcept
{
    if (this != &src) {
        // The list being replaced is released iteratively; it may be long.
        std::unique_ptr<CFormulaValue> old = std::move(next);
        while (old)
            old = std::move(old->next);
        type = src.type;
        whole = src.whole;
        fraction = src.fraction;
        text = std::move(src.text);
        next = std::move(src.next);
    }
    return *this;
}

CFormulaValue::~CFormulaValue()
{
    // Unlinks the list iteratively.
    std::unique_ptr<CFormulaValue> p = std::move(next);
    while (p)
        p = std::move(p->next);
}

void CFormulaValue::SetNumber(int64_t v)
{
    type = Number;
    whole = v;
    fraction = 0;
    text.Empty();
}

void CFormulaValue::SetNumber(const CFormulaNumber& n)
{
    type = Number;
    whole = n.whole;
    fraction = n.fraction;
    text.Empty();
}

void CFormulaValue::SetString(CString s)
{
    type = String;
    whole = 0;
    fraction = 0;
    text = std::move(s);
}

void CFormulaValue::SetEmpty()
{
    type = Empty;
    whole = 0;
    fraction = 0;
    text.Empty();
    std::unique_ptr<CFormulaValue> p = std::move(next);
    while (p)
        p = std::move(p->next);
}

int32_t CFormulaValue::AsInt() const
{
    if (type != Number) return 0;
    if (whole == INT64_MAX) return INT32_MAX;
    const int64_t v = AsInt64();
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int64_t CFormulaValue::AsInt64() const
{
    if (type != Number) return 0;
    if (whole == INT64_MAX) return INT64_MAX;
    int64_t r = 0;
    if (__builtin_add_overflow(whole, ZuFloor(fraction + 0.5), &r)) return INT64_MAX;
    return r;
}

void CFormulaValue::KeepTrue()
{
    CFormulaValue result;
    CFormulaValue* tail = nullptr;
    for (CFormulaValue* p = this; p; p = p->next.get()) {
        if (p->type != Number || p->AsInt() == 0) continue;
        if (!tail) {
            result.SetNumber(CFormulaNumber(p->whole, p->fraction));
            tail = &result;
        } else {
            tail->next = std::make_unique<CFormulaValue>(CFormulaNumber(p->whole, p->fraction));
            tail = tail->next.get();
        }
    }
    *this = std::move(result);
}

CString CFormulaValue::GetText(int precision) const
{
    switch (type) {
    case Empty: return "#formula error";
    case Number: return GetNumber().Format(precision);
    case String: {
        CString out;
        out.Preallocate(text.GetLength());
        for (const char ch : text.view()) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if ((b >= 0x21 && b <= 0x7E) || b == ' ') {
                out.AppendChar(ch);
            } else {
                static const char hex[] = "0123456789ABCDEF";
                out.AppendChar('\\');
                out.AppendChar(hex[b >> 4]);
                out.AppendChar(hex[b & 15]);
            }
        }
        return out;
    }
    }
    return CString();
}

void CFormulaValue::Append(CFormulaValue v)
{
    CFormulaValue* tail = this;
    while (tail->next)
        tail = tail->next.get();
    tail->next = std::make_unique<CFormulaValue>(std::move(v));
}
