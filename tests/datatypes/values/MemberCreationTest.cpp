// Members made in their places: what a structure's member creation makes for each member is what
// the member descriptor's own CreateDV makes (a size value for a size holder, a field value for
// a field of a string), whatever the kind of descriptor, the class of the structure or the
// creation flags; classes of other layers are asked through their own overrides.
#include "datatypes/datatypes.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// An integer descriptor of another layer: its values are made by its own CreateDV.
class CCountingInteger : public CZuDTDInteger
{
public:
    CCountingInteger() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        ++made;
        return CZuDTDInteger::CreateDV(creationFlags, parent, idx);
    }
    mutable int made = 0;
};

// An octet-string descriptor of another layer: its values are made by its own CreateDV.
class CCountingOctets : public CZuDTDOctetStr
{
public:
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        ++made;
        return CZuDTDOctetStr::CreateDV(creationFlags, parent, idx);
    }
    mutable int made = 0;
};

// A structure value of another layer that makes its members itself.
class CCountingStructVal : public CZuDVStruct
{
public:
    using CZuDVStruct::CZuDVStruct;
    std::unique_ptr<CZuDV> CreateMbrDV(int32_t idx, DWORD creationFlags) override
    {
        ++made;
        return CZuDVStruct::CreateMbrDV(idx, creationFlags);
    }
    int made = 0;
};

struct CMbrKinds
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 1};
    CZuDTDInteger confined{TRUE};
    CCountingInteger counted;
    CZuDTDBoolean flag;
    CZuDTDCharStr text;
    CZuDTDArray list{&u8};
    CZuDTDStruct pair;
    CZuDTDUnion choice;
    CZuDTDOpen open;
    CZuDTDOctetStr fielded;
    CZuDTDOctetStr octets;
    CCountingOctets countedOctets;
    CZuDTDBitStr bits;
    CZuDTDStruct all;
    CZuDVInteger seven{static_cast<int64_t>(7), &u8};

    CMbrKinds()
    {
        pair.AddMbr(CZuIdentified("x"), &u8, FALSE, nullptr);
        pair.AddMbr(CZuIdentified("y"), &s16, TRUE, &seven);
        choice.AddAlt(CZuIdentified("number"), &u8);
        choice.AddAlt(CZuIdentified("pair"), &pair);
        fielded.AddField(CZuIdentified("a"), &u8);
        fielded.AddField(CZuIdentified("f"), &flag);
        bits.AddField(CZuIdentified("n"), &s16);
        bits.AddField(CZuIdentified("f"), &flag);
        all.AddMbr(CZuIdentified("i"), &u8, FALSE, nullptr);
        all.AddMbr(CZuIdentified("d"), &u8, TRUE, &seven);
        all.AddMbr(CZuIdentified("w"), &s16, FALSE, nullptr);
        all.AddMbr(CZuIdentified("e"), &confined, TRUE, nullptr);
        all.AddMbr(CZuIdentified("k"), &counted, FALSE, nullptr);
        all.AddMbr(CZuIdentified("length"), &u8, FALSE, nullptr);
        all.AddSizedMbr(CZuIdentified("body"), &text, "length", all.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        all.AddCondMbrIfVal(CZuIdentified("extra"), &u8, "i", 2, nullptr);
        all.AddMbr(CZuIdentified("b"), &flag, FALSE, nullptr);
        all.AddMbr(CZuIdentified("l"), &list, TRUE, nullptr);
        all.AddMbr(CZuIdentified("p"), &pair, FALSE, nullptr);
        all.AddMbr(CZuIdentified("c"), &choice, FALSE, nullptr);
        all.AddMbr(CZuIdentified("o"), &open, TRUE, nullptr);
        all.AddMbr(CZuIdentified("fo"), &fielded, FALSE, nullptr);
        all.AddMbr(CZuIdentified("fb"), &bits, FALSE, nullptr);
        all.AddMbr(CZuIdentified("os"), &octets, FALSE, nullptr);
        all.AddMbr(CZuIdentified("oo"), &octets, TRUE, nullptr);
        all.AddMbr(CZuIdentified("ko"), &countedOctets, FALSE, nullptr);
        all.AddMbr(CZuIdentified("do"), CZuDTDOctetStr::Default(), FALSE, nullptr);
        all.AddMbr(CZuIdentified("r"), CZuDTDReal::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("id"), CZuDTDObjId::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("n"), CZuDTDEmpty::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("any"), CZuDTDAny::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("var"), CZuDTDFreeVariant::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("di"), CZuDTDInteger::Default(), TRUE, nullptr);
        ZuFinishDTDTree(&all);
    }
};

// The creation flags of the cases: none, samples, member defaults, sender options, a sample
// that is refused, a read-only parent's flags.
const DWORD kFlags[] = {0,
                        ZU_DV_SAMPLE,
                        ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS,
                        ZU_DV_MBR_DEFAULTS,
                        ZU_DV_SENDER_OPTS,
                        ZU_DV_SAMPLE | ZU_DV_NOSAMPLE,
                        ZU_DV_READONLY | ZU_DV_SENDER_OPTS};

