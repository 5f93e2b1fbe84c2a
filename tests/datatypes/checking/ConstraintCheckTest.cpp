#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/ValueBounds.h"

#include <gtest/gtest.h>

#include <chrono>

#include <memory>

namespace {

class ConstraintCheck : public ::testing::Test
{
protected:
    void SetUp() override {}
    static std::unique_ptr<CZuDVInteger> Int(int64_t n, CZuDTDInteger* dtd = nullptr)
    {
        return std::make_unique<CZuDVInteger>(n, dtd);
    }
    static std::unique_ptr<CZuDVCharStr> Str(const char* text, CZuDTDCharStr* dtd = nullptr)
    {
        return std::make_unique<CZuDVCharStr>(text, dtd ? dtd : CZuDTDCharStr::Default());
    }
};

struct RangeCase
{
    DWORD kind;
    int64_t min;
    int64_t max;
    int64_t value;
    bool accepted;
};

TEST_F(ConstraintCheck, RangeKindsDecideBoundsAndExclusions)
{
    const RangeCase cases[] = {
        {0x3, 1, 10, 1, true},      {0x3, 1, 10, 10, true},  {0x3, 1, 10, 11, false}, {0x7, 1, 10, 1, false},
        {0x7, 1, 10, 2, true},      {0xB, 1, 10, 10, false}, {0xB, 1, 10, 9, true},   {0x1, 5, 0, 5, true},
        {0x1, 5, 0, 1000000, true}, {0x1, 5, 0, 4, false},   {0x2, 0, 7, -100, true}, {0x2, 0, 7, 8, false},
    };
    for (const RangeCase& c : cases) {
        CZuDCIntRange r(CZuRangeInt(c.kind, c.min, c.max));
        EXPECT_EQ(c.accepted, r.Check(Int(c.value).get(), 0) != FALSE)
            << "kind " << c.kind << " " << c.min << ".." << c.max << " value " << c.value;
    }
}

TEST_F(ConstraintCheck, UnsetIntegerFailsEveryRange)
{
    CZuDCIntRange r(CZuRangeInt(ZU_RANGE_MIN, 0, 0));
    CZuDVInteger unset(CZuDTDInteger::Default(), 0, nullptr, -1);
    EXPECT_FALSE(r.Check(&unset, 0));
}

TEST_F(ConstraintCheck, ImplicitConstraintTestsWidthAndSign)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    struct
    {
        int64_t v;
        bool ok;
    } cases[] = {{0, true}, {255, true}, {256, false}, {-1, false}};
    for (const auto& c : cases) {
        int32_t failIdx = -7;
        EXPECT_EQ(c.ok, u8.Check(Int(c.v, &u8).get(), 0, &failIdx) != FALSE) << c.v;
        if (!c.ok) {
            EXPECT_EQ(0, failIdx);
        }
    }
    CZuDTDInteger s8(FALSE, 8, FALSE, 0);
    EXPECT_TRUE(s8.Check(Int(-128, &s8).get(), 0, nullptr));
    EXPECT_FALSE(s8.Check(Int(128, &s8).get(), 0, nullptr));
    CZuDTDInteger i64(FALSE, 64, FALSE, 0);
    EXPECT_TRUE(i64.Check(Int(INT64_MIN, &i64).get(), 0, nullptr));
    EXPECT_TRUE(i64.Check(Int(INT64_MAX, &i64).get(), 0, nullptr));
}

TEST_F(ConstraintCheck, ConfinedIntegerAcceptsOnlyNamedValues)
{
    CZuDTDInteger e(TRUE, 8, TRUE, 0);
    e.AddNamedValStr(1, "one");
    e.AddNamedValStr(3, "three");
    EXPECT_TRUE(e.Check(Int(3, &e).get(), 0, nullptr));
    EXPECT_FALSE(e.Check(Int(2, &e).get(), 0, nullptr));
}

TEST_F(ConstraintCheck, EmptyListAndEmptySetAcceptEverything)
{
    CZuDTDOctetStr none;
    std::unique_ptr<CZuDV> v(none.CreateDV(0, nullptr, -1));
    EXPECT_TRUE(none.Check(v.get(), 0, nullptr));
    none.GetNewSet();
    EXPECT_EQ(1, none.GetCount());
    EXPECT_TRUE(none.Check(v.get(), 0, nullptr));
}

