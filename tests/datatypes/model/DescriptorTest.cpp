#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(DescriptorFlags, ConstructorsSetFormatBits)
{
    EXPECT_EQ(CZuDTDInteger().GetFlags(), 0x3F00u);
    EXPECT_EQ(CZuDTDInteger(FALSE, 8, TRUE, 0).GetFlags(), 0x720u);
    EXPECT_EQ(CZuDTDInteger(TRUE, 16, FALSE, 1).GetFlags(), 0x0F00u | 0x40u | 0x10u);
    EXPECT_EQ(CZuDTDInteger(TRUE).GetFlags(), 0x3F10u);
    EXPECT_EQ(CZuDTDInteger(FALSE, 8, TRUE, 0).GetBitWidth(), 8);
    EXPECT_EQ(CZuDTDInteger().GetBitWidth(), 64);

    CZuDTDCharStr wide(16, TRUE, 2, TRUE);
    EXPECT_EQ((wide.GetFlags() >> 8) & 0x1F, 15u);
    EXPECT_EQ(wide.GetBitsPerChar(), 16);
    EXPECT_EQ(((wide.GetFlags() >> 11) & 3) * 8 + 8, 16u); // unit size of the generic encoding
    EXPECT_TRUE(wide.IsCaseInsensitive());
    EXPECT_TRUE(wide.HasFmtFlag20());
    EXPECT_EQ(wide.GetOrderCode(), 2u);
    EXPECT_EQ(CZuDTDCharStr::Default()->GetFlags(), 0x700u);
    EXPECT_EQ(CZuDTDStruct(TRUE).GetFlags(), 0x10u);
    EXPECT_EQ(CZuDTDObjId(TRUE).GetFlags(), 0x10u);
}

TEST(DescriptorSerial, EveryConstructionAndCopyTakesTheNextNumber)
{
    CZuDTDInteger a;
    CZuDTDStruct b;
    EXPECT_EQ(b.GetSerialNo(), a.GetSerialNo() + 1);
    a.FinishDef(0);
    std::unique_ptr<CZuDTD> copy(a.Clone(FALSE));
    EXPECT_GT(copy->GetSerialNo(), b.GetSerialNo());
    // The copy of a finished descriptor is open again; everything else of the flags word stays.
    EXPECT_TRUE(a.IsDefFinished());
    EXPECT_FALSE(copy->IsDefFinished());
    EXPECT_EQ(copy->GetFlags(), a.GetFlags() & ~0x8000u);
}

// One object per kind, however many kind classes it combines.
TEST(DescriptorParts, SharedBasesExistOnce)
{
    CZuDTDStruct s;
    CZuDTD* viaStructured = static_cast<CZuDTDStructured*>(&s);
    CZuDTD* viaComplex = static_cast<CZuDTDComplexField*>(&s);
    EXPECT_EQ(viaStructured, viaComplex);
    viaStructured->AddFlags(0x100000);
    EXPECT_TRUE(viaComplex->GetFlags() & 0x100000);
    EXPECT_EQ(static_cast<CZuDCMultiple*>(&s), static_cast<CZuDCMultiple*>(static_cast<CZuDTD*>(&s)));
}

struct CastRow
{
    const char* name;
    std::function<CZuDTD*()> make;
    std::vector<const char*> casts;
};

std::vector<const char*> CastsOf(CZuDTD* d)
{
    std::vector<const char*> r;
    auto add = [&](const char* n, const void* p) {
        if (p) r.push_back(n);
    };
    add("Membered", d->AsMembered());
    add("Structured", d->AsStructured());
    add("Sized", d->AsSized());
    add("Fielded", d->AsFielded());
    add("Field", d->AsField());
    add("ComplexField", d->AsComplexField());
    add("R1", d->AsReservedKind1());
    add("Struct", d->AsStruct());
    add("Union", d->AsUnion());
    add("Array", d->AsArray());
    add("Integer", d->AsInteger());
    add("Real", d->AsReal());
    add("Boolean", d->AsBoolean());
    add("BitStr", d->AsBitStr());
    add("OctetStr", d->AsOctetStr());
    add("CharStr", d->AsCharStr());
    add("Empty", d->AsEmpty());
    add("Any", d->AsAny());
    add("ObjId", d->AsObjId());
    add("Open", d->AsOpen());
    add("DefaultPlaceHolder", d->AsDefaultPlaceHolder());
    add("R2", d->AsReservedKind2());
    add("TextType", d->AsTextType());
    return r;
}

