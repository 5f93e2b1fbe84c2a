// Conversions of VARIANTs between types: rounding, overflow, texts, Booleans and objects.
#include "platform/Automation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// A VARIANT that clears itself.
struct Var : VARIANT
{
    Var() { VariantInit(this); }
    ~Var() { VariantClear(this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

void SetText(VARIANT& v, const char* text)
{
    VariantClear(&v);
    v.vt = VT_BSTR;
    v.bstrVal = ZuSysAllocString(text);
}

void SetDouble(VARIANT& v, double d)
{
    VariantClear(&v);
    v.vt = VT_R8;
    v.dblVal = d;
}

std::string Text(const VARIANT& v)
{
    return ZuBstrToNarrow(v.bstrVal).str();
}

TEST(VariantChangeType, DoubleToIntegerRoundsHalfToEven)
{
    const struct
    {
        double in;
        int32_t out;
    } cases[] = {{3.7, 4},
                 {3.2, 3},
                 {0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {-0.5, 0},
                 {-1.5, -2},
                 {-2.5, -2},
                 {-3.5, -4},
                 {1e9, 1000000000},
                 {2147483647.4, 2147483647}};
    for (const auto& c : cases) {
        Var in, out;
        SetDouble(in, c.in);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_I4), S_OK) << c.in;
        EXPECT_EQ(out.vt, VT_I4);
        EXPECT_EQ(out.lVal, c.out) << c.in;
    }
}

TEST(VariantChangeType, RoundingAgreesWithHalfEvenOverManyHalves)
{
    for (int k = -200; k <= 200; ++k) {
        const double x = k + 0.5;
        Var in, out;
        SetDouble(in, x);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_I8), S_OK);
        const int64_t floorValue = static_cast<int64_t>(std::floor(x));
        const int64_t expected = (floorValue % 2 == 0) ? floorValue : floorValue + 1;
        EXPECT_EQ(out.llVal, expected) << x;
    }
}

TEST(VariantChangeType, OverflowPerTarget)
{
    const struct
    {
        double in;
        VARTYPE vt;
        HRESULT hr;
    } cases[] = {
        {2147483647.5, VT_I4, DISP_E_OVERFLOW},
        {-2147483648.5, VT_I4, S_OK},
        {-2147483648.6, VT_I4, DISP_E_OVERFLOW},
        {255.4, VT_UI1, S_OK},
        {255.5, VT_UI1, DISP_E_OVERFLOW},
        {-0.5, VT_UI1, S_OK},
        {-0.6, VT_UI1, DISP_E_OVERFLOW},
        {-1, VT_UI4, DISP_E_OVERFLOW},
        {4294967295.0, VT_UI4, S_OK},
        {9.3e18, VT_I8, DISP_E_OVERFLOW},
        {1e300, VT_I8, DISP_E_OVERFLOW},
        {NAN, VT_I4, DISP_E_OVERFLOW},
        {32767.0, VT_I2, S_OK},
        {32768.0, VT_I2, DISP_E_OVERFLOW},
        {1e39, VT_R4, DISP_E_OVERFLOW},
    };
    for (const auto& c : cases) {
        Var in, out;
        SetDouble(in, c.in);
        EXPECT_EQ(VariantChangeType(&out, &in, 0, c.vt), c.hr) << c.in << " vt " << c.vt;
        if (c.hr != S_OK) {
            EXPECT_EQ(out.vt, VT_EMPTY);
        }
    }
}

TEST(VariantChangeType, IntegersBetweenWidths)
{
    Var in, out;
    in.vt = VT_I4;
    in.lVal = -1;
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_UI4), DISP_E_OVERFLOW);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_I8), S_OK);
    EXPECT_EQ(out.llVal, -1);
    in.vt = VT_UI4;
    in.ulVal = 0x80000000u;
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_I4), DISP_E_OVERFLOW);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 2147483648.0);
    in.vt = VT_UI8;
    in.ullVal = UINT64_MAX;
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_I8), DISP_E_OVERFLOW);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "18446744073709551615");
}

