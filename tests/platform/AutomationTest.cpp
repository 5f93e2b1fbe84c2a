// BSTR, VARIANT copies and SAFEARRAY element handling.
#include "platform/Automation.h"

#include <gtest/gtest.h>

namespace {
TEST(Bstr, LengthPrefixedNullReadsEmpty)
{
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(ZuBstrView(nullptr).empty());
    EXPECT_EQ(ZuBstrToNarrow(nullptr), "");
    const char16_t withNul[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(b[3], 0);
    SysFreeString(b);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, NarrowAndWideAreLatin1)
{
    const std::string bytes = "A\xE9\xFF\x01";
    BSTR b = ZuSysAllocString(bytes);
    ASSERT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(b[1], 0xE9);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(ZuBstrToNarrow(b).str(), bytes);
    SysFreeString(b);
    EXPECT_EQ(ZuWideToNarrow(u"a\u263Ab\u0100").str(), "a?b?");
}

TEST(Variant, CopyIsDeepAndClearReleases)
{
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = ZuSysAllocString("text");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(ZuBstrToNarrow(b.bstrVal), "text");
    ASSERT_EQ(VariantCopy(&a, &a), S_OK); // self copy keeps the value
    EXPECT_EQ(ZuBstrToNarrow(a.bstrVal), "text");
    VariantClear(&a);
    EXPECT_EQ(a.vt, VT_EMPTY);
    VariantClear(&b);
}

TEST(Variant, CopyIndReadsThroughReference)
{
    BSTR text = ZuSysAllocString("ref");
    VARIANT ref, out;
    VariantInit(&ref);
    VariantInit(&out);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;
    ASSERT_EQ(VariantCopy(&out, &ref), S_OK);
    EXPECT_EQ(out.vt, VT_BYREF | VT_BSTR); // a plain copy keeps the reference
    ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_NE(out.bstrVal, text);
    VariantClear(&out);
    VariantClear(&ref); // owns nothing
    SysFreeString(text);
}

TEST(SafeArray, VectorOfVariants)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    LONG lb = -1, ub = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lb), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
    EXPECT_EQ(lb, 0);
    EXPECT_EQ(ub, 2);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &ub), DISP_E_BADINDEX);

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = ZuSysAllocString("one");
    LONG i = 1;
    ASSERT_EQ(SafeArrayPutElement(psa, &i, &v), S_OK);
    VariantClear(&v);
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &v), S_OK);
    EXPECT_EQ(ZuBstrToNarrow(v.bstrVal), "one");
    VariantClear(&v);
    i = 0;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    i = 3;
    EXPECT_EQ(SafeArrayGetElement(psa, &i, &v), DISP_E_BADINDEX);

    // A VARIANT holding the array copies it deeply.
    VARIANT holder, copy;
    VariantInit(&holder);
    VariantInit(&copy);
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = psa;
    ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
    EXPECT_NE(copy.parray, psa);
    i = 1;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &i, &v), S_OK);
    EXPECT_EQ(ZuBstrToNarrow(v.bstrVal), "one");
    VariantClear(&v);
    VariantClear(&copy);
    SafeArrayLock(psa);
    EXPECT_EQ(VariantClear(&holder), DISP_E_ARRAYISLOCKED);
    SafeArrayUnlock(psa);
    EXPECT_EQ(VariantClear(&holder), S_OK);
}

TEST(SafeArray, TwoDimensionsAndLowerBounds)
{
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    LONG lb = 0;
    SafeArrayGetLBound(psa, 1, &lb);
    EXPECT_EQ(lb, 1);
    LONG idx[2] = {2, 2};
    LONG value = 7;
    EXPECT_EQ(SafeArrayPutElement(psa, idx, &value), S_OK);
    value = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, idx, &value), S_OK);
    EXPECT_EQ(value, 7);
    idx[0] = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, idx, &value), DISP_E_BADINDEX);
    SafeArrayDestroy(psa);
}

TEST(Guid, RandomIdentifiersDiffer)
{
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_TRUE(IsEqualIID(IID_IDispatch, IID{0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}));
}
} // namespace
