#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/datatypes.h"
#include "datatypes/definition/TableColumns.h"
#include "datatypes/records/IORecords.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

namespace {

class ConstraintBuilding : public ::testing::Test
{
protected:
    void SetUp() override {}
};

TEST_F(ConstraintBuilding, SizeRangeOfOneSizeBecomesThatSize)
{
    CZuDCSize size;
    ZuAddSizeRange(size, CZuRangeInt(4, 4));
    EXPECT_EQ(1, size.GetSizeDC().GetValCount());
    EXPECT_EQ(0, size.GetSizeDC().GetRangeCount());
    ZuAddSizeRange(size, CZuRangeInt(4, 5));
    ZuAddSizeRange(size, CZuRangeInt(ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL, 4, 4));
    EXPECT_EQ(1, size.GetSizeDC().GetValCount());
    EXPECT_EQ(2, size.GetSizeDC().GetRangeCount());
}

TEST_F(ConstraintBuilding, RangesKeepTheOrderOfTheCalls)
{
    CZuDCIntRange r;
    ZuAddRangeUnsorted(r, CZuRangeInt(20, 30));
    ZuAddRangeUnsorted(r, CZuRangeInt(1, 2));
    EXPECT_STREQ("20..30 | 1..2", ZuDescribeDC(&r).GetText());
}

struct InvertCase
{
    std::vector<std::pair<DWORD, DWORD>> ranges;
    std::vector<std::pair<DWORD, DWORD>> expected;
};

TEST_F(ConstraintBuilding, InvertRangesKeepsTheUncoveredRuns)
{
    const InvertCase cases[] = {
        {{{0, 4}, {6, 9}}, {{5, 5}, {10, 255}}},     {{}, {{0, 255}}}, {{{0, 254}}, {{255, 255}}}, {{{0, 255}}, {}},
        {{{10, 20}, {15, 30}}, {{0, 9}, {31, 255}}},
    };
    for (const InvertCase& c : cases) {
        CZuDCAlphabetAlt alt;
        for (auto [a, b] : c.ranges)
            alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, a, b});
        ZuInvertRanges(alt, 0, 255);
        ASSERT_EQ(c.expected.size(), alt.m_codeRanges.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(c.expected[i].first, alt.m_codeRanges[i].first);
            EXPECT_EQ(c.expected[i].second, alt.m_codeRanges[i].last);
            EXPECT_EQ(ZU_RANGE_CLOSED, alt.m_codeRanges[i].kind);
        }
    }
    CZuDCAlphabetAlt wide; // a whole 32-bit width is handled without visiting every code
    wide.m_codeRanges.push_back({ZU_RANGE_CLOSED, 0, 31});
    ZuInvertRanges(wide, 0, 0xFFFFFFFFu);
    ASSERT_EQ(1u, wide.m_codeRanges.size());
    EXPECT_EQ(32u, wide.m_codeRanges[0].first);
    EXPECT_EQ(0xFFFFFFFFu, wide.m_codeRanges[0].last);
}

TEST_F(ConstraintBuilding, AlphabetCollectsRangesThenStrings)
{
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 'a', 'c'});
    alt.AddOwnedVal(std::make_unique<CZuDVCharStr>("cab", CZuDTDCharStr::Default()));
    CZuDCAlphabet alphabet;
    EXPECT_EQ(0, ZuAddAlphabet(alphabet, alt));
    std::vector<DWORD> chars;
    ZuCollectChars(alphabet, chars);
    EXPECT_EQ((std::vector<DWORD>{'a', 'b', 'c', 'c', 'a', 'b'}), chars);
    CZuDCAlphabetAlt copy;
    ZuAppendAlphabet(copy, alt);
    EXPECT_EQ(1u, copy.m_codeRanges.size());
    ASSERT_EQ(1, copy.GetValCount());
    EXPECT_NE(alt.GetValAt(0), copy.GetValAt(0)); // a deep copy
}

