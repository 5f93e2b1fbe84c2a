// VariantChangeType and VarCmp: conversion of VARIANT values between types.
#include "platform/Automation.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
using Int128 = __int128;

// The value of a VARIANT reduced to what conversions work on.
struct Scalar
{
    enum Kind
    {
        Empty,
        Null,
        Integer,
        Real,
        Single,
        Boolean,
        Text,
        Error,
        Object,
        Unsupported
    } kind = Empty;
    Int128 integer = 0;
    double real = 0;
    bool boolean = false;
    std::u16string_view text;
    SCODE error = 0;
    IUnknown* object = nullptr;
    bool dispatch = false; // object is an IDispatch
};

Scalar ReadScalar(const VARIANT* v)
{
    Scalar s;
    switch (v->vt) {
    case VT_EMPTY: s.kind = Scalar::Empty; break;
    case VT_NULL: s.kind = Scalar::Null; break;
    case VT_I1: s.kind = Scalar::Integer, s.integer = static_cast<int8_t>(v->cVal); break;
    case VT_I2: s.kind = Scalar::Integer, s.integer = v->iVal; break;
    case VT_I4: s.kind = Scalar::Integer, s.integer = v->lVal; break;
    case VT_INT: s.kind = Scalar::Integer, s.integer = v->intVal; break;
    case VT_I8: s.kind = Scalar::Integer, s.integer = v->llVal; break;
    case VT_UI1: s.kind = Scalar::Integer, s.integer = v->bVal; break;
    case VT_UI2: s.kind = Scalar::Integer, s.integer = v->uiVal; break;
    case VT_UI4: s.kind = Scalar::Integer, s.integer = v->ulVal; break;
    case VT_UINT: s.kind = Scalar::Integer, s.integer = v->uintVal; break;
    case VT_UI8: s.kind = Scalar::Integer, s.integer = v->ullVal; break;
    case VT_R4: s.kind = Scalar::Single, s.real = v->fltVal; break;
    case VT_R8: s.kind = Scalar::Real, s.real = v->dblVal; break;
    case VT_BOOL: s.kind = Scalar::Boolean, s.boolean = v->boolVal != 0; break;
    case VT_BSTR: s.kind = Scalar::Text, s.text = ZuBstrView(v->bstrVal); break;
    case VT_ERROR: s.kind = Scalar::Error, s.error = v->scode; break;
    case VT_DISPATCH: s.kind = Scalar::Object, s.object = v->pdispVal, s.dispatch = true; break;
    case VT_UNKNOWN: s.kind = Scalar::Object, s.object = v->punkVal; break;
    default: s.kind = Scalar::Unsupported; break;
    }
    return s;
}

bool IsSpace(char16_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::u16string_view Trimmed(std::u16string_view t)
{
    while (!t.empty() && IsSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back()))
        t.remove_suffix(1);
    return t;
}

// A decimal number read from text: (-1)^negative * digits * 10^exponent.
struct Decimal
{
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    int64_t exponent = 0;
};

// C-locale number syntax: white space around, an optional sign, digits with an optional '.',
// an optional exponent. At least one mantissa digit.
bool ParseDecimal(std::u16string_view text, Decimal& out)
{
    std::u16string_view t = Trimmed(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
    bool anyDigit = false, dot = false;
    int64_t fractionDigits = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (dot) ++fractionDigits;
            if (!(out.digits.empty() && c == '0'))
                out.digits += static_cast<char>(c);
            else if (dot) {
            } // leading zero: only shifts the exponent through fractionDigits
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return false;
    int64_t exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negExp = t[i++] == '-';
        bool expDigit = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            expDigit = true;
            if (exponent < 100000000) exponent = exponent * 10 + (t[i] - '0');
        }
        if (!expDigit) return false;
        if (negExp) exponent = -exponent;
    }
    if (i != t.size()) return false;
    out.exponent = exponent - fractionDigits;
    return true;
}

// The decimal rounded half to even to an integer; false when it has more than 38 digits.
bool DecimalToInteger(const Decimal& d, Int128& value)
{
    value = 0;
    if (d.digits.empty()) return true;
    const int64_t length = static_cast<int64_t>(d.digits.size());
    const int64_t integerDigits = length + d.exponent;
    if (integerDigits > 38) return false;
    for (int64_t k = 0; k < integerDigits; ++k)
        value = value * 10 + (k < length ? d.digits[size_t(k)] - '0' : 0);
    if (integerDigits < length) {
        // Rounding on the dropped digits: the first one decides unless it is a 5 with nothing after.
        const int64_t first = integerDigits < 0 ? -1 : integerDigits;
        int roundDigit = first >= 0 ? d.digits[size_t(first)] - '0' : 0;
        bool restNonZero = false;
        const int64_t restFrom = first >= 0 ? first + 1 : 0;
        for (int64_t k = restFrom; k < length; ++k)
            restNonZero |= d.digits[size_t(k)] != '0';
        if (first < 0) {
            // Every digit lies below the first fraction digit: less than 0.1, never rounds up.
            roundDigit = 0;
        }
        if (roundDigit > 5 || (roundDigit == 5 && (restNonZero || (value & 1)))) ++value;
    }
    if (d.negative) value = -value;
    return true;
}