TEST(VariantChangeType, TextToNumbers)
{
    const struct
    {
        const char* in;
        VARTYPE vt;
        HRESULT hr;
        int64_t value; // for integers
    } cases[] = {
        {"12", VT_I4, S_OK, 12},
        {" 12 ", VT_I4, S_OK, 12},
        {"+7", VT_I4, S_OK, 7},
        {"-7", VT_I4, S_OK, -7},
        {"1e3", VT_I4, S_OK, 1000},
        {"2.5", VT_I4, S_OK, 2},
        {"3.5", VT_I4, S_OK, 4},
        {"2.50000001", VT_I4, S_OK, 3},
        {"0.05", VT_I4, S_OK, 0},
        {".5", VT_I4, S_OK, 0},
        {"1.", VT_I4, S_OK, 1},
        {"2147483647", VT_I4, S_OK, 2147483647},
        {"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
        {"4294967295", VT_UI4, S_OK, 4294967295},
        {"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {"9223372036854775807", VT_I8, S_OK, INT64_MAX},
        {"-9223372036854775808", VT_I8, S_OK, INT64_MIN},
        {"9223372036854775808", VT_I8, DISP_E_OVERFLOW, 0},
        {"1e400", VT_I4, DISP_E_OVERFLOW, 0},
        {"1e-400", VT_I4, S_OK, 0},
        {"255", VT_UI1, S_OK, 255},
        {"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"  ", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"1,5", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"0x1F", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"1e", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"+", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"1 2", VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        Var in, out;
        SetText(in, c.in);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, c.vt), c.hr) << '"' << c.in << '"';
        if (c.hr != S_OK) continue;
        EXPECT_EQ(out.vt, c.vt);
        switch (c.vt) {
        case VT_I4: EXPECT_EQ(out.lVal, c.value) << c.in; break;
        case VT_UI4: EXPECT_EQ(out.ulVal, static_cast<uint32_t>(c.value)) << c.in; break;
        case VT_I8: EXPECT_EQ(out.llVal, c.value) << c.in; break;
        case VT_UI1: EXPECT_EQ(out.bVal, c.value) << c.in; break;
        }
    }
}

TEST(VariantChangeType, TextToDouble)
{
    const struct
    {
        const char* in;
        HRESULT hr;
        double value;
    } cases[] = {{"1.5", S_OK, 1.5},          {"-0.25e2", S_OK, -25},        {"1E-3", S_OK, 0.001},
                 {"0.1", S_OK, 0.1},          {"1e999", DISP_E_OVERFLOW, 0}, {"1.5x", DISP_E_TYPEMISMATCH, 0},
                 {"", DISP_E_TYPEMISMATCH, 0}};
    for (const auto& c : cases) {
        Var in, out;
        SetText(in, c.in);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_R8), c.hr) << c.in;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.dblVal, c.value) << c.in;
        }
    }
}

TEST(VariantChangeType, NumbersToText)
{
    const struct
    {
        double in;
        const char* text;
    } cases[] = {{0.1, "0.1"},
                 {1e20, "1E+20"},
                 {1.5, "1.5"},
                 {-0.0, "0"},
                 {100, "100"},
                 {1e15, "1E+15"},
                 {1e14, "100000000000000"},
                 {0.0001, "0.0001"},
                 {0.00001, "1E-05"},
                 {1.0 / 3, "0.333333333333333"},
                 {-2.5, "-2.5"}};
    for (const auto& c : cases) {
        Var in, out;
        SetDouble(in, c.in);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_BSTR), S_OK);
        EXPECT_EQ(Text(out), c.text) << c.in;
    }
    Var f, out;
    f.vt = VT_R4;
    f.fltVal = 0.1f;
    ASSERT_EQ(VariantChangeType(&out, &f, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "0.1");
    Var i;
    i.vt = VT_I4;
    i.lVal = -42;
    ASSERT_EQ(VariantChangeType(&out, &i, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "-42");
}

TEST(VariantChangeType, Booleans)
{
    Var b, out;
    b.vt = VT_BOOL;
    b.boolVal = VARIANT_TRUE;
    ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "-1");
    ASSERT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "True");
    ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, -1);
    ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_UI1), S_OK);
    EXPECT_EQ(out.bVal, 255);
    ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, -1.0);
    b.boolVal = VARIANT_FALSE;
    ASSERT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "False");

    const struct
    {
        const char* in;
        HRESULT hr;
        VARIANT_BOOL value;
    } texts[] = {{"True", S_OK, VARIANT_TRUE},    {"false", S_OK, VARIANT_FALSE}, {"TRUE", S_OK, VARIANT_TRUE},
                 {"1", S_OK, VARIANT_TRUE},       {"0", S_OK, VARIANT_FALSE},     {"2.5", S_OK, VARIANT_TRUE},
                 {"yes", DISP_E_TYPEMISMATCH, 0}, {"", DISP_E_TYPEMISMATCH, 0}};
    for (const auto& c : texts) {
        Var in;
        SetText(in, c.in);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_BOOL), c.hr) << c.in;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.boolVal, c.value) << c.in;
        }
    }
    Var d;
    SetDouble(d, 0.25);
    ASSERT_EQ(VariantChangeType(&out, &d, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
}

TEST(VariantChangeType, EmptyNullAndError)
{
    Var empty, out;
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 0);
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "");
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_FALSE);
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.pdispVal, nullptr);

    Var null;
    null.vt = VT_NULL;
    for (VARTYPE vt : {VT_I4, VT_BSTR, VT_BOOL, VT_R8, VT_DISPATCH})
        EXPECT_EQ(VariantChangeType(&out, &null, 0, vt), DISP_E_TYPEMISMATCH) << vt;

    Var missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    for (VARTYPE vt : {VT_I4, VT_BSTR, VT_BOOL, VT_R8})
        EXPECT_EQ(VariantChangeType(&out, &missing, 0, vt), DISP_E_TYPEMISMATCH) << vt;
    ASSERT_EQ(VariantChangeType(&out, &missing, 0, VT_ERROR), S_OK);
    EXPECT_EQ(out.scode, DISP_E_PARAMNOTFOUND);
}