TEST(DescriptorCasts, EachKindAnswersItsOwnAndItsBasesCasts)
{
    const std::vector<CastRow> rows = {
        {"integer", [] { return new CZuDTDInteger; }, {"Field", "Integer"}},
        {"real", [] { return new CZuDTDReal; }, {"Real"}},
        {"boolean", [] { return new CZuDTDBoolean; }, {"Field", "Boolean"}},
        {"bitStr", [] { return new CZuDTDBitStr; }, {"Membered", "Structured", "Sized", "Fielded", "Field", "BitStr"}},
        {"octetStr",
         [] { return new CZuDTDOctetStr; },
         {"Membered", "Structured", "Sized", "Fielded", "Field", "OctetStr"}},
        {"charStr", [] { return new CZuDTDCharStr; }, {"Sized", "Field", "ComplexField", "CharStr"}},
        {"objId", [] { return new CZuDTDObjId; }, {"Sized", "ObjId"}},
        {"empty", [] { return new CZuDTDEmpty; }, {"Empty"}},
        {"variant", [] { return new CZuDTDFreeVariant; }, {}},
        {"any", [] { return new CZuDTDAny; }, {"Any"}},
        {"placeholder", [] { return new CZuDTDDefaultPlaceHolder; }, {"Any", "DefaultPlaceHolder"}},
        {"array",
         [] { return new CZuDTDArray(CZuDTDInteger::Default()); },
         {"Sized", "Field", "ComplexField", "Array"}},
        {"struct", [] { return new CZuDTDStruct; }, {"Membered", "Structured", "Field", "ComplexField", "Struct"}},
        {"union", [] { return new CZuDTDUnion; }, {"Membered", "Field", "ComplexField", "Union"}},
        {"open", [] { return new CZuDTDOpen; }, {"Membered", "Field", "ComplexField", "Union", "Open"}},
    };
    for (const auto& row : rows) {
        std::unique_ptr<CZuDTD> d(row.make());
        std::vector<std::string> got;
        for (const char* c : CastsOf(d.get()))
            got.push_back(c);
        std::vector<std::string> want(row.casts.begin(), row.casts.end());
        EXPECT_EQ(got, want) << row.name;
    }
}

TEST(DescriptorKinds, NamesDescriptionsAndCompatibility)
{
    EXPECT_EQ(CZuDTDInteger().GetKindName(), "integer");
    EXPECT_EQ(CZuDTDStruct().GetKindName(), "struct");
    EXPECT_EQ(CZuDTDFreeVariant().GetKindName(), "generic VARIANT");
    EXPECT_EQ(CZuDTDOpen().GetKindName(), "union");
    EXPECT_EQ(CZuDTDEmpty().GetKindDescr(),
              "a type without a value.\nNULL type, according to ITU-T's ASN.1 standard, X.680.");
    EXPECT_EQ(CZuDTDStruct().GetSyntaxDescr(), "");

    CZuDTDReal real;
    CZuDTDInteger i1;
    CZuDTDInteger i2;
    EXPECT_TRUE(real.IsCompatibleWith(&i1));
    EXPECT_FALSE(i1.IsCompatibleWith(&real));
    EXPECT_TRUE(i1.IsCompatibleWith(&i2));
    EXPECT_FALSE(i1.IsCompatibleWith(nullptr));
    CZuDTDBitStr bits;
    CZuDTDOctetStr octets;
    EXPECT_TRUE(bits.IsCompatibleWith(&octets));
    EXPECT_TRUE(octets.IsCompatibleWith(&bits));
    EXPECT_TRUE(CZuDTDAny().IsCompatibleWith(nullptr));

    // Structures: same member names (case aside), kinds and compatible member types.
    CZuDTDStruct a;
    CZuDTDStruct b;
    a.AddMbr(CZuIdentified("Type"), &i1, FALSE, nullptr);
    b.AddMbr(CZuIdentified("TYPE"), &i2, FALSE, nullptr);
    EXPECT_TRUE(a.IsCompatibleWith(&b));
    b.AddMbr(CZuIdentified("extra"), &i2, TRUE, nullptr);
    EXPECT_FALSE(a.IsCompatibleWith(&b));
}

TEST(DescriptorShared, DefaultsAreSingletons)
{
    EXPECT_EQ(CZuDCTrue::Default(), CZuDCTrue::Default());
    EXPECT_EQ(CZuDCTrue::Default()->Check(nullptr, 0), 1);
    EXPECT_EQ(CZuDCFalse::Default()->Check(nullptr, 0), 0);
    EXPECT_EQ(CZuDTDInteger::Default()->GetBitWidth(), 64);
    EXPECT_EQ(CZuDTD::GetDefaultPlaceHolderShared(), CZuDTDInteger().GetDefaultPlaceHolder());
    EXPECT_EQ(CZuDTDArray::Default()->GetElementDTD(), CZuDTDInteger::Default());
    EXPECT_EQ(CZuDTDAny::Default()->GetRegisteredDTDs().size(), 9u);
    EXPECT_EQ(CZuDTDDefaultPlaceHolder::Instance()->GetRegisteredDTDs().size(), 3u);
    for (CZuDTD* d : CZuDTDAny::Default()->GetRegisteredDTDs())
        EXPECT_EQ(d->AsAny(), nullptr);
}

