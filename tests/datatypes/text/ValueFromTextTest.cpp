#include "datatypes/text/ValueFromText.h"
#include "../paths/PathTestTypes.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/Equality.h"
#include "platform/SafeArray.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CZuDV> New(const CZuDTD* dtd)
{
    return std::unique_ptr<CZuDV>(dtd->CreateDV(0, nullptr, -1));
}

TEST(ValueFromText, ScalarTexts)
{
    struct Case
    {
        const CZuDTD* dtd;
        const char* text;
        bool ok;
        const char* shown; // display text (flags 0x80) after a successful read
    };
    const Case cases[] = {
        {CZuDTDInteger::Default(), "0x1F", true, "31"},      {CZuDTDInteger::Default(), "0X1F", false, nullptr},
        {CZuDTDInteger::Default(), " 0x1F", false, nullptr}, {CZuDTDInteger::Default(), " 12 ", true, "12"},
        {CZuDTDInteger::Default(), "-7", true, "-7"},        {CZuDTDInteger::Default(), "1e3", false, nullptr},
        {CZuDTDInteger::Default(), "", false, nullptr},      {CZuDTDInteger::Default(), "abc", false, nullptr},
        {CZuDTDBoolean::Default(), "TRUE", true, "true"},    {CZuDTDBoolean::Default(), "False", true, "false"},
        {CZuDTDBoolean::Default(), "1", false, nullptr},     {CZuDTDBoolean::Default(), " true", false, nullptr},
        {CZuDTDReal::Default(), "1.50", true, "1.50"},       {CZuDTDReal::Default(), "-2e-3", true, "-2e-3"},
        {CZuDTDReal::Default(), "1.5x", false, nullptr},     {CZuDTDReal::Default(), "", false, nullptr},
        {CZuDTDReal::Default(), "1e999", false, nullptr},
    };
    for (const Case& c : cases) {
        auto v = New(c.dtd);
        EXPECT_EQ(ZuValFromStr(v.get(), c.text) != FALSE, c.ok) << c.text;
        if (c.ok)
            EXPECT_STREQ(ZuValToStr(v.get(), 0x80), c.shown);
        else
            EXPECT_STREQ(ZuValToStr(v.get(), 0x80), "[undefined]") << c.text; // unchanged
    }
}

TEST(ValueFromText, EditableTextRoundTrips)
{
    CZuDTDInteger named(TRUE);
    named.AddNamedVal(3, CZuIdentified("three"));
    const std::pair<const CZuDTD*, const char*> cases[] = {
        {CZuDTDInteger::Default(), "-12345678901"},
        {CZuDTDBoolean::Default(), "false"},
        {CZuDTDReal::Default(), "0.1"},
        {CZuDTDObjId::Default(), "1 2 840 113549"},
        {&named, "3"},
    };
    for (const auto& c : cases) {
        auto v = New(c.first);
        ASSERT_TRUE(ZuValFromStr(v.get(), c.second)) << c.second;
        const CString text = ZuValToStr(v.get(), 0x50080);
        auto back = New(c.first);
        ASSERT_TRUE(ZuValFromStr(back.get(), text)) << static_cast<const char*>(text);
        EXPECT_TRUE(ZuIsEqual(v.get(), back.get(), 0)) << static_cast<const char*>(text);
    }
}

VARIANT Bstr(const char* s)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = ZuSysAllocString(s);
    return v;
}

VARIANT Dbl(double d)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

HRESULT FromVariantStatus(CZuDV* v, VARIANT var)
{
    HRESULT hr = S_OK;
    try {
        ZuValFromVariant(v, var);
    } catch (const COleException& e) {
        hr = e.m_sc;
    }
    VariantClear(&var);
    return hr;
}