TEST_F(ConstraintCheck, ExtensibleSetCountsOnlyWithFlag4)
{
    CZuDTDInteger t(FALSE, 16, TRUE, 0);
    t.GetNewSetTyped()->GetPart1().AddRange(CZuRangeInt(0, 10)); // set 1, then a marker
    t.CZuDCIntegerSubtypeable::AddExtMarker();
    t.GetNewSetTyped()->GetPart1().AddRange(CZuRangeInt(0, 100)); // set 2
    auto v = Int(50, &t);
    int32_t failIdx = -1;
    EXPECT_TRUE(t.Check(v.get(), 0, &failIdx));
    EXPECT_FALSE(t.Check(v.get(), 0x4, &failIdx));
    EXPECT_EQ(1, failIdx);
    EXPECT_FALSE(t.HasExtMarkerAt(0));
    EXPECT_TRUE(t.HasExtMarkerAt(1));
}

TEST_F(ConstraintCheck, SizeAndAlphabetPartsAreAlternatives)
{
    CZuDTDCharStr t;
    CZuDCCharStr* set = t.GetNewSetTyped();
    set->GetPart1().AddSizeRange(CZuRangeSize(1, 4));
    EXPECT_FALSE(t.Check(Str("", &t).get(), 0, nullptr));
    EXPECT_FALSE(t.Check(Str("abcde", &t).get(), 0, nullptr));
    EXPECT_TRUE(t.Check(Str("abcd", &t).get(), 0, nullptr));

    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'e'});
    set->GetPart2().m_alphabets.push_back(alt);
    EXPECT_TRUE(t.Check(Str("abcde", &t).get(), 0, nullptr));
    EXPECT_FALSE(t.Check(Str("abcdef", &t).get(), 0, nullptr));
}

TEST_F(ConstraintCheck, AlphabetAcceptsEmptyStringAndTestsEachCharacter)
{
    CZuDCAlphabet alphabet;
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, '0', '9'});
    alt.AddOwnedVal(std::make_unique<CZuDVCharStr>("+-", CZuDTDCharStr::Default()));
    alphabet.m_alphabets.push_back(alt);
    EXPECT_TRUE(ZuCheckAlphabet(alphabet, Str("").get()));
    EXPECT_TRUE(ZuCheckAlphabet(alphabet, Str("-12+3").get()));
    EXPECT_FALSE(ZuCheckAlphabet(alphabet, Str("12a").get()));
    EXPECT_FALSE(ZuCheckAlphabet(CZuDCAlphabet(), Str("").get()));
}

// Appends an entry to a component list.
void AddEntry(CZuDCInnerMultiple::CComponents& list, const char* name, int32_t presence,
              std::shared_ptr<CZuDC> constraint)
{
    CZuDCInnerMultiple::CEntry e;
    e.strName = name;
    e.nPresence = presence;
    e.pConstraint = std::move(constraint);
    list.Entries().push_back(e);
}

struct Rec
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct s;
    Rec()
    {
        s.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
        s.AddMbr(CZuIdentified("b"), &u8, TRUE, nullptr);
        s.AddMbr(CZuIdentified("c"), &u8, TRUE, nullptr);
    }
    std::unique_ptr<CZuDVStruct> Make(bool withB, bool withC)
    {
        auto v = ZuDowncast<CZuDVStruct>(s.CreateDV(0, nullptr, -1));
        static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0))->SetVal(1);
        if (withB) static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(1, 0))->SetVal(2);
        if (withC) static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(2, 0))->SetVal(3);
        return v;
    }
};

TEST_F(ConstraintCheck, FullModeRejectsUnlistedPresentMemberPartialModeDoesNot)
{
    Rec r;
    CZuDCInnerMultiple::CComponents full(0);
    AddEntry(full, "a", CZuDCInnerMultiple::present, nullptr);
    AddEntry(full, "b", CZuDCInnerMultiple::optional, nullptr);
    CZuDCInnerMultiple::CComponents partial(1);
    AddEntry(partial, "a", CZuDCInnerMultiple::present, nullptr);
    CZuDCInnerMultiple fullDC;
    fullDC.AddComponents(full);
    CZuDCInnerMultiple partialDC;
    partialDC.AddComponents(partial);

    EXPECT_TRUE(fullDC.Check(r.Make(true, false).get(), 0));
    EXPECT_FALSE(fullDC.Check(r.Make(true, true).get(), 0));
    EXPECT_TRUE(partialDC.Check(r.Make(true, true).get(), 0));
}

