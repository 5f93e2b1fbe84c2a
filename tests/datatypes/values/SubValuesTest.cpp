#include "datatypes/values/SubValues.h"
#include "datatypes/checking/AnyTypes.h"
#include "datatypes/datatypes.h"
#include "datatypes/records/IORecords.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

HRESULT DispErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const COleException& e) {
        return e.m_sc;
    }
    return S_OK;
}

int32_t ValueErrorOf(const std::function<void()>& f, CString* text = nullptr)
{
    try {
        f();
    } catch (const CZuExceptionDV& e) {
        if (text) *text = e.GetPlainMessage();
        return e.GetCode();
    }
    return 0;
}

struct Types
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct plain;
    CZuDTDStruct ext;
    CZuDTDUnion choice;
    Types()
    {
        for (CZuDTDStruct* s : {&plain, &ext}) {
            s->AddMbr(CZuIdentified("must"), &u8, FALSE, nullptr);
            s->AddMbr(CZuIdentified("may"), &u8, TRUE, nullptr);
        }
        ext.AddExtMarker(nullptr, CZuIdentified());
        choice.AddAlt(CZuIdentified("x"), &u8);
        choice.AddAlt(CZuIdentified("y"), &u8);
    }
};

TEST(SubValues, RemovingMembers)
{
    Types t;
    std::unique_ptr<CZuDV> v(t.plain.CreateDV(0, nullptr, -1));
    CString text;
    EXPECT_EQ(61249, ValueErrorOf([&] { ZuSetSubVal(v.get(), 0, nullptr); }, &text));
    EXPECT_NE(-1, text.Find("\"must\""));
    EXPECT_EQ(0, ValueErrorOf([&] { ZuSetSubVal(v.get(), 1, nullptr); })); // absent optional: nothing
    CZuDVInteger seven(int64_t{7}, &t.u8);
    ZuSetSubVal(v.get(), 1, &seven);
    ASSERT_NE(nullptr, ZuGetSubVal(v.get(), 1));
    EXPECT_EQ(7, static_cast<CZuDVInteger*>(ZuGetSubVal(v.get(), 1))->GetVal());
    ZuSetSubVal(v.get(), 1, nullptr);
    EXPECT_EQ(nullptr, ZuGetSubVal(v.get(), 1));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, DispErrorOf([&] { ZuSetSubVal(v.get(), 2, &seven); }));

    std::unique_ptr<CZuDV> u(t.choice.CreateDV(0, nullptr, -1));
    EXPECT_EQ(61303, ValueErrorOf([&] { ZuSetSubVal(u.get(), 0, nullptr); }));
    ZuSetSubVal(u.get(), 1, &seven);
    EXPECT_EQ(nullptr, ZuGetSubVal(u.get(), 0));
    EXPECT_EQ(7, static_cast<CZuDVInteger*>(ZuGetSubVal(u.get(), 1))->GetVal());
}

TEST(SubValues, ExtensionPlaceByItsNames)
{
    Types t;
    std::unique_ptr<CZuDV> e(t.ext.CreateDV(0, nullptr, -1));
    for (const char* name : {"...extensions", "extensions_", "EXTENSIONS_", "...Extensions"})
        EXPECT_EQ(2, ZuFindMbrIdx(e.get(), name)) << name;
    EXPECT_EQ(-1, ZuFindMbrIdx(e.get(), "extension_"));
    EXPECT_EQ(1, ZuFindMbrIdx(e.get(), "may"));
    EXPECT_EQ(nullptr, ZuGetSubValByName(e.get(), "extensions_"));
    std::unique_ptr<CZuDV> p(t.plain.CreateDV(0, nullptr, -1));
    EXPECT_EQ(-1, ZuFindMbrIdx(p.get(), "extensions_"));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, DispErrorOf([&] { ZuGetSubValByName(p.get(), "...extensions"); }));

    CZuDVInteger nine(int64_t{9}, &t.u8);
    ZuSetSubValByName(e.get(), "extensions_", &nine);
    ASSERT_NE(nullptr, ZuGetSubVal(e.get(), 2));
    int32_t idx = -1;
    EXPECT_EQ(e.get(), ZuGetSubVal(e.get(), 2)->GetParent(&idx));
    EXPECT_EQ(2, idx);
    ZuSetSubValByName(e.get(), "...extensions", nullptr);
    EXPECT_EQ(nullptr, ZuGetSubVal(e.get(), 2));
}