bool DecimalToDouble(const Decimal& d, double& value)
{
    if (d.digits.empty()) {
        value = d.negative ? -0.0 : 0.0;
        return true;
    }
    char buffer[64];
    std::string text = d.negative ? "-" : "";
    text += d.digits;
    std::snprintf(buffer, sizeof buffer, "e%lld", static_cast<long long>(d.exponent));
    text += buffer;
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    return !std::isinf(value);
}

struct IntRange
{
    Int128 min, max;
    int bits; // width, for the two's-complement image of a Boolean true
    bool isSigned;
};

bool IntegerRange(VARTYPE vt, IntRange& r)
{
    switch (vt) {
    case VT_I1: r = {INT8_MIN, INT8_MAX, 8, true}; return true;
    case VT_I2: r = {INT16_MIN, INT16_MAX, 16, true}; return true;
    case VT_I4:
    case VT_INT: r = {INT32_MIN, INT32_MAX, 32, true}; return true;
    case VT_I8: r = {INT64_MIN, INT64_MAX, 64, true}; return true;
    case VT_UI1: r = {0, UINT8_MAX, 8, false}; return true;
    case VT_UI2: r = {0, UINT16_MAX, 16, false}; return true;
    case VT_UI4:
    case VT_UINT: r = {0, UINT32_MAX, 32, false}; return true;
    case VT_UI8: r = {0, UINT64_MAX, 64, false}; return true;
    default: return false;
    }
}

void StoreInteger(VARIANT* out, VARTYPE vt, Int128 value)
{
    VariantInit(out);
    out->vt = vt;
    switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(static_cast<int8_t>(value)); break;
    case VT_I2: out->iVal = static_cast<SHORT>(value); break;
    case VT_I4: out->lVal = static_cast<LONG>(value); break;
    case VT_INT: out->intVal = static_cast<INT>(value); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(value); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(value); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(value); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(value); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(value); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(value); break;
    default: break;
    }
}