TEST(DescriptorConstraints, IntegerAnswersImplicitConstraintAsSetZero)
{
    CZuDTDInteger i(FALSE, 8, TRUE, 0);
    EXPECT_EQ(i.GetCount(), 1);
    EXPECT_NE(i.GetAt(0), nullptr);
    CZuDCInteger* set = i.GetNewSetTyped();
    set->AddRange(CZuRangeInt(1, 10));
    EXPECT_EQ(i.GetCount(), 2);
    EXPECT_EQ(i.GetAt(1), static_cast<CZuDC*>(set));
    i.AddExtMarker();
    EXPECT_FALSE(i.HasExtMarkerAt(0));
    EXPECT_TRUE(i.HasExtMarkerAt(1));
}

TEST(DescriptorConstraints, GetNewSetReusesAnEmptySetAndCarriesTheTableBinding)
{
    CZuDTDStruct s;
    auto* first = s.GetNewSetTyped();
    EXPECT_EQ(s.GetNewSetTyped(), first);
    first->SetTableBinding(reinterpret_cast<CZuIOClass*>(0x1000), 3);
    first->AddVal(CZuDVBoolean::SharedTrue());
    auto* second = s.GetNewSetTyped();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetIOClass(), reinterpret_cast<CZuIOClass*>(0x1000));
    EXPECT_EQ(second->GetFieldIdx(), 3);
    EXPECT_EQ(second->GetOwner(), static_cast<CZuDCMultiple*>(&s));

    s.AddExtMarker();
    s.AddExtMarker();
    EXPECT_EQ(s.GetExtMarkerCount(), 1);
    std::unique_ptr<CZuDTD> copy(s.Clone(FALSE));
    auto* c = copy->AsStruct();
    EXPECT_EQ(c->GetSetCount(), 2);
    EXPECT_EQ(c->GetExtMarkerCount(), 0);
    EXPECT_EQ(c->GetSetAt(0)->GetOwner(), static_cast<CZuDCMultiple*>(c));
}

TEST(Constraints, CombinationsAndSizes)
{
    CZuDCAnd both(CZuDCTrue::Default(), CZuDCFalse::Default(), nullptr, nullptr);
    EXPECT_EQ(both.GetOperands().GetSize(), 2);
    EXPECT_FALSE(both.Check(nullptr, 0));
    CZuDCOr either(CZuDCFalse::Default(), CZuDCTrue::Default());
    EXPECT_TRUE(either.Check(nullptr, 0));
    CZuDCNot no(CZuDCFalse::Default());
    EXPECT_TRUE(no.Check(nullptr, 0));

    CZuDCSize fixed(CZuRangeSize(4, 4));
    EXPECT_EQ(fixed.GetSizeDC().GetValCount(), 1);
    EXPECT_EQ(fixed.GetSizeDC().GetRangeCount(), 0);
    CZuDCSize ranged(CZuRangeSize(1, 4));
    EXPECT_EQ(ranged.GetSizeDC().GetValCount(), 0);
    ASSERT_EQ(ranged.GetSizeDC().GetRangeCount(), 1);
    EXPECT_EQ(ranged.GetSizeDC().GetRangeAt(0).kind, 3u);
}

TEST(Constraints, InnerComponentsFromAPath)
{
    CZuDCInnerMultiple inner("a.b.c");
    ASSERT_EQ(inner.GetListCount(), 1);
    const auto& a = inner.GetListAt(0).Entries();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].strName, "a");
    EXPECT_EQ(a[0].nPresence, 0);
    auto* nb = dynamic_cast<CZuDCInnerMultiple*>(a[0].pConstraint.get());
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(nb->GetListAt(0).Entries()[0].strName, "b");
    auto* nc = dynamic_cast<CZuDCInnerMultiple*>(nb->GetListAt(0).Entries()[0].pConstraint.get());
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->GetListAt(0).Entries()[0].strName, "c");
    EXPECT_EQ(nc->GetListAt(0).Entries()[0].pConstraint, nullptr);

    CZuDCInnerMultiple withNumber("x", 7);
    auto* number = dynamic_cast<CZuDCInteger*>(withNumber.GetListAt(0).Entries()[0].pConstraint.get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(static_cast<CZuDVInteger*>(number->GetValAt(0))->GetVal(), 7);
}

} // namespace