TEST_F(ConstraintCheck, UnknownMemberEndsListAndSucceedsOnlyForAbsence)
{
    Rec r;
    auto v = r.Make(false, false);
    for (int32_t code : {0, 1, 2}) {
        CZuDCInnerMultiple::CComponents list(1);
        AddEntry(list, "nosuch", code, nullptr);
        AddEntry(list, "a", CZuDCInnerMultiple::absent, nullptr); // never reached
        CZuDCInnerMultiple dc;
        dc.AddComponents(list);
        EXPECT_EQ(code == 1, dc.Check(v.get(), 0) != FALSE) << code;
    }
}

TEST_F(ConstraintCheck, MemberValueConstraintAndConform)
{
    Rec r;
    CZuDCInnerMultiple::CComponents list(0);
    AddEntry(list, "a", CZuDCInnerMultiple::present, std::make_shared<CZuDCIntRange>(CZuRangeInt(10, 20)));
    AddEntry(list, "c", CZuDCInnerMultiple::present, nullptr);
    CZuDCInnerMultiple dc;
    dc.AddComponents(list);
    auto v = r.Make(true, false);
    EXPECT_FALSE(dc.Check(v.get(), 0));
    EXPECT_TRUE(dc.Conform(v.get()));
    EXPECT_EQ(nullptr, v->GetSubVal(1)); // b removed: not listed in a full list
    ASSERT_NE(nullptr, v->GetSubVal(2));
    EXPECT_EQ(10, static_cast<CZuDVInteger*>(v->GetSubVal(0))->GetVal());
    static_cast<CZuDVInteger*>(v->GetSubVal(2))->SetVal(0);
    EXPECT_TRUE(dc.Check(v.get(), 0));
}

// A member named in a component list is found by name once per descriptor: one constraint
// checked against more descriptors than it keeps, each with the member at another place, and a
// descriptor that gains the member after a first check, keeps finding the right member.
TEST_F(ConstraintCheck, ComponentNamesFoundInEveryDescriptorTheyAreCheckedAgainst)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDCInnerMultiple dc("Protocol", 17);
    constexpr int kTypes = 6;
    static const char* const kFillers[kTypes] = {"f0", "f1", "f2", "f3", "f4", "f5"};
    CZuDTDStruct types[kTypes];
    for (int t = 0; t < kTypes; ++t) {
        for (int k = 0; k < t; ++k)
            types[t].AddMbr(CZuIdentified(kFillers[k]), &u8, FALSE, nullptr);
        types[t].AddMbr(CZuIdentified("Protocol"), &u8, FALSE, nullptr);
    }
    for (int round = 0; round < 2; ++round)
        for (int t = 0; t < kTypes; ++t) {
            SCOPED_TRACE(t);
            auto v = ZuDowncast<CZuDVStruct>(types[t].CreateDV(0, nullptr, -1));
            for (int k = 0; k <= t; ++k)
                static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(k, 0))->SetVal(k == t ? 17 : 17 + 1 + k);
            EXPECT_TRUE(dc.Check(v.get(), 0));
            static_cast<CZuDVInteger*>(v->GetSubVal(t))->SetVal(6);
            EXPECT_FALSE(dc.Check(v.get(), 0));
        }
    // A descriptor without the member, then with it in front of one that has the wrong value.
    CZuDTDStruct growing;
    growing.AddMbr(CZuIdentified("Other"), &u8, FALSE, nullptr);
    {
        auto before = ZuDowncast<CZuDVStruct>(growing.CreateDV(0, nullptr, -1));
        static_cast<CZuDVInteger*>(before->GetOrCreateSubVal(0, 0))->SetVal(17);
        EXPECT_FALSE(dc.Check(before.get(), 0));
    }
    growing.AddMbr(CZuIdentified("Protocol"), &u8, FALSE, nullptr);
    auto after = ZuDowncast<CZuDVStruct>(growing.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(after->GetOrCreateSubVal(0, 0))->SetVal(6);
    static_cast<CZuDVInteger*>(after->GetOrCreateSubVal(1, 0))->SetVal(17);
    EXPECT_TRUE(dc.Check(after.get(), 0));
}