TEST(VariantChangeType, ByReferenceSourceIsReadThrough)
{
    LONG number = 41;
    Var ref, out;
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &number;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), "41");

    Var inner;
    SetText(inner, "17");
    Var refVar;
    refVar.vt = VT_BYREF | VT_VARIANT;
    refVar.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&out, &refVar, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 17);
    // Same type through a reference: a real copy, the source keeps its text.
    ASSERT_EQ(VariantChangeType(&out, &refVar, 0, VT_BSTR), S_OK);
    EXPECT_NE(out.bstrVal, inner.bstrVal);
    EXPECT_EQ(Text(out), "17");
}

TEST(VariantChangeType, InPlaceAndFailureLeavesValue)
{
    Var v;
    SetText(v, "123");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);

    SetText(v, "abc");
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(Text(v), "abc");
}

// An object whose default member answers a fixed text, or fails.
class DefaultValueObject : public IDispatch
{
public:
    explicit DefaultValueObject(const char* value) : m_value(value) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        ++calls;
        if (!m_value || id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params->cArgs)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BSTR;
        result->bstrVal = ZuSysAllocString(m_value);
        return S_OK;
    }
    int refs = 1;
    int calls = 0;

private:
    const char* m_value;
};

TEST(VariantChangeType, ObjectsConvertThroughTheirDefaultMember)
{
    DefaultValueObject object("42");
    Var v, out;
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    object.AddRef();
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 42);
    EXPECT_EQ(VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.pdispVal, &object);
    EXPECT_EQ(object.refs, 3);
    VariantClear(&out);
    VariantClear(&v);
    EXPECT_EQ(object.refs, 1);

    DefaultValueObject silent(nullptr);
    v.vt = VT_DISPATCH;
    v.pdispVal = &silent;
    silent.AddRef();
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    Var text;
    SetText(text, "x");
    EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    VariantClear(&v);
    EXPECT_EQ(silent.refs, 1);
}

TEST(VarCmp, OrdersNumbersTextsAndNull)
{
    auto cmp = [](VARIANT& a, VARIANT& b, uint32_t flags = 0) { return VarCmp(&a, &b, LOCALE_USER_DEFAULT, flags); };
    Var a, b;
    a.vt = VT_I4;
    a.lVal = 2;
    SetDouble(b, 2.0);
    EXPECT_EQ(cmp(a, b), VARCMP_EQ);
    SetDouble(b, 2.5);
    EXPECT_EQ(cmp(a, b), VARCMP_LT);
    b.vt = VT_BOOL;
    b.boolVal = VARIANT_TRUE;
    EXPECT_EQ(cmp(a, b), VARCMP_GT);
    SetText(a, "abc");
    SetText(b, "ABC");
    EXPECT_EQ(cmp(a, b), VARCMP_GT);
    EXPECT_EQ(cmp(a, b, NORM_IGNORECASE), VARCMP_EQ);
    VariantClear(&b);
    b.vt = VT_NULL;
    EXPECT_EQ(cmp(a, b), VARCMP_NULL);
    VariantClear(&b);
    b.vt = VT_I4;
    b.lVal = 5;
    EXPECT_EQ(cmp(a, b), VARCMP_GT); // a text is greater than a number
    VariantClear(&a);
    a.vt = VT_UI8;
    a.ullVal = UINT64_MAX;
    b.vt = VT_I8;
    b.llVal = -1;
    EXPECT_EQ(cmp(a, b), VARCMP_GT);
}
} // namespace