struct KindNameCase
{
    CZuDTD* dtd;
    const char* name;
};

TEST(DescriptorKinds, KindNames)
{
    CZuDTDArray arr(CZuDTDInteger::Default());
    CZuDTDStruct st;
    CZuDTDUnion un;
    const KindNameCase cases[] = {
        {CZuDTDInteger::Default(), "integer"},
        {CZuDTDReal::Default(), "real"},
        {CZuDTDBoolean::Default(), "boolean"},
        {CZuDTDBitStr::Default(), "bitStr"},
        {CZuDTDOctetStr::Default(), "octetStr"},
        {CZuDTDCharStr::Default(), "charStr"},
        {CZuDTDObjId::Default(), "objId"},
        {CZuDTDEmpty::Default(), "empty"},
        {CZuDTDFreeVariant::Default(), "generic VARIANT"},
        {CZuDTDAny::Default(), "any"},
        {&arr, "array"},
        {&st, "struct"},
        {&un, "union"},
        {CZuIOCFTFixedTypeValue::Default(), ""},
    };
    for (const KindNameCase& c : cases)
        EXPECT_STREQ(c.name, c.dtd->GetKindName());
}

TEST(DescriptorKinds, Compatibility)
{
    EXPECT_TRUE(CZuDTDReal::Default()->IsCompatibleWith(CZuDTDInteger::Default()));
    EXPECT_FALSE(CZuDTDInteger::Default()->IsCompatibleWith(CZuDTDReal::Default()));
    EXPECT_TRUE(CZuDTDBitStr::Default()->IsCompatibleWith(CZuDTDOctetStr::Default()));
    EXPECT_TRUE(CZuDTDOctetStr::Default()->IsCompatibleWith(CZuDTDBitStr::Default()));
    EXPECT_TRUE(CZuDTDAny::Default()->IsCompatibleWith(nullptr));
    EXPECT_FALSE(CZuDTDInteger::Default()->IsCompatibleWith(nullptr));

    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct a;
    CZuDTDStruct b;
    a.AddMbr(CZuIdentified("Len"), &u8, FALSE, nullptr);
    b.AddMbr(CZuIdentified("len"), CZuDTDInteger::Default(), FALSE, nullptr);
    EXPECT_TRUE(a.IsCompatibleWith(&b));
    b.AddMbr(CZuIdentified("more"), &u8, TRUE, nullptr);
    EXPECT_FALSE(a.IsCompatibleWith(&b));
}

TEST(DescriptorKinds, AnyCandidates)
{
    const std::vector<CZuDTD*>& all = CZuDTDAny::Default()->GetRegisteredDTDs();
    EXPECT_EQ(9u, all.size());
    for (CZuDTD* d : all)
        EXPECT_EQ(nullptr, d->AsAny());
    EXPECT_EQ(3u, CZuDTDDefaultPlaceHolder::Instance()->GetRegisteredDTDs().size());
}

TEST(SubValues, StructuredMembers)
{
    Types t;
    std::unique_ptr<CZuDVStruct> e = ZuDowncast<CZuDVStruct>(t.ext.CreateDV(0, nullptr, -1));
    CZuDVInteger four(int64_t{4}, &t.u8);
    e->SetSubValByName("may", &four);
    EXPECT_EQ(4, static_cast<CZuDVInteger*>(e->GetSubValByName("may"))->GetVal());
    EXPECT_EQ(2, e->FindMbrIdx("...extensions"));
    e->SetSubVal(2, &four);
    EXPECT_NE(nullptr, e->GetSubValByName("extensions_"));
    EXPECT_EQ(61249, ValueErrorOf([&] { e->SetSubValByName("must", nullptr); }));
}

