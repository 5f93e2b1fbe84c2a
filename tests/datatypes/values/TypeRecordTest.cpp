// The descriptor a value answers without a call (recorded by its kind's constructor) is the one
// its class's own DoGetDTD answers, for every built-in kind and field variant, for values made
// with and without samples, by the plain constructors and by decoding.
#include "datatypes/datatypes.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every value under v (members, elements, alternatives, contained and pseudo sub-values).
void ForEachValue(const CZuDV* v, const std::function<void(const CZuDV*)>& fn)
{
    if (!v) return;
    fn(v);
    for (int32_t code = ZU_IDX_RAW_DATA; code >= ZU_IDX_STRAY_PAST_END; --code)
        ForEachValue(v->GetPseudoSubVal(code), fn);
    if (v->HoldsRawData()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        ForEachValue(v->GetSubValAt(i), fn);
}

// Checks every value of a tree; answers how many were seen.
int32_t ExpectRecordedDTDs(const CZuDV* root)
{
    int32_t n = 0;
    ForEachValue(root, [&](const CZuDV* v) {
        ++n;
        EXPECT_EQ(v->DoGetDTD(), v->GetDTD()) << "value kind " << static_cast<int>(v->Kind());
        EXPECT_NE(nullptr, v->GetDTD());
    });
    return n;
}

// Checks the membered descriptor of every structured value and union of a tree: the one the
// value's class answers without a call is the descriptor's own kind cast, through every face;
// answers how many were seen.
int32_t ExpectMemberedDTDs(const CZuDV* root)
{
    int32_t n = 0;
    ForEachValue(root, [&](const CZuDV* v) {
        const CZuDTDMembered* cast = v->GetDTD()->AsMembered();
        if (const CZuDVStructured* s = ZuAsStructuredDV(v)) {
            ++n;
            EXPECT_NE(nullptr, cast);
            EXPECT_EQ(cast, s->GetMemberedDTD()) << "value kind " << static_cast<int>(v->Kind());
            EXPECT_EQ(cast, static_cast<const CZuDVMembered*>(s)->GetMemberedDTD());
        } else if (const CZuDVUnion* u = ZuAsUnionDV(v)) {
            ++n;
            EXPECT_NE(nullptr, cast);
            EXPECT_EQ(cast, u->GetMemberedDTD()) << "value kind " << static_cast<int>(v->Kind());
            EXPECT_EQ(cast, static_cast<const CZuDVMembered*>(u)->GetMemberedDTD());
        } else {
            EXPECT_FALSE(v->IsMemberedKind());
        }
    });
    return n;
}

struct CKindTypes
{
    CZuDTDInteger u4{FALSE, 4, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDBoolean flag;
    CZuDTDCharStr text;
    CZuDTDArray list{&u8};
    CZuDTDStruct pair;
    CZuDTDUnion choice;
    CZuDTDOpen open;
    CZuDTDOctetStr fieldedOctets;
    CZuDTDBitStr fieldedBits;
    CZuDTDStruct sized; // a size holder and the members it governs
    CZuDTDOctetStr body;
    CZuDTDStruct all;

    CKindTypes()
    {
        list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(2, 2));
        pair.AddMbr(CZuIdentified("x"), &u4, FALSE, nullptr);
        pair.AddMbr(CZuIdentified("y"), &u4, FALSE, nullptr);
        choice.AddAlt(CZuIdentified("number"), &u8);
        choice.AddAlt(CZuIdentified("pair"), &pair);
        fieldedOctets.AddField(CZuIdentified("a"), &u8);
        fieldedOctets.AddField(CZuIdentified("p"), &pair);
        fieldedOctets.AddField(CZuIdentified("c"), &choice);
        fieldedOctets.AddField(CZuIdentified("f"), &flag);
        fieldedBits.AddField(CZuIdentified("n"), &u4);
        fieldedBits.AddField(CZuIdentified("f"), &flag);
        sized.AddMbr(CZuIdentified("length"), &u8, FALSE, nullptr);
        sized.AddSizedMbr(CZuIdentified("body"), &body, "length",
                          sized.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        all.AddMbr(CZuIdentified("i"), &u8, FALSE, nullptr);
        all.AddMbr(CZuIdentified("b"), &flag, FALSE, nullptr);
        all.AddMbr(CZuIdentified("t"), &text, FALSE, nullptr);
        all.AddMbr(CZuIdentified("l"), &list, FALSE, nullptr);
        all.AddMbr(CZuIdentified("c"), &choice, FALSE, nullptr);
        all.AddMbr(CZuIdentified("o"), &open, TRUE, nullptr);
        all.AddMbr(CZuIdentified("fo"), &fieldedOctets, FALSE, nullptr);
        all.AddMbr(CZuIdentified("fb"), &fieldedBits, FALSE, nullptr);
        all.AddMbr(CZuIdentified("s"), &sized, FALSE, nullptr);
        ZuFinishDTDTree(&all);
    }

    // A sample of "all" with every member place filled.
    std::unique_ptr<CZuDV> FullSample() const
    {
        std::unique_ptr<CZuDV> v = all.CreateDV(ZU_DV_SAMPLE, nullptr, -1);
        auto* sv = static_cast<CZuDVStructured*>(v.get());
        for (int32_t i = 0; i < sv->GetMbrPlaceCount(); ++i)
            sv->GetOrCreateSubVal(i, ZU_DV_SAMPLE);
        return v;
    }
};

TEST(TypeRecord, EveryKindAnswersItsOwnDescriptor)
{
    CKindTypes t;
    CZuDTD* kinds[] = {&t.u8,
                       &t.flag,
                       &t.text,
                       &t.list,
                       &t.pair,
                       &t.choice,
                       &t.open,
                       &t.fieldedOctets,
                       &t.fieldedBits,
                       &t.sized,
                       &t.all,
                       CZuDTDInteger::Default(),
                       CZuDTDReal::Default(),
                       CZuDTDBoolean::Default(),
                       CZuDTDCharStr::Default(),
                       CZuDTDBitStr::Default(),
                       CZuDTDOctetStr::Default(),
                       CZuDTDObjId::Default(),
                       CZuDTDEmpty::Default(),
                       CZuDTDFreeVariant::Default(),
                       CZuDTDAny::Default(),
                       CZuDTDDefaultPlaceHolder::Instance()};
    for (CZuDTD* dtd : kinds)
        for (DWORD flags : {DWORD{0}, ZU_DV_SAMPLE, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS}) {
            std::unique_ptr<CZuDV> v = dtd->CreateDV(flags, nullptr, -1);
            EXPECT_EQ(dtd, v->GetDTD());
            EXPECT_GE(ExpectRecordedDTDs(v.get()), 1);
        }
    // A full sample reaches the field variants, the size holder and the alternatives.
    std::unique_ptr<CZuDV> v = t.FullSample();
    EXPECT_GE(ExpectRecordedDTDs(v.get()), 20);
}

TEST(TypeRecord, MemberedValuesAnswerTheirMemberedDescriptor)
{
    CKindTypes t;
    CZuDTD* kinds[] = {&t.pair,
                       &t.choice,
                       &t.open,
                       &t.fieldedOctets,
                       &t.fieldedBits,
                       &t.sized,
                       &t.all,
                       CZuDTDBitStr::Default(),
                       CZuDTDOctetStr::Default()};
    for (CZuDTD* dtd : kinds)
        for (DWORD flags : {DWORD{0}, ZU_DV_SAMPLE, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS}) {
            std::unique_ptr<CZuDV> v = dtd->CreateDV(flags, nullptr, -1);
            EXPECT_GE(ExpectMemberedDTDs(v.get()), 1);
        }
    // The field variants (structure, union and open fields of a string) and every alternative.
    std::unique_ptr<CZuDV> v = t.FullSample();
    EXPECT_GE(ExpectMemberedDTDs(v.get()), 8);
    for (int32_t alt = 0; alt < t.choice.GetMbrCount(); ++alt) {
        std::unique_ptr<CZuDV> c = t.choice.CreateDV(0, nullptr, -1);
        static_cast<CZuDVUnion*>(c.get())->SelectAlt(alt, ZU_DV_SAMPLE);
        EXPECT_GE(ExpectMemberedDTDs(c.get()), 1);
    }
}

TEST(TypeRecord, PlainConstructorsAnswerTheDefaultDescriptors)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDCharStr text;
    const std::unique_ptr<CZuDV> values[] = {
        std::make_unique<CZuDVInteger>(int32_t{5}),
        std::make_unique<CZuDVInteger>(int64_t{7}, &u8),
        std::make_unique<CZuDVBoolean>(TRUE),
        std::make_unique<CZuDVEmpty>(),
        std::make_unique<CZuDVCharStr>(CZuCharString("abc")),
        std::make_unique<CZuDVCharStr>("xyz", &text),
    };
    for (const auto& v : values)
        ExpectRecordedDTDs(v.get());
    EXPECT_EQ(CZuDTDInteger::Default(), values[0]->GetDTD());
    EXPECT_EQ(&u8, values[1]->GetDTD());
    EXPECT_EQ(&text, values[5]->GetDTD());
}

TEST(TypeRecord, DecodedTreesAnswerTheirDescriptors)
{
    CKindTypes t;
    CZuDTDStruct frame;
    frame.AddMbr(CZuIdentified("s"), &t.sized, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("fo"), &t.fieldedOctets, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("c"), &t.choice, FALSE, nullptr);
    frame.AddMbr(CZuIdentified("l"), &t.list, FALSE, nullptr);
    ZuFinishDTDTree(&frame);
    // Well-formed, cut short and garbled data: every value made on the way answers alike.
    const std::vector<std::vector<uint8_t>> inputs = {
        {3, 0xA1, 0xB2, 0xC3, 0x12, 0x34, 0x56, 0x78, 0x9A, 7, 1, 2},
        {3, 0xA1},
        {0xFF, 0, 0, 0},
        {},
    };
    for (const auto& octets : inputs) {
        std::unique_ptr<CZuDV> v = frame.CreateDV(0, nullptr, -1);
        CZuBitString bits;
        for (uint8_t o : octets)
            bits.AppendBits(o, 8, 0);
        int32_t pos = 0;
        CZuExceptions errors;
        v->Decode(bits, pos, &errors, 0);
        ExpectRecordedDTDs(v.get());
        ExpectMemberedDTDs(v.get());
    }
}

} // namespace