TEST_F(ConstraintBuilding, ComponentPaths)
{
    CZuDCInnerMultiple::CComponents one(1);
    ZuAddComponentPath(one, {"x"}, nullptr);
    ASSERT_EQ(1u, one.Entries().size());
    EXPECT_STREQ("x", one.Entries()[0].strName);
    EXPECT_EQ(CZuDCInnerMultiple::present, one.Entries()[0].nPresence);
    EXPECT_EQ(nullptr, one.Entries()[0].pConstraint);

    CZuDCInnerMultiple::CComponents deep(1);
    ZuAddComponentPath(deep, {"a", "b", "c"}, 7);
    CZuDCInnerMultiple inner;
    ZuAddComponent(inner, 1, deep);
    EXPECT_STREQ("with ... a: present, with ... b: present, with ... c: present, = 7", ZuDescribeDC(&inner).GetText());
}

TEST_F(ConstraintBuilding, LastEntryOpensOneSetAndKeepsAnsweringIt)
{
    CZuDTDInteger t(FALSE, 32, FALSE, 0);
    CZuDCInteger* first = ZuGetLastEntry(t);
    ZuAddRangeUnsorted(*first, CZuRangeInt(1, 3));
    EXPECT_EQ(first, ZuGetLastEntry(t));
    EXPECT_EQ(2, t.GetCount());
}

TEST_F(ConstraintBuilding, NewSetOpensOnlyWhenTheLastIsUsedAndCarriesTableSettings)
{
    CZuDTDStruct s;
    s.GetNewSet();
    s.GetNewSet();
    EXPECT_EQ(1, s.GetCount());
    auto* set = s.GetNewSetTyped();
    CZuIOClass cls(CZuIdentified("CLS"));
    set->SetTableBinding(&cls, 2);
    set->AddOwnedVal(s.CreateDV(0, nullptr, -1));
    auto* second = s.GetNewSetTyped();
    EXPECT_EQ(2, s.GetCount());
    EXPECT_EQ(&cls, second->GetIOClass());
    EXPECT_EQ(2, second->GetFieldIdx());
    // Two markers without a set in between record one position.
    s.CZuDCStructSubtypeable::AddExtMarker();
    s.CZuDCStructSubtypeable::AddExtMarker();
    EXPECT_EQ(1, s.GetExtMarkerCount());
    EXPECT_TRUE(s.HasExtMarkerAt(1));
    EXPECT_FALSE(s.HasExtMarkerAt(0));
    EXPECT_EQ(s.GetLastSetOrEmpty(), second);
    EXPECT_EQ(CZuDTDStruct().GetLastSetOrEmpty(), CZuDTDStruct().GetLastSetOrEmpty());
    EXPECT_TRUE(CZuDTDStruct().GetLastSetOrEmpty()->IsEmptySet());
}

// A record type with a key column "code" and a non-key column "other".
struct Table
{
    CZuDTDInteger codeDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue codeType{&codeDTD};
    CZuIOClass cls{CZuIdentified("CODES")};
    CZuIOSet set{&cls, "Codes"};
    Table()
    {
        cls.AddField(CZuIdentified("code"), &codeType, 0, 1);
        cls.AddField(CZuIdentified("other"), &codeType, 1, 0);
        Row("first", 1, 10);
        Row("second", 2, 20);
        Row("third", 1, 30);
    }
    void Row(const char* name, int64_t code, int64_t other)
    {
        auto r = std::make_unique<CZuIO>(&cls, name);
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(code, &codeDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(other, &codeDTD), 0));
        set.AddRecord(std::move(r));
    }
};

TEST_F(ConstraintBuilding, KeyColumnGivesNamedValuesOnce)
{
    Table t;
    CZuDTDInteger code(FALSE, 8, TRUE, 0);
    code.CheckTableColumn(&t.set, 0, nullptr);
    ASSERT_EQ(2, code.GetNamedValCount());
    EXPECT_STREQ("first", code.GetNamedVal(0).ident.GetId());
    EXPECT_STREQ("second", code.GetNamedVal(1).ident.GetId());
    code.CheckTableColumn(&t.set, 1, nullptr); // not a key column
    EXPECT_EQ(2, code.GetNamedValCount());
}

