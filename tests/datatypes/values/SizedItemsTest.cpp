#include "datatypes/values/SizedItems.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/text/ValueText.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

namespace {

template <class T> std::unique_ptr<T> Make(CZuDTD* dtd)
{
    return std::unique_ptr<T>(dynamic_cast<T*>(dtd->CreateDV(0, nullptr, -1).release()));
}

CString BitsText(const CZuBitString& bits)
{
    CString s;
    for (UINT i = 0; i < bits.GetLengthInBits(); ++i)
        s += bits.GetBits(i, 1, 0) ? '1' : '0';
    return s;
}

TEST(SizedItems, OctetItemPastTheEndGrowsTheString)
{
    auto octets = Make<CZuDVOctetStr>(CZuDTDOctetStr::Default());
    ScriptHost host(octets->GetIDispatch(false));
    ASSERT_TRUE(host.Put("", ScriptVariant(7), {5}).Ok());
    ASSERT_EQ(octets->GetLengthInBytes(), 6u);
    for (UINT i = 0; i < 5; ++i)
        EXPECT_EQ(octets->GetOctetAt(i), 0) << i;
    EXPECT_EQ(octets->GetOctetAt(5), 7);
    ScriptCall item = host.Get("", {5});
    ASSERT_TRUE(item.Ok());
    EXPECT_EQ(item.result.Type(), VT_UI1);
    EXPECT_EQ(item.result.Int(), 7);
    EXPECT_EQ(host.Get("", {6}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(host.Put("", ScriptVariant(1), {-1}).hr, DISP_E_BADINDEX);
}

TEST(SizedItems, BitItemsAreZeroOrOne)
{
    auto bits = Make<CZuDVBitStr>(CZuDTDBitStr::Default());
    ScriptHost host(bits->GetIDispatch(false));
    ASSERT_TRUE(host.Put("", ScriptVariant(1), {2}).Ok());
    EXPECT_EQ(BitsText(*bits), CString("001"));
    EXPECT_EQ(host.Put("", ScriptVariant(2), {0}).hr, DISP_E_OVERFLOW);
    EXPECT_TRUE(host.Put("", ScriptVariant(1), {7}).Ok());
    EXPECT_EQ(BitsText(*bits), CString("00100001"));
    ScriptCall bit = host.Get("", {2});
    EXPECT_EQ(bit.result.Type(), VT_UI1);
    EXPECT_EQ(bit.result.Int(), 1);
}

TEST(SizedItems, RemovingBitsClosesTheGap)
{
    auto bits = Make<CZuDVBitStr>(CZuDTDBitStr::Default());
    ASSERT_TRUE(bits->FromBinaryText("1101011"));
    ZuSizedRemoveAt(bits.get(), 2, 3);
    EXPECT_EQ(BitsText(*bits), CString("1111"));
    ZuSizedRemoveAt(bits.get(), 4, 0);
    EXPECT_EQ(BitsText(*bits), CString("1111"));
    try {
        ZuSizedRemoveAt(bits.get(), 3, 2);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_BADINDEX);
    }
    EXPECT_EQ(BitsText(*bits), CString("1111"));
}

TEST(SizedItems, RemovingArrayElementsRenumbersTheRest)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    auto arr = Make<CZuDVArray>(&list);
    arr->SetSize(4);
    for (int32_t i = 0; i < 4; ++i)
        static_cast<CZuDVInteger*>(arr->GetElement(i))->SetVal(i * 10);
    ScriptHost host(arr->GetIDispatch(false));
    ASSERT_TRUE(host.CallVoid("remove", {1, 2}).Ok());
    ASSERT_EQ(arr->GetSize(), 2);
    EXPECT_EQ(static_cast<CZuDVInteger*>(arr->GetElement(0))->GetVal(), 0);
    EXPECT_EQ(static_cast<CZuDVInteger*>(arr->GetElement(1))->GetVal(), 30);
    EXPECT_EQ(arr->GetElement(1)->GetIdxInParent(), 1);
    EXPECT_EQ(arr->GetElement(1)->GetParent(), arr.get());
    EXPECT_EQ(host.CallVoid("remove", {1, -1}).hr, DISP_E_OVERFLOW);
    EXPECT_EQ(host.CallVoid("remove", {1, 2}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(arr->GetSize(), 2);
}

TEST(SizedItems, ArrayItemsAreElementObjectsAndPutsGrow)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    auto arr = Make<CZuDVArray>(&list);
    auto other = Make<CZuDVInteger>(&u8);
    other->SetVal(5);
    ScriptHost host(arr->GetIDispatch(false));
    ASSERT_TRUE(host.Put("", ScriptVariant(other->GetIDispatch(false)), {2}).Ok());
    ASSERT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(static_cast<CZuDVInteger*>(arr->GetElement(2))->GetVal(), 5);
    ScriptCall e2 = host.Get("2");
    ASSERT_TRUE(e2.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(e2.result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(arr->GetElement(2)));
}

TEST(SizedItems, ObjectIdentifierArcs)
{
    auto oid = Make<CZuDVObjId>(CZuDTDObjId::Default());
    ScriptHost host(oid->GetIDispatch(false));
    ASSERT_TRUE(host.Put("", ScriptVariant(uint32_t{0xFFFFFFFF}), {1}).Ok());
    ASSERT_EQ(oid->Components().size(), 2u);
    EXPECT_EQ(oid->Components()[1].nArc, 0xFFFFFFFFu);
    ScriptCall arc = host.Get("", {1});
    EXPECT_EQ(arc.result.Type(), VT_UI4);
    EXPECT_EQ(arc.result.ulVal, 0xFFFFFFFFu);
}

TEST(SizedItems, CharacterItems)
{
    auto chars = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    chars->SetChars(CZuCharString("\tb"));
    ScriptHost host(chars->GetIDispatch(false));
    ScriptCall tab = host.Get("", {0});
    ASSERT_TRUE(tab.Ok());
    EXPECT_NE(tab.result.Text(), CString("\t"));
    EXPECT_EQ(tab.result.Text().Left(1), CString("\\"));
    ASSERT_TRUE(host.Put("", ScriptVariant("z"), {3}).Ok());
    EXPECT_EQ(chars->GetChars().GetLength(), 4);
    EXPECT_EQ(chars->GetChars().GetAt(2), 0);
    EXPECT_EQ(chars->GetChars().GetAt(3), 'z');
    EXPECT_EQ(host.Put("", ScriptVariant("zz"), {0}).hr, DISP_E_TYPEMISMATCH);
}

TEST(SizedItems, SetMidTakesAPieceOfTheSource)
{
    auto src = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    auto dst = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    src->SetChars(CZuCharString("GET /index HTTP/1.1"));
    ZuCharStrSetMid(dst.get(), src.get(), 4, 6);
    EXPECT_EQ(dst->GetChars().GetStr(), CString("/index"));
    ZuCharStrSetMid(dst.get(), src.get(), 11, -1);
    EXPECT_EQ(dst->GetChars().GetStr(), CString("HTTP/1.1"));
}

} // namespace

namespace {

TEST(SizedItems, CollectionInterfaceOfTheValueKinds)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    auto arr = Make<CZuDVArray>(&list);
    CZuSized& sized = *arr;
    sized.SetItem(ScriptVariant(1), 2);
    EXPECT_EQ(arr->GetSize(), 3);
    sized.RemoveAt(0, 2);
    EXPECT_EQ(arr->GetSize(), 1);
    // A script array fills the collection item by item.
    auto octets = Make<CZuDVOctetStr>(CZuDTDOctetStr::Default());
    ASSERT_TRUE(
        static_cast<CZuSized&>(*octets).FromSafeArray(ScriptVariant::Array({ScriptVariant(1), ScriptVariant(255)})));
    ASSERT_EQ(octets->GetLengthInBytes(), 2u);
    EXPECT_EQ(octets->GetOctetAt(1), 255);
    // Array methods called the way expressions call them (method and property get together).
    ScriptHost host(arr->GetIDispatch(false));
    ScriptCall insert =
        host.Invoke(host.Id("remove"), DISPATCH_METHOD | DISPATCH_PROPERTYGET, {ScriptVariant(0)}, true);
    EXPECT_TRUE(insert.Ok());
    EXPECT_EQ(arr->GetSize(), 0);

    auto src = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    auto dst = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    src->SetChars(CZuCharString("abcdef"));
    dst->SetMid(src.get(), 2, 3);
    EXPECT_EQ(dst->GetChars().GetStr(), CString("cde"));
}

} // namespace