TEST(ValueFromText, IntegerVariants)
{
    auto v = New(CZuDTDInteger::Default());
    auto* i = static_cast<CZuDVInteger*>(v.get());
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("1e3")), S_OK);
    EXPECT_EQ(i->GetVal(), 1000);
    EXPECT_EQ(FromVariantStatus(v.get(), Dbl(2.0000000001)), S_OK);
    EXPECT_EQ(i->GetVal(), 2);
    EXPECT_EQ(FromVariantStatus(v.get(), Dbl(1.9999999999)), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(i->GetVal(), 2);
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("0x10")), S_OK);
    EXPECT_EQ(i->GetVal(), 16);
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("4294967295")), S_OK);
    EXPECT_EQ(i->GetVal(), 4294967295LL);
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("-9000000000")), S_OK);
    EXPECT_EQ(i->GetVal(), -9000000000LL);
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("x")), DISP_E_TYPEMISMATCH);
}

TEST(ValueFromText, RealAndBooleanVariants)
{
    auto r = New(CZuDTDReal::Default());
    EXPECT_EQ(FromVariantStatus(r.get(), Dbl(0.25)), S_OK);
    EXPECT_STREQ(ZuValToStr(r.get(), 0), "0.25");
    EXPECT_EQ(FromVariantStatus(r.get(), Bstr("1,5")), DISP_E_TYPEMISMATCH);
    auto b = New(CZuDTDBoolean::Default());
    EXPECT_EQ(FromVariantStatus(b.get(), Bstr("True")), S_OK);
    EXPECT_STREQ(ZuValToStr(b.get(), 0), "true");
}

TEST(ValueFromText, SafeArraySetsArraySize)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> v(t.ints.CreateDV(0, nullptr, -1));
    auto* arr = static_cast<CZuDVArray*>(v.get());
    arr->SetSize(5);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        VARIANT e;
        VariantInit(&e);
        e.vt = VT_I4;
        e.lVal = 10 + i;
        SafeArrayPutElement(sa, &i, &e);
    }
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_ARRAY | VT_VARIANT;
    var.parray = sa;
    EXPECT_EQ(FromVariantStatus(v.get(), var), S_OK);
    ASSERT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(static_cast<CZuDVInteger*>(arr->GetElement(2))->GetVal(), 12);
    EXPECT_EQ(FromVariantStatus(v.get(), Bstr("1 2")), DISP_E_TYPEMISMATCH);
}

TEST(ValueFromText, ComposedKindsHaveNoTextForm)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    EXPECT_FALSE(ZuValFromStr(root.get(), "{...}"));
    EXPECT_EQ(FromVariantStatus(root.get(), Bstr("1")), DISP_E_TYPEMISMATCH);
}

TEST(ValueFromText, TryFromStrReportsSyntaxAndKeepsTheValue)
{
    auto v = New(CZuDTDInteger::Default());
    static_cast<CZuDVInteger*>(v.get())->SetVal(5);
    CString error;
    EXPECT_FALSE(ZuTryFromStr(v.get(), "abc", &error, FALSE));
    EXPECT_STREQ(error, "invalid syntax.\nValid syntax is: integer number in decimal (e.g., '584') or hexadecimal "
                        "(e.g., '0x1F793') form");
    EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), 5);
    EXPECT_TRUE(ZuTryFromStr(v.get(), "0x20", &error, TRUE));
    EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), 32);
}

} // namespace

namespace {

TEST(ValueFromText, RealTextDropsCachedEncodingsUpToTheRoot)
{
    CZuDTDReal real;
    CZuDTDStruct holder;
    holder.AddMbr(CZuIdentified("r"), &real, FALSE, nullptr);
    std::unique_ptr<CZuDV> root(holder.CreateDV(0, nullptr, -1));
    CZuDV* r = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("r"));
    for (const char* text : {"2.5", "1e3"}) {
        root->SetEncCount(100);
        r->SetEncCount(100);
        ASSERT_TRUE(ZuValFromStr(r, text));
        EXPECT_EQ(root->GetEncCount(), 0u) << text;
        EXPECT_EQ(r->GetEncCount(), 0u) << text;
    }
    EXPECT_STREQ(ZuValToStr(r, 0), "1e3");
}

} // namespace