TEST_F(ConstraintBuilding, TablePartOfADescriptorNamesItsColumn)
{
    Table t;
    CZuDTDInteger code(FALSE, 8, TRUE, 0);
    CZuDCInteger* set = ZuGetLastEntry(code);
    set->SetTableBinding(&t.cls, 0);
    ZuAddTableSet(*set, &t.set);
    EXPECT_EQ(2, code.GetNamedValCount());
    CZuDCSimpleTable freeStanding;
    freeStanding.SetTableBinding(&t.cls, 0);
    ZuAddTableSet(freeStanding, &t.set); // no descriptor to name
    EXPECT_EQ(1u, freeStanding.m_objSets.size());
    EXPECT_STREQ("CODES.&code from {Codes}", ZuDescribeDC(&freeStanding).GetText());
}

TEST_F(ConstraintBuilding, TypeColumnGivesOpenTypeOneAlternativePerId)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDOctetStr octets;
    CZuDTDInteger codeDTD(FALSE, 8, TRUE, 0);
    CZuIOCFTFixedTypeValue codeType(&codeDTD);
    CZuIOClass cls(CZuIdentified("IES"));
    cls.AddField(CZuIdentified("id"), &codeType, 0, 1);
    cls.AddField(CZuIdentified("Value"), CZuIOCFTType::Default(), 0, 0);
    CZuIOSet set(&cls, "IEs");
    auto row = [&](const char* name, CZuDTD* type, const char* typeName) {
        auto r = std::make_unique<CZuIO>(&cls, name);
        r->SetCell(0,
                   std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(int64_t{1}, &codeDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVType>(type, typeName));
        set.AddRecord(std::move(r));
    };
    row("first", &u8, "Small");
    row("second", &octets, "");
    row("third", &u8, "Small");
    CZuDTDOpen open;
    open.CheckTableColumn(&set, 1, nullptr);
    ASSERT_EQ(2, open.GetMbrCount());
    EXPECT_STREQ("Small", open.GetMbr(0).GetId());
    EXPECT_EQ(&u8, open.GetMbr(0).pDTD);
    EXPECT_STREQ("second", open.GetMbr(1).GetId()); // an empty type id takes the row's
    EXPECT_FALSE(open.IsExtensible());
}

TEST_F(ConstraintBuilding, MembersOfTheConstraintClasses)
{
    CZuDCSize size;
    size.AddRange(CZuRangeInt(3, 3));
    size.AddRange(CZuRangeInt(5, 9));
    EXPECT_STREQ("size (5..9 | 3)", ZuDescribeDC(&size).GetText());

    CZuDCAlphabetAlt alt;
    alt.AddRange({ZU_RANGE_CLOSED, 'x', 'z'});
    alt.AddRange({ZU_RANGE_CLOSED, 'a', 'a'});
    alt.AddOwnedVal(std::make_unique<CZuDVCharStr>("zq", CZuDTDCharStr::Default()));
    CZuDCAlphabet alphabet;
    EXPECT_EQ(0, alphabet.Add(alt));
    const CZuDCAlphabet::CCharTable& table = alphabet.GetCharTable();
    EXPECT_EQ((std::vector<DWORD>{'a', 'q', 'x', 'y', 'z', 'z'}), table.chars);
    EXPECT_EQ(5, table.index.at('z'));              // a repeated code maps to its last position
    EXPECT_EQ(&table, &alphabet.GetCharTable());    // built once
    EXPECT_EQ(DWORD{'z'}, alphabet.GetFirstChar()); // the first string's first character

    CZuDCInnerMultiple::CComponents list(1);
    list.AddPath({"a", "b"});
    list.AddConstraintOnly("c", std::make_shared<CZuDCIntRange>(CZuRangeInt(1, 1)));
    CZuDCInnerMultiple inner;
    inner.AddComponent(1, list);
    EXPECT_EQ(1, inner.GetComponentCount());
    EXPECT_STREQ("with ... | with a: present, with ... b: present | with c 1", ZuDescribeDC(&inner).GetText());

    CZuDTDInteger t(FALSE, 16, FALSE, 0);
    CZuDCInteger* last = t.GetLastEntry();
    last->AddValCopy(std::make_unique<CZuDVInteger>(int64_t{9}, nullptr).get());
    EXPECT_EQ(last, t.GetLastEntry());
    EXPECT_STREQ("= 9", ZuDescribeDC(last).GetText());
}

} // namespace