TEST_F(ConstraintCheck, LogicalCombinations)
{
    auto v = Int(5);
    EXPECT_TRUE(CZuDCAnd(nullptr, nullptr).Check(v.get(), 0));
    EXPECT_TRUE(CZuDCOr(nullptr, nullptr).Check(v.get(), 0));
    EXPECT_FALSE(CZuDCNot(CZuDCTrue::Default()).Check(v.get(), 0));
    CZuDCIntRange low(CZuRangeInt(0, 3));
    CZuDCIntRange high(CZuRangeInt(4, 9));
    EXPECT_TRUE(CZuDCOr(&low, &high).Check(v.get(), 0));
    EXPECT_FALSE(CZuDCAnd(&low, &high).Check(v.get(), 0));
    // And conforms its operands in order and stops at the first that cannot.
    CZuDCIntRange none;
    CZuDCIntRange later(CZuRangeInt(100, 200));
    auto w = Int(5);
    EXPECT_FALSE(CZuDCAnd(&none, &later).Conform(w.get()));
    EXPECT_EQ(5, w->GetVal());
}

// A constraint that knows no way to adjust a value (a negation, or a kind of its own that only
// checks) leaves the value alone and answers yes, alone and inside an And or an Or.
TEST_F(ConstraintCheck, ConformOfAConstraintWithoutARuleAnswersYes)
{
    class COnlyChecks : public CZuDC
    {
    public:
        BOOL Check(const CZuDV*, DWORD) const override { return FALSE; }
        void Describe(CZuFormattedList&) const override {}
    };
    COnlyChecks onlyChecks;
    CZuDCNot negation(CZuDCTrue::Default());
    CZuDCAnd both(&negation, &onlyChecks);
    CZuDCOr either(&onlyChecks, &negation);
    for (CZuDC* dc : std::initializer_list<CZuDC*>{&onlyChecks, &negation, &both, &either}) {
        auto v = Int(5);
        EXPECT_TRUE(dc->Conform(v.get()));
        EXPECT_TRUE(ZuConformDC(dc, v.get()));
        EXPECT_EQ(5, v->GetVal());
    }
}

TEST_F(ConstraintCheck, RangeConformStoresFirstPermittedNumber)
{
    CZuDCIntRange r(CZuRangeInt(ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL, 10, 20));
    CZuDVInteger unset(CZuDTDInteger::Default(), 0, nullptr, -1);
    EXPECT_TRUE(r.Conform(&unset));
    EXPECT_EQ(11, unset.GetVal());
    auto ok = Int(15);
    EXPECT_TRUE(r.Conform(ok.get()));
    EXPECT_EQ(15, ok->GetVal());
    EXPECT_FALSE(CZuDCIntRange().Conform(ok.get()));
}

TEST_F(ConstraintCheck, SizeConformSetsSmallestPermittedSize)
{
    CZuDCSize size(CZuRangeSize(2, 8));
    std::unique_ptr<CZuDVOctetStr> empty =
        ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    EXPECT_TRUE(size.Conform(empty.get()));
    EXPECT_EQ(2, empty->GetSize());
    std::unique_ptr<CZuDVOctetStr> three =
        ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    three->SetSize(3);
    three->SetBits(16, 0x5A, 8, 0);
    EXPECT_TRUE(size.Conform(three.get()));
    EXPECT_EQ(3, three->GetSize());
    EXPECT_EQ(0x5A, three->GetOctetAt(2));
}

TEST_F(ConstraintCheck, SingleValueConformAssignsFirstPermittedValue)
{
    CZuDCSingleVal sv;
    auto three = Int(3);
    auto five = Int(5);
    sv.AddVal(three.get());
    sv.AddVal(five.get());
    auto v = Int(5);
    EXPECT_TRUE(sv.Conform(v.get()));
    EXPECT_EQ(5, v->GetVal());
    CZuDVInteger unset(CZuDTDInteger::Default(), 0, nullptr, -1);
    EXPECT_TRUE(sv.Conform(&unset));
    EXPECT_EQ(3, unset.GetVal());
}

TEST_F(ConstraintCheck, RegExpSearchesUnanchoredAndCompilesOnce)
{
    CZuDCRegExp plain("abc", 0);
    CZuDCRegExp anchored("^abc$", 0);
    CZuDCRegExp folded("ABC", 1);
    auto inside = Str("xxabcyy");
    EXPECT_TRUE(plain.Check(inside.get(), 0));
    EXPECT_FALSE(anchored.Check(inside.get(), 0));
    EXPECT_TRUE(anchored.Check(Str("abc").get(), 0));
    EXPECT_TRUE(folded.Check(inside.get(), 0));
    EXPECT_FALSE(CZuDCRegExp("ABC", 0).Check(inside.get(), 0));
    const int64_t compiled = ZuGetDCRegExpCompileCount();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(plain.Check(inside.get(), 0));
    EXPECT_EQ(compiled, ZuGetDCRegExpCompileCount());
    EXPECT_FALSE(CZuDCRegExp("(", 0).Check(inside.get(), 0)); // an invalid pattern matches nothing
}

