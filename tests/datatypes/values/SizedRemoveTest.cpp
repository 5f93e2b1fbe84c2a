// Removing items from character strings, object identifiers and octet strings through the
// sized-collection interface of values.
#include "datatypes/datatypes.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/values/SizedItems.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

template <class T> std::unique_ptr<T> Make(CZuDTD* dtd)
{
    return std::unique_ptr<T>(dynamic_cast<T*>(dtd->CreateDV(0, nullptr, -1).release()));
}

HRESULT ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const COleException& e) {
        return e.m_sc;
    }
    return S_OK;
}

CString Chars(const CZuDVCharStr& v)
{
    CString s;
    for (int32_t i = 0; i < v.GetChars().GetLength(); ++i)
        s += static_cast<char>(v.GetChars().GetAt(i));
    return s;
}

TEST(SizedRemove, CharactersArcsAndOctets)
{
    auto chars = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    chars->SetChars(CZuCharString("abcdef"));
    CZuDVSized* sized = chars.get();
    sized->RemoveAt(1, 3);
    EXPECT_EQ(Chars(*chars), CString("aef"));

    auto oid = Make<CZuDVObjId>(CZuDTDObjId::Default());
    for (uint64_t arc : {1u, 2u, 840u, 113549u}) {
        CZuDVObjId::CComponent c;
        c.nArc = arc;
        oid->Components().push_back(c);
    }
    static_cast<CZuDVSized*>(oid.get())->RemoveAt(1, 2);
    ASSERT_EQ(oid->Components().size(), 2u);
    EXPECT_EQ(oid->Components()[1].nArc, 113549u);

    auto octets = Make<CZuDVOctetStr>(CZuDTDOctetStr::Default());
    for (int o : {1, 2, 3, 4})
        octets->AppendBits(static_cast<ULONGLONG>(o), 8, 0);
    static_cast<CZuDVSized*>(octets.get())->RemoveAt(0, 2);
    ASSERT_EQ(octets->GetLengthInBytes(), 2u);
    EXPECT_EQ(octets->GetOctetAt(0), 3);
    EXPECT_EQ(octets->GetOctetAt(1), 4);

    // Ranges past the end and negative counts are refused and change nothing.
    EXPECT_EQ(ErrorOf([&] { static_cast<CZuDVSized*>(octets.get())->RemoveAt(1, 2); }), DISP_E_BADINDEX);
    EXPECT_EQ(ErrorOf([&] { sized->RemoveAt(-1, 1); }), DISP_E_BADINDEX);
    EXPECT_EQ(ErrorOf([&] { sized->RemoveAt(0, -1); }), DISP_E_OVERFLOW);
    EXPECT_EQ(Chars(*chars), CString("aef"));
    EXPECT_EQ(octets->GetLengthInBytes(), 2u);
    // A kind without items refuses.
    auto number = Make<CZuDVInteger>(CZuDTDInteger::Default());
    EXPECT_EQ(ErrorOf([&] { ZuSizedRemoveAt(number.get(), 0, 0); }), DISP_E_MEMBERNOTFOUND);
}

TEST(SizedRemove, ScriptRemoveReachesCharacterStrings)
{
    auto chars = Make<CZuDVCharStr>(CZuDTDCharStr::Default());
    chars->SetChars(CZuCharString("hello"));
    ScriptHost host(chars->GetIDispatch(false));
    ASSERT_TRUE(host.CallVoid("remove", {0, 4}).Ok());
    EXPECT_EQ(Chars(*chars), CString("o"));
    EXPECT_EQ(host.CallVoid("remove", {1, 1}).hr, DISP_E_BADINDEX);
}

TEST(SizedRemove, ArrayElementsThroughTheSizedInterface)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    auto arr = Make<CZuDVArray>(&list);
    arr->SetSize(5);
    for (int32_t i = 0; i < 5; ++i)
        static_cast<CZuDVInteger*>(arr->GetElement(i))->SetVal(i);
    static_cast<CZuDVSized*>(arr.get())->RemoveAt(0, 2);
    ASSERT_EQ(arr->GetSize(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<CZuDVInteger*>(arr->GetElement(i))->GetVal(), i + 2);
        EXPECT_EQ(arr->GetElement(i)->GetIdxInParent(), i);
    }
}

} // namespace