namespace {

// Every built-in kind carries its kind code, plain values and field values alike, and the casts
// by kind code reach the same objects the class hierarchy does (a wrong or missing code would
// send decoding down another kind's path).
TEST(KindCodes, EveryKindAndItsValuesCarryTheirCode)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    CZuDTDStruct st;
    st.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    CZuDTDUnion un;
    un.AddAlt(CZuIdentified("a"), &u8);
    CZuDTDOpen open;
    struct Case
    {
        CZuDTD* dtd;
        ZuDTDKind dtdKind;
        ZuDVKind valKind;
        ZuDVKind fieldKind; // other: no field form
    };
    const Case cases[] = {
        {&u8, ZuDTDKind::integer, ZuDVKind::integer, ZuDVKind::integerField},
        {CZuDTDReal::Default(), ZuDTDKind::real, ZuDVKind::real, ZuDVKind::other},
        {CZuDTDBoolean::Default(), ZuDTDKind::boolean, ZuDVKind::boolean, ZuDVKind::booleanField},
        {CZuDTDBitStr::Default(), ZuDTDKind::bitStr, ZuDVKind::bitStr, ZuDVKind::bitStr},
        {CZuDTDOctetStr::Default(), ZuDTDKind::octetStr, ZuDVKind::octetStr, ZuDVKind::octetStr},
        {CZuDTDCharStr::Default(), ZuDTDKind::charStr, ZuDVKind::charStr, ZuDVKind::charStrField},
        {CZuDTDObjId::Default(), ZuDTDKind::objId, ZuDVKind::objId, ZuDVKind::other},
        {CZuDTDEmpty::Default(), ZuDTDKind::empty, ZuDVKind::empty, ZuDVKind::other},
        {CZuDTDFreeVariant::Default(), ZuDTDKind::freeVariant, ZuDVKind::freeVariant, ZuDVKind::other},
        {CZuDTDAny::Default(), ZuDTDKind::any, ZuDVKind::any, ZuDVKind::other},
        {CZuDTDDefaultPlaceHolder::Instance(), ZuDTDKind::defaultPlaceHolder, ZuDVKind::any, ZuDVKind::other},
        {&list, ZuDTDKind::array, ZuDVKind::array, ZuDVKind::arrayField},
        {&st, ZuDTDKind::structure, ZuDVKind::structure, ZuDVKind::structField},
        {&un, ZuDTDKind::unionKind, ZuDVKind::unionKind, ZuDVKind::unionField},
        {&open, ZuDTDKind::open, ZuDVKind::open, ZuDVKind::openField},
    };
    CZuBitString storage;
    storage.SetBitLength(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<const char*>(c.dtd->GetKindName()));
        EXPECT_EQ(c.dtdKind, c.dtd->Kind());
        std::unique_ptr<CZuDTD> copy = c.dtd->Clone(FALSE);
        EXPECT_EQ(c.dtdKind, copy->Kind());
        std::unique_ptr<CZuDV> v = c.dtd->CreateDV(0, nullptr, -1);
        EXPECT_EQ(c.valKind, v->Kind());
        EXPECT_EQ(dynamic_cast<CZuDVInteger*>(v.get()), ZuAsIntegerDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVStructured*>(v.get()), ZuAsStructuredDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVMembered*>(v.get()), ZuAsMemberedDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVUnion*>(v.get()), ZuAsUnionDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVArray*>(v.get()), ZuAsArrayDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVSized*>(v.get()), ZuAsSizedDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVFielded*>(v.get()), ZuAsFieldedDV(v.get()));
        EXPECT_EQ(dynamic_cast<CZuDVAny*>(v.get()), ZuAsAnyDV(v.get()));
        if (CZuDVSized* sized = ZuAsSizedDV(v.get())) {
            EXPECT_EQ(v.get(), sized->SizedDV());
        }
        if (c.fieldKind == ZuDVKind::other) continue;
        std::unique_ptr<CZuDV> f = c.dtd->AsField()->NewFieldDV(&storage, 0, 0, nullptr, 0);
        EXPECT_EQ(c.fieldKind, f->Kind());
        EXPECT_EQ(dynamic_cast<CZuDVField*>(f.get()), ZuAsFieldDV(f.get()));
        EXPECT_EQ(dynamic_cast<CZuDVInteger*>(f.get()), ZuAsIntegerDV(f.get()));
        EXPECT_EQ(dynamic_cast<CZuDVBoolean*>(f.get()), ZuAsBooleanDV(f.get()));
    }
}

} // namespace