HRESULT ToInteger(const Scalar& s, VARTYPE vt, VARIANT* out)
{
    IntRange range;
    IntegerRange(vt, range);
    Int128 value = 0;
    switch (s.kind) {
    case Scalar::Empty: break;
    case Scalar::Integer: value = s.integer; break;
    case Scalar::Boolean:
        // True is -1; unsigned targets take its two's-complement image.
        if (s.boolean) value = range.isSigned ? Int128(-1) : range.max;
        break;
    case Scalar::Real:
    case Scalar::Single: {
        if (std::isnan(s.real)) return DISP_E_OVERFLOW;
        const double rounded = std::nearbyint(s.real); // the default mode rounds half to even
        if (std::fabs(rounded) >= 1.8446744073709552e19 * 2) return DISP_E_OVERFLOW;
        value = static_cast<Int128>(rounded);
        break;
    }
    case Scalar::Text: {
        Decimal d;
        if (!ParseDecimal(s.text, d)) return DISP_E_TYPEMISMATCH;
        if (!DecimalToInteger(d, value)) return DISP_E_OVERFLOW;
        break;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    if (value < range.min || value > range.max) return DISP_E_OVERFLOW;
    StoreInteger(out, vt, value);
    return S_OK;
}

HRESULT ToReal(const Scalar& s, VARTYPE vt, VARIANT* out)
{
    double value = 0;
    switch (s.kind) {
    case Scalar::Empty: break;
    case Scalar::Integer: value = static_cast<double>(s.integer); break;
    case Scalar::Boolean: value = s.boolean ? -1.0 : 0.0; break;
    case Scalar::Real:
    case Scalar::Single: value = s.real; break;
    case Scalar::Text: {
        Decimal d;
        if (!ParseDecimal(s.text, d)) return DISP_E_TYPEMISMATCH;
        if (!DecimalToDouble(d, value)) return DISP_E_OVERFLOW;
        break;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    VariantInit(out);
    out->vt = vt;
    if (vt == VT_R4) {
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
        out->fltVal = static_cast<float>(value);
    } else {
        out->dblVal = value;
    }
    return S_OK;
}

bool EqualsNoCase(std::u16string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (c != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

HRESULT ToBoolean(const Scalar& s, VARIANT* out)
{
    bool value = false;
    switch (s.kind) {
    case Scalar::Empty: break;
    case Scalar::Integer: value = s.integer != 0; break;
    case Scalar::Boolean: value = s.boolean; break;
    case Scalar::Real:
    case Scalar::Single: value = s.real != 0; break;
    case Scalar::Text: {
        const std::u16string_view t = Trimmed(s.text);
        if (EqualsNoCase(t, "true")) {
            value = true;
        } else if (EqualsNoCase(t, "false")) {
            value = false;
        } else {
            Decimal d;
            if (!ParseDecimal(t, d)) return DISP_E_TYPEMISMATCH;
            value = !d.digits.empty();
        }
        break;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    VariantInit(out);
    out->vt = VT_BOOL;
    out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

std::string IntegerText(Int128 value)
{
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : value;
    std::string text;
    while (magnitude) {
        text.insert(text.begin(), static_cast<char>('0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + text : text;
}

// Floating-point text with the given significant digits; never "-0".
std::string RealText(double value, int digits)
{
    std::string text = ZuFormat("%.*G", digits, value).str(); // the C locale, whatever the process's
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

HRESULT ToText(const Scalar& s, uint16_t flags, VARIANT* out)
{
    BSTR bstr = nullptr;
    switch (s.kind) {
    case Scalar::Empty: bstr = SysAllocStringLen(nullptr, 0); break;
    case Scalar::Integer: bstr = ZuSysAllocString(IntegerText(s.integer)); break;
    case Scalar::Real: bstr = ZuSysAllocString(RealText(s.real, 15)); break;
    case Scalar::Single: bstr = ZuSysAllocString(RealText(s.real, 7)); break;
    case Scalar::Boolean:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            bstr = ZuSysAllocString(s.boolean ? "True" : "False");
        else
            bstr = ZuSysAllocString(s.boolean ? "-1" : "0");
        break;
    case Scalar::Text: bstr = SysAllocStringLen(s.text.data(), static_cast<UINT>(s.text.size())); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    if (!bstr) return E_OUTOFMEMORY;
    VariantInit(out);
    out->vt = VT_BSTR;
    out->bstrVal = bstr;
    return S_OK;
}

HRESULT ToObject(const Scalar& s, VARTYPE vt, VARIANT* out)
{
    VariantInit(out);
    out->vt = vt;
    if (s.kind == Scalar::Empty) return S_OK; // a null object
    if (s.kind != Scalar::Object) return DISP_E_TYPEMISMATCH;
    if (!s.object) return S_OK;
    if (vt == VT_UNKNOWN || s.dispatch) {
        s.object->AddRef();
        out->punkVal = s.object;
        return S_OK;
    }
    void* dispatch = nullptr;
    const HRESULT hr = s.object->QueryInterface(IID_IDispatch, &dispatch);
    if (FAILED(hr) || !dispatch) {
        VariantInit(out);
        return DISP_E_TYPEMISMATCH;
    }
    out->pdispVal = static_cast<IDispatch*>(dispatch);
    return S_OK;
}

// The value of an object's default member (a property get of DISPID 0 without arguments).
HRESULT DefaultValue(const Scalar& s, VARIANT* value)
{
    VariantInit(value);
    if (!s.object) return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    bool owned = false;
    if (s.dispatch) {
        dispatch = static_cast<IDispatch*>(s.object);
    } else {
        void* p = nullptr;
        if (FAILED(s.object->QueryInterface(IID_IDispatch, &p)) || !p) return DISP_E_TYPEMISMATCH;
        dispatch = static_cast<IDispatch*>(p);
        owned = true;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value,
                                        nullptr, nullptr);
    if (owned) dispatch->Release();
    if (FAILED(hr)) {
        VariantClear(value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

bool IsSupportedTarget(VARTYPE vt)
{
    IntRange unused;
    if (IntegerRange(vt, unused)) return true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return true;
    default: return false;
    }
}

constexpr int kMaxDefaultValueDepth = 8;

HRESULT Convert(VARIANT* out, const VARIANT* src, uint16_t flags, VARTYPE vt, int depth)
{
    VARIANT view;
    const VARIANT* value = ZuVariantDeref(src, view);
    if (value->vt == vt) return VariantCopy(out, value);
    if ((vt & VT_ARRAY) || (value->vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (!IsSupportedTarget(vt)) return DISP_E_BADVARTYPE;
    const Scalar s = ReadScalar(value);
    if (s.kind == Scalar::Unsupported) return DISP_E_BADVARTYPE;
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToObject(s, vt, out);
    if (s.kind == Scalar::Object) {
        if ((flags & VARIANT_NOVALUEPROP) || depth >= kMaxDefaultValueDepth) return DISP_E_TYPEMISMATCH;
        VARIANT inner;
        HRESULT hr = DefaultValue(s, &inner);
        if (FAILED(hr)) return hr;
        hr = Convert(out, &inner, flags, vt, depth + 1);
        VariantClear(&inner);
        return hr;
    }
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        if (s.kind != Scalar::Empty) return DISP_E_TYPEMISMATCH;
        VariantInit(out);
        out->vt = vt;
        return S_OK;
    case VT_ERROR: return DISP_E_TYPEMISMATCH; // only an error converts to an error
    case VT_R4:
    case VT_R8: return ToReal(s, vt, out);
    case VT_BOOL: return ToBoolean(s, out);
    case VT_BSTR: return ToText(s, flags, out);
    default: return ToInteger(s, vt, out);
    }
}
} // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, uint16_t flags, VARTYPE vt)
{
    if (!dest || !src) return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Convert(&result, src, flags, vt, 0);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
        VariantClear(&result);
        return cleared;
    }
    std::memcpy(static_cast<void*>(dest), &result, sizeof(VARIANT));
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, uint16_t flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

namespace {
int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (ignoreCase) {
            if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

HRESULT Ordering(int c)
{
    return c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
}

bool IsNumber(const Scalar& s)
{
    return s.kind == Scalar::Integer || s.kind == Scalar::Real || s.kind == Scalar::Single ||
           s.kind == Scalar::Boolean || s.kind == Scalar::Empty;
}

HRESULT Compare(const VARIANT* left, const VARIANT* right, uint32_t flags, int depth)
{
    VARIANT lview, rview;
    const VARIANT* l = ZuVariantDeref(left, lview);
    const VARIANT* r = ZuVariantDeref(right, rview);
    if ((l->vt & VT_ARRAY) || (r->vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    const Scalar a = ReadScalar(l), b = ReadScalar(r);
    if (a.kind == Scalar::Unsupported || b.kind == Scalar::Unsupported) return DISP_E_BADVARTYPE;
    if (a.kind == Scalar::Null || b.kind == Scalar::Null) return VARCMP_NULL;
    if (a.kind == Scalar::Object || b.kind == Scalar::Object) {
        if (a.kind == Scalar::Object && b.kind == Scalar::Object && a.object == b.object) return VARCMP_EQ;
        if (depth >= kMaxDefaultValueDepth) return DISP_E_TYPEMISMATCH;
        VARIANT lv, rv;
        VariantInit(&lv);
        VariantInit(&rv);
        HRESULT hr = a.kind == Scalar::Object ? DefaultValue(a, &lv) : VariantCopy(&lv, l);
        if (SUCCEEDED(hr)) hr = b.kind == Scalar::Object ? DefaultValue(b, &rv) : VariantCopy(&rv, r);
        if (SUCCEEDED(hr)) hr = Compare(&lv, &rv, flags, depth + 1);
        VariantClear(&lv);
        VariantClear(&rv);
        return hr;
    }
    if (a.kind == Scalar::Error || b.kind == Scalar::Error) {
        if (a.kind != b.kind) return DISP_E_TYPEMISMATCH;
        return Ordering(a.error == b.error ? 0 : (uint32_t(a.error) < uint32_t(b.error) ? -1 : 1));
    }
    const bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
    if (a.kind == Scalar::Text && b.kind == Scalar::Text) return Ordering(CompareText(a.text, b.text, ignoreCase));
    if (a.kind == Scalar::Text) return b.kind == Scalar::Empty ? Ordering(CompareText(a.text, u"", false)) : VARCMP_GT;
    if (b.kind == Scalar::Text) return a.kind == Scalar::Empty ? Ordering(CompareText(u"", b.text, false)) : VARCMP_LT;
    if (!IsNumber(a) || !IsNumber(b)) return DISP_E_TYPEMISMATCH;
    auto integerOf = [](const Scalar& s) -> Int128 {
        return s.kind == Scalar::Boolean ? (s.boolean ? -1 : 0) : s.integer;
    };
    const bool aInt = a.kind != Scalar::Real && a.kind != Scalar::Single;
    const bool bInt = b.kind != Scalar::Real && b.kind != Scalar::Single;
    if (aInt && bInt) {
        const Int128 x = integerOf(a), y = integerOf(b);
        return Ordering(x < y ? -1 : (x > y ? 1 : 0));
    }
    const long double x = aInt ? static_cast<long double>(integerOf(a)) : a.real;
    const long double y = bInt ? static_cast<long double>(integerOf(b)) : b.real;
    if (std::isnan(x) || std::isnan(y)) return VARCMP_NULL;
    return Ordering(x < y ? -1 : (x > y ? 1 : 0));
}
} // namespace

HRESULT VarCmp(const VARIANT* left, const VARIANT* right, LCID, uint32_t flags)
{
    if (!left || !right) return E_INVALIDARG;
    return Compare(left, right, flags, 0);
}
