// Reading script arguments out of VARIANTs and writing results.
#include "foundation/script/VariantConv.h"
#include "platform/Exceptions.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

namespace {
TEST(ZuVariantTryInt, FiltersStringsBeforeConverting)
{
    const struct
    {
        ScriptVariant in;
        bool ok;
        int32_t value;
    } cases[] = {
        {ScriptVariant("12"), true, 12},        {ScriptVariant("12 "), false, 0},
        {ScriptVariant(" 12"), false, 0},       {ScriptVariant("0x1F"), false, 0},
        {ScriptVariant("1,5"), false, 0},       {ScriptVariant("+7"), true, 7},
        {ScriptVariant(""), false, 0},          {ScriptVariant(3.7), true, 4},
        {ScriptVariant(2.5), true, 2},          {ScriptVariant(true), true, -1},
        {ScriptVariant(int32_t(-5)), true, -5}, {ScriptVariant(int64_t(1) << 40), false, 0},
        {ScriptVariant::Missing(), false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(ZuVariantTryInt(c.in, value), c.ok) << c.in.Text();
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.in.Text();
        }
    }
}

TEST(ZuVariantReaders, PerTargetCharacterSets)
{
    double d = 0;
    EXPECT_TRUE(ZuVariantTryDouble(ScriptVariant("1e3"), d));
    EXPECT_EQ(d, 1000.0);
    EXPECT_TRUE(ZuVariantTryDouble(ScriptVariant("-0.5"), d));
    EXPECT_FALSE(ZuVariantTryDouble(ScriptVariant("1.5x"), d));
    int32_t i = 0;
    EXPECT_FALSE(ZuVariantTryInt(ScriptVariant("1e3"), i)); // 'e' is no integer character
    uint32_t u = 0;
    EXPECT_FALSE(ZuVariantTryUInt(ScriptVariant("-1"), u));
    EXPECT_TRUE(ZuVariantTryUInt(ScriptVariant("4294967295"), u));
    EXPECT_EQ(u, 4294967295u);
    int64_t l = 0;
    EXPECT_TRUE(ZuVariantTryInt64(ScriptVariant("-9223372036854775808"), l));
    EXPECT_EQ(l, INT64_MIN);

    // A string by reference is checked too.
    BSTR text = ZuSysAllocString(" 5");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    EXPECT_FALSE(ZuVariantTryInt(ref, i));
    SysFreeString(text);
    text = ZuSysAllocString("5");
    EXPECT_TRUE(ZuVariantTryInt(ref, i));
    EXPECT_EQ(i, 5);
    SysFreeString(text);
}

TEST(ZuVariantToInt, RaisesStatus)
{
    auto statusOf = [](auto&& read) -> HRESULT {
        try {
            read();
        } catch (const COleException& e) {
            return e.m_sc;
        }
        return S_OK;
    };
    EXPECT_EQ(statusOf([] { ZuVariantToInt(ScriptVariant("x1")); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(statusOf([] { ZuVariantToInt(ScriptVariant("99999999999")); }), DISP_E_OVERFLOW);
    EXPECT_EQ(statusOf([] { ZuVariantToInt(ScriptVariant("")); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(statusOf([] { ZuVariantToUInt(ScriptVariant("-3")); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(statusOf([] { ZuVariantToUInt(ScriptVariant(int32_t(-3))); }), DISP_E_OVERFLOW);
    EXPECT_EQ(statusOf([] { ZuVariantToByte(ScriptVariant("256")); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ZuVariantToByte(ScriptVariant("+255")), 255);
    EXPECT_EQ(ZuVariantToInt(ScriptVariant(-7.5)), -8);
    EXPECT_EQ(statusOf([] { ZuVariantToBool(ScriptVariant("maybe")); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ZuVariantToBool(ScriptVariant("true")), VARIANT_TRUE);
    EXPECT_EQ(ZuVariantToBool(ScriptVariant(int32_t(0))), VARIANT_FALSE);
    EXPECT_EQ(statusOf([] { ZuVariantToStr(ScriptVariant::Null()); }), DISP_E_TYPEMISMATCH);
}

TEST(ZuVariantToStr, TextsAndDisplay)
{
    EXPECT_EQ(ZuVariantToStr(ScriptVariant(int32_t(42))), "42");
    EXPECT_EQ(ZuVariantToStr(ScriptVariant(true)), "-1");
    EXPECT_EQ(ZuVariantToDisplayStr(ScriptVariant(true)), "True");
    EXPECT_EQ(ZuVariantToDisplayStr(ScriptVariant::Null()), "??? (generic VARIANT)");
    EXPECT_EQ(ZuVariantToDisplayStr(ScriptVariant(0.1)), "0.1");
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR; // a null BSTR is the empty text
    EXPECT_EQ(ZuVariantToStr(nullText), "");
    CString out("old");
    EXPECT_FALSE(ZuVariantTryStr(ScriptVariant::Missing(), out));
    EXPECT_TRUE(ZuVariantTryStr(ScriptVariant(1.5), out));
    EXPECT_EQ(out, "1.5");
    EXPECT_EQ(ZuVariantToStr(ScriptVariant(u"a\u263A")), "a?");
}

TEST(ZuSetVariant, ResultTypes)
{
    const struct
    {
        int64_t in;
        VARTYPE vt;
    } cases[] = {{2147483648LL, VT_UI4}, {-1, VT_I4},           {4294967296LL, VT_I8}, {2147483647, VT_I4},
                 {-2147483649LL, VT_I8}, {4294967295LL, VT_UI4}};
    for (const auto& c : cases) {
        ScriptVariant v;
        ZuSetVariantInt(c.in, v);
        EXPECT_EQ(v.vt, c.vt) << c.in;
        EXPECT_EQ(v.Int(), c.in);
    }
    ScriptVariant v("replaced");
    ZuSetVariantBool(true, v);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ZuSetVariantStr("text", v);
    EXPECT_EQ(v.Text(), "text");
    ZuSetVariantByte(200, v);
    EXPECT_EQ(v.vt, VT_UI1);
    ZuSetVariantDouble(0.5, v);
    EXPECT_EQ(v.dblVal, 0.5);
}

TEST(ZuVariantArgs, MissingCoerceDispatch)
{
    EXPECT_TRUE(ZuIsMissingArg(ScriptVariant::Missing()));
    EXPECT_TRUE(ZuIsMissingArg(ScriptVariant::Null()));
    EXPECT_FALSE(ZuIsMissingArg(ScriptVariant::Error(E_FAIL)));
    EXPECT_FALSE(ZuIsMissingArg(ScriptVariant()));

    ScriptVariant v("17");
    EXPECT_TRUE(ZuCoerceVariant(v, VT_I4));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 17);
    ScriptVariant bad("x");
    EXPECT_FALSE(ZuCoerceVariant(bad, VT_I4));
    EXPECT_EQ(bad.vt, VT_BSTR);

    EXPECT_EQ(ZuVariantToDispatch(ScriptVariant()), nullptr); // empty is the null object
    EXPECT_THROW(ZuVariantToDispatch(ScriptVariant("x")), COleException);
}
} // namespace