// Equal content, undefined values counting as equal to undefined ones.
bool SameContent(const CZuDV* a, const CZuDV* b)
{
    try {
        return ZuIsEqual(a, b, ZU_EQ_THIS_MAY_BE_UNDEFINED | ZU_EQ_OTHER_MAY_BE_UNDEFINED | ZU_EQ_FIELDS) != 0;
    } catch (...) {
        return false;
    }
}

// What the member's place must hold: a value of the class, kind, descriptor, flags and content
// that the general way makes, placed in the parent.
void ExpectSameMember(const CZuDV* made, const CZuDV* expected, const CZuDV* parent, int32_t idx)
{
    ASSERT_NE(nullptr, made);
    ASSERT_NE(nullptr, expected);
    EXPECT_EQ(typeid(*expected), typeid(*made));
    EXPECT_EQ(expected->Kind(), made->Kind());
    EXPECT_EQ(expected->GetDTD(), made->GetDTD());
    EXPECT_EQ(expected->DoGetDTD(), made->GetDTD());
    EXPECT_EQ(expected->GetFlags(), made->GetFlags());
    EXPECT_EQ(expected->HasEncPos(), made->HasEncPos());
    EXPECT_EQ(expected->GetSubValCount(), made->GetSubValCount());
    EXPECT_EQ(expected->GetDisplayText(TRUE), made->GetDisplayText(TRUE));
    // (An undefined boolean equals nothing, not even itself.)
    EXPECT_EQ(SameContent(expected, expected), SameContent(expected, made));
    int32_t at = -5;
    EXPECT_EQ(parent, made->GetParent(&at));
    EXPECT_EQ(idx, at);
}

// The general way: the member descriptor's CreateDV (a size value for a size holder, a field
// value for a string's field), then the member default or the sample the places give.
std::unique_ptr<CZuDV> GeneralMember(CZuDVStructured* parent, int32_t idx, DWORD flags)
{
    const CZuDTDMembered* dtd = parent->GetDTD()->AsMembered();
    const CZuDTDMembered::CMbr& m = dtd->GetMbr(idx);
    const DWORD child = flags & ZU_DV_CHILD_FLAGS;
    std::unique_ptr<CZuDV> v;
    if (auto* f = dynamic_cast<CZuDVFielded*>(parent)) {
        v = m.pDTD->AsField()->NewFieldDV(f->GetBitStorage(), f->GetFieldedDTD()->GetFieldOffset(idx), child, parent,
                                          idx);
    } else {
        bool holder = false;
        for (int32_t l : m.GetAttrs().linked)
            holder = holder || (l >= 0 && l < dtd->GetMbrCount() && dtd->GetMbr(l).GetAttrs().nSizeHolder == idx);
        if (holder && m.pDTD->AsInteger())
            v = std::make_unique<CZuDVSize>(m.pDTD->AsInteger(), parent->GetFlags() & 0x80E6, parent, idx);
        else
            v = m.pDTD->CreateDV(child, parent, idx);
    }
    const bool sample = (flags & ZU_DV_SAMPLE) && !(flags & ZU_DV_NOSAMPLE);
    if ((sample || (flags & ZU_DV_MBR_DEFAULTS)) && m.GetAttrs().pDefault) v->Assign(m.GetAttrs().pDefault);
    return v;
}

// Every member of a parent made in its empty place, against the general way.
int32_t ExpectMembersAsGeneral(CZuDVStructured* parent, DWORD flags)
{
    int32_t n = 0;
    for (int32_t i = 0; i < parent->GetMbrPlaceCount(); ++i) {
        parent->DeleteSubVal(i);
        std::unique_ptr<CZuDV> expected = GeneralMember(parent, i, flags);
        CZuDV* made = parent->GetOrCreateSubVal(i, flags);
        SCOPED_TRACE(i);
        ExpectSameMember(made, expected.get(), parent, i);
        EXPECT_EQ(made, parent->GetSubVal(i));
        // A second request answers the same value.
        EXPECT_EQ(made, parent->GetOrCreateSubVal(i, flags));
        ++n;
    }
    return n;
}