// A member place is filled once and then answers the same value; places outside the members
// are refused; a member made with sample flags holds a sample unless told not to.
TEST(SubValues, MemberPlacesAreMadeOnce)
{
    Types t;
    std::unique_ptr<CZuDV> v(t.plain.CreateDV(0, nullptr, -1));
    auto* st = static_cast<CZuDVStructured*>(v.get());
    for (int32_t idx : {-1, 2, 3, 1000})
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, DispErrorOf([&] { st->GetOrCreateSubVal(idx, 0); })) << idx;
    struct CCase
    {
        DWORD flags;
        bool defined;
    };
    for (const CCase& c : {CCase{0, false}, CCase{ZU_DV_SAMPLE, true}, CCase{ZU_DV_SAMPLE | ZU_DV_NOSAMPLE, false}}) {
        SCOPED_TRACE(c.flags);
        st->DeleteSubVal(1);
        CZuDV* made = st->GetOrCreateSubVal(1, c.flags);
        ASSERT_NE(made, nullptr);
        int32_t idx = -1;
        EXPECT_EQ(made->GetParent(&idx), st);
        EXPECT_EQ(idx, 1);
        EXPECT_EQ(!static_cast<CZuDVInteger*>(made)->IsUndefined(), c.defined);
        EXPECT_EQ(st->GetOrCreateSubVal(1, ZU_DV_SAMPLE), made);
        EXPECT_EQ(st->GetSubValAt(1), made);
    }
}

// An integer made from a number holds it, is defined and marked changed, of the default or the
// given type, exactly as one made empty and then set.
TEST(SubValues, IntegersMadeFromNumbersEqualIntegersSetAfterwards)
{
    Types t;
    for (int64_t n : {int64_t{0}, int64_t{-5}, int64_t{200}, INT64_MIN, INT64_MAX}) {
        SCOPED_TRACE(n);
        for (CZuDTDInteger* dtd : {static_cast<CZuDTDInteger*>(nullptr), &t.u8}) {
            const CZuDVInteger made(n, dtd);
            CZuDVInteger set(dtd ? dtd : CZuDTDInteger::Default(), 0, nullptr, -1);
            set.SetVal(n);
            EXPECT_EQ(made.GetDTD(), set.GetDTD());
            EXPECT_EQ(made.GetVal(), n);
            EXPECT_EQ(made.GetFlags(), set.GetFlags());
            EXPECT_TRUE(made.IsChanged());
            EXPECT_FALSE(made.IsUndefined());
        }
    }
    const CZuDVInteger small(int32_t{-7});
    EXPECT_EQ(small.GetVal(), -7);
    EXPECT_TRUE(small.IsChanged());
}

TEST(DescriptorKinds, VariantTypes)
{
    struct
    {
        VARTYPE vt;
        CZuDTD* expected;
    } cases[] = {{VT_I1, CZuDTDInteger::Default()},
                 {VT_UI4, CZuDTDInteger::Default()},
                 {VT_BOOL, CZuDTDBoolean::Default()},
                 {VT_I8, CZuDTDFreeVariant::Default()},
                 {VT_R8, CZuDTDFreeVariant::Default()}};
    for (const auto& c : cases) {
        VARIANT v{};
        v.vt = c.vt;
        EXPECT_EQ(c.expected, CZuDTDAny::Default()->DTDForVariant(v)) << c.vt;
    }
    VARIANT text{};
    text.vt = VT_BSTR;
    text.bstrVal = ZuSysAllocString("abc");
    VARIANT ref{};
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &text;
    EXPECT_EQ(CZuDTDCharStr::Default(), CZuDTDAny::Default()->DTDForVariant(ref));
    SysFreeString(text.bstrVal);
}

} // namespace