TEST_F(ConstraintCheck, PatternsThatWouldBlowUpMatchNothingAtOnce)
{
    auto text = Str("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab");
    const std::string stacked = "a" + std::string(22, '+');
    const auto start = std::chrono::steady_clock::now();
    for (const char* p : {stacked.c_str(), "(a*)*\\1\\1\\1\\1\\1\\1c", "(a|aa)*(a|aa)*\\1\\2c"}) {
        EXPECT_FALSE(CZuDCRegExp(p, 0).Check(text.get(), 0)) << p;
        EXPECT_FALSE(CZuDCRegExp(p, 1).Check(text.get(), 0)) << p;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(CZuDCRegExp("a+b$", 0).Check(text.get(), 0));
}

TEST_F(ConstraintCheck, BooleanDescriptorReadsValueBeforeTestingSets)
{
    CZuDTDBoolean b;
    CZuDVBoolean unset(&b, 0, nullptr, -1);
    try {
        b.Check(&unset, 0, nullptr);
        FAIL() << "an unset boolean must raise";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(ZU_ERR_UNDEFINED_VALUE, e.GetCode());
    }
}

TEST_F(ConstraintCheck, PermittedCharactersOfDescriptor)
{
    CZuDTDCharStr t;
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'c'});
    t.GetNewSetTyped()->GetPart2().m_alphabets.push_back(alt);
    EXPECT_TRUE(ZuIsCharPermitted(&t, 'b'));
    EXPECT_FALSE(ZuIsCharPermitted(&t, 'd'));
    EXPECT_TRUE(ZuIsCharPermittedCached(&t, 'a'));
    EXPECT_FALSE(ZuIsCharPermittedCached(&t, 'z'));
    EXPECT_EQ(DWORD{'a'}, ZuGetFirstChar(*ZuGetAlphabetSet(&t)));
}

// A record type CODES {id key, val} with rows (1, 10) and (2, 20); a structure whose member
// "value" is related to its member "id" through the table.
struct Related
{
    CZuDTDInteger idDTD{FALSE, 8, TRUE, 0};
    CZuDTDInteger valDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue idType{&idDTD};
    CZuIOCFTFixedTypeValue valType{&valDTD};
    CZuIOClass cls{CZuIdentified("CODES")};
    CZuIOSet set{&cls, "Codes"};
    CZuDTDStruct s;
    Related()
    {
        cls.AddField(CZuIdentified("id"), &idType, 0, 1);
        cls.AddField(CZuIdentified("val"), &valType, 0, 0);
        for (int64_t i : {1, 2}) {
            auto r = std::make_unique<CZuIO>(&cls, "row");
            r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(i, &idDTD), 0));
            r->SetCell(1, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(i * 10, &valDTD), 0));
            set.AddRecord(std::move(r));
        }
        CZuDCInteger* idSet = idDTD.GetNewSetTyped();
        idSet->SetTableBinding(&cls, 0);
        idSet->m_objSets.push_back(&set);
        CZuDCInteger* valSet = valDTD.GetNewSetTyped();
        valSet->SetTableBinding(&cls, 1);
        CZuDCComponentRelation* rel = valSet;
        rel->AddSet(&set, std::vector<CZuDCComponentRelation::CCompRel>{CZuDCComponentRelation::CCompRel(1, "id")});
        s.AddMbr(CZuIdentified("id"), &idDTD, FALSE, nullptr);
        s.AddMbr(CZuIdentified("value"), &valDTD, FALSE, nullptr);
    }
};

TEST_F(ConstraintCheck, ComponentRelationSelectsTheRowOfTheRelatedMember)
{
    Related r;
    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(r.s.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0))->SetVal(1);
    auto* value = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(1, 0));
    value->SetVal(10);
    EXPECT_TRUE(r.valDTD.Check(value, 0, nullptr));
    value->SetVal(30);
    EXPECT_FALSE(r.valDTD.Check(value, 0, nullptr));
    // A value of the column that the related row does not hold is rejected too.
    value->SetVal(20);
    EXPECT_FALSE(r.valDTD.Check(value, 0, nullptr));
    static_cast<CZuDVInteger*>(v->GetSubVal(0))->SetVal(2);
    EXPECT_TRUE(r.valDTD.Check(value, 0, nullptr));
    EXPECT_TRUE(r.valDTD.GetAt(1)->Conform(value));
    EXPECT_EQ(20, value->GetVal());
}

} // namespace