TEST(MemberCreation, PlainStructuresMakeWhatTheDescriptorsMake)
{
    CMbrKinds t;
    for (DWORD flags : kFlags) {
        SCOPED_TRACE(flags);
        std::unique_ptr<CZuDV> v = t.all.CreateDV(flags & ~ZU_DV_SAMPLE, nullptr, -1);
        ASSERT_EQ(typeid(CZuDVStruct), typeid(*v));
        const int before = t.counted.made;
        const int beforeOctets = t.countedOctets.made;
        EXPECT_EQ(t.all.GetMbrCount(), ExpectMembersAsGeneral(static_cast<CZuDVStructured*>(v.get()), flags));
        // The derived integer and octet-string descriptors made their members themselves (once
        // here, once for the general way).
        EXPECT_EQ(before + 2, t.counted.made);
        EXPECT_EQ(beforeOctets + 2, t.countedOctets.made);
        // The size holder is a size value, the plain integers plain ones.
        const auto* sv = static_cast<CZuDVStructured*>(v.get());
        EXPECT_EQ(ZuDVKind::size, sv->GetSubVal(t.all.GetMbrIdxByName("length"))->Kind());
        EXPECT_EQ(typeid(CZuDVInteger), typeid(*sv->GetSubVal(t.all.GetMbrIdxByName("i"))));
        EXPECT_EQ(CZuDTDInteger::Default(), sv->GetSubVal(t.all.GetMbrIdxByName("di"))->GetDTD());
    }
}

TEST(MemberCreation, OtherStructureClassesAreAskedThemselves)
{
    CMbrKinds t;
    for (DWORD flags : kFlags) {
        SCOPED_TRACE(flags);
        CCountingStructVal v(&t.all, flags & ~ZU_DV_SAMPLE, nullptr, -1);
        EXPECT_EQ(t.all.GetMbrCount(), ExpectMembersAsGeneral(&v, flags));
        EXPECT_EQ(t.all.GetMbrCount(), v.made);
    }
}

TEST(MemberCreation, FieldsOfStringsAreFieldValues)
{
    CMbrKinds t;
    for (CZuDTD* dtd : {static_cast<CZuDTD*>(&t.fielded), static_cast<CZuDTD*>(&t.bits)})
        for (DWORD flags : kFlags) {
            std::unique_ptr<CZuDV> v = dtd->CreateDV(0, nullptr, -1);
            auto* fv = dynamic_cast<CZuDVFielded*>(v.get());
            ASSERT_NE(nullptr, fv);
            fv->SetSize(32);
            ExpectMembersAsGeneral(fv, flags);
            for (int32_t i = 0; i < fv->GetMbrPlaceCount(); ++i)
                EXPECT_TRUE(fv->GetSubVal(i)->IsFieldKind());
        }
}

// Members made while decoding, into fresh trees of both structure classes: the same trees.
TEST(MemberCreation, DecodedTreesOfBothClassesAgree)
{
    CMbrKinds t;
    CZuDTDStruct frame;
    frame.AddMbr(CZuIdentified("i"), &t.u8, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("w"), &t.s16, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("k"), &t.counted, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("length"), &t.u8, FALSE, nullptr);
    frame.AddSizedMbr(CZuIdentified("body"), &t.fielded, "length",
                      frame.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
    frame.AddCondMbrIfVal(CZuIdentified("extra"), &t.u8, "i", 2, nullptr);
    frame.AddMbr(CZuIdentified("p"), &t.pair, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("c"), &t.choice, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("plen"), &t.u8, FALSE, nullptr);
    frame.AddSizedMbr(CZuIdentified("payload"), &t.octets, "plen",
                      frame.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
    frame.AddMbr(CZuIdentified("ko"), &t.countedOctets, FALSE, nullptr);
    ZuFinishDTDTree(&frame);
    uint32_t seed = 7;
    for (int round = 0; round < 200; ++round) {
        CZuBitString bits;
        const int n = round % 24;
        for (int k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            const uint8_t o = k == 0 ? static_cast<uint8_t>(round % 3 + 1) : static_cast<uint8_t>(seed >> 24);
            bits.AppendBits(k == 4 ? o % 5 : o, 8, 0);
        }
        std::unique_ptr<CZuDV> plain = frame.CreateDV(0, nullptr, -1);
        CCountingStructVal other(&frame, 0, nullptr, -1);
        int32_t pos1 = 0;
        int32_t pos2 = 0;
        CZuExceptions e1;
        CZuExceptions e2;
        plain->Decode(bits, pos1, &e1, 0);
        other.Decode(bits, pos2, &e2, 0);
        EXPECT_EQ(pos1, pos2);
        EXPECT_EQ(e1.GetSize(), e2.GetSize());
        EXPECT_EQ(plain->GetDisplayText(TRUE), other.GetDisplayText(TRUE));
        EXPECT_EQ(SameContent(plain.get(), plain.get()), SameContent(plain.get(), &other));
        for (int32_t i = 0; i < frame.GetMbrCount(); ++i) {
            const CZuDV* a = static_cast<CZuDVStructured*>(plain.get())->GetSubVal(i);
            const CZuDV* b = other.GetSubVal(i);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a) continue;
            EXPECT_EQ(typeid(*a), typeid(*b));
            EXPECT_EQ(a->GetFlags(), b->GetFlags());
            EXPECT_EQ(a->GetEncPos().valuePos.first, b->GetEncPos().valuePos.first);
            EXPECT_EQ(a->GetEncPos().valuePos.last, b->GetEncPos().valuePos.last);
        }
    }
}

} // namespace
