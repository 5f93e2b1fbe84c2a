// The table constraints a descriptor keeps (the set that governs table look-ups and the component
// relation of its trailing table sets): every change of the sets or of their tables makes the
// kept answers follow, so that change marking never works with a table that is gone or misses
// one that was added.
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using CCompRel = CZuDCComponentRelation::CCompRel;

// Record type CODES {id key, val} with one row (1, 10); "id" and "val" are 8-bit integers.
struct TableDCs : ::testing::Test
{
    CZuDTDInteger idDTD{FALSE, 8, TRUE, 0};
    CZuDTDInteger valDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue idType{&idDTD};
    CZuIOCFTFixedTypeValue valType{&valDTD};
    CZuIOClass cls{CZuIdentified("CODES")};
    CZuIOSet setA{&cls, "A"};
    CZuIOSet setB{&cls, "B"};

    void SetUp() override
    {
        cls.AddField(CZuIdentified("id"), &idType, 0, 1);
        cls.AddField(CZuIdentified("val"), &valType, 0, 0);
        auto r = std::make_unique<CZuIO>(&cls, "row");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(1, &idDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(10, &valDTD), 0));
        setA.AddRecord(std::move(r));
    }
    CZuDCInteger* BoundSet(CZuDTDInteger& dtd, int32_t field)
    {
        CZuDCInteger* set = dtd.GetNewSetTyped();
        set->SetTableBinding(&cls, field);
        return set;
    }
};

// The kept answers equal those worked out from the sets now.
void ExpectCurrent(const CZuDTD& dtd)
{
    EXPECT_EQ(dtd.FindLastTableDC(), dtd.GetLastTableDC());
    EXPECT_EQ(dtd.FindLastCompRelDC(), dtd.GetLastCompRelDC());
}

struct CMutator
{
    const char* name;
    // Prepares the descriptor (its answers are then asked once and kept), then changes it.
    std::function<void(TableDCs&, CZuDTDInteger&)> prepare;
    std::function<void(TableDCs&, CZuDTDInteger&)> change;
    bool tableAfter;   // a governing table after the change
    bool compRelAfter; // a component relation after the change
};

const CMutator kMutators[] = {
    {"simple-table AddSet", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 0); },
     [](TableDCs& f, CZuDTDInteger& d) { d.GetSetAt(0)->CZuDCSimpleTable::AddSet(&f.setA); }, true, false},
    {"object set pushed on the simple table", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 0); },
     [](TableDCs& f, CZuDTDInteger& d) { d.GetSetAt(0)->m_objSets.push_back(&f.setA); }, true, false},
    {"object sets assigned", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 0); },
     [](TableDCs& f, CZuDTDInteger& d) {
         CZuDCInteger other;
         other.m_objSets.push_back(&f.setB);
         d.GetSetAt(0)->m_objSets = other.m_objSets;
     },
     true, false},
    {"relation AddSet with relations", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 1); },
     [](TableDCs& f, CZuDTDInteger& d) {
         d.GetSetAt(0)->CZuDCComponentRelation::AddSet(&f.setA, std::vector<CCompRel>{CCompRel(0, "id")});
     },
     true, true},
    {"relation AddSet with a path", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 1); },
     [](TableDCs& f, CZuDTDInteger& d) { d.GetSetAt(0)->CZuDCComponentRelation::AddSet(&f.setA, "id"); }, true, true},
    {"relation set pushed",
     [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 1)->m_rels = std::vector<CCompRel>{CCompRel(0, "id")}; },
     [](TableDCs& f, CZuDTDInteger& d) { d.GetSetAt(0)->m_relSets.push_back(&f.setA); }, true, true},
    {"relations assigned", [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 1)->m_relSets.push_back(&f.setA); },
     [](TableDCs&, CZuDTDInteger& d) { d.GetSetAt(0)->m_rels = std::vector<CCompRel>{CCompRel(0, "id")}; }, true, true},
    {"set appended after the table sets",
     [](TableDCs& f, CZuDTDInteger& d) { f.BoundSet(d, 1)->CZuDCComponentRelation::AddSet(&f.setA, "id"); },
     [](TableDCs&, CZuDTDInteger& d) { d.GetNewSetTyped()->AddNumber(7); }, true, false},
};

TEST_F(TableDCs, EveryChangeOfTheSetsIsFollowed)
{
    for (const CMutator& m : kMutators) {
        SCOPED_TRACE(m.name);
        CZuDTDInteger dtd(FALSE, 8, TRUE, 0);
        m.prepare(*this, dtd);
        ExpectCurrent(dtd); // asked once: the answers are kept from here
        m.change(*this, dtd);
        ExpectCurrent(dtd);
        EXPECT_EQ(m.tableAfter, dtd.GetLastTableDC() != nullptr);
        EXPECT_EQ(m.compRelAfter, dtd.GetLastCompRelDC() != nullptr);
    }
}

TEST_F(TableDCs, ACopyAnswersWithItsOwnSets)
{
    BoundSet(valDTD, 1)->CZuDCComponentRelation::AddSet(&setA, "id");
    ASSERT_NE(nullptr, valDTD.GetLastCompRelDC());
    std::unique_ptr<CZuDTD> copy = valDTD.Clone(FALSE);
    ExpectCurrent(*copy);
    ASSERT_NE(nullptr, copy->GetLastCompRelDC());
    EXPECT_NE(valDTD.GetLastCompRelDC(), copy->GetLastCompRelDC());
    ExpectCurrent(valDTD);
}

// A value marked before its type's relation existed, marked again after: the relation now
// derives the related member (the answer kept by the first marking is not used).
TEST_F(TableDCs, MarkingUsesARelationAddedAfterAnEarlierMarking)
{
    BoundSet(idDTD, 0)->CZuDCSimpleTable::AddSet(&setA);
    CZuDCInteger* valSet = BoundSet(valDTD, 1);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("id"), &idDTD, FALSE, nullptr);
    s.AddMbr(CZuIdentified("value"), &valDTD, FALSE, nullptr);
    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(s.CreateDV(0, nullptr, -1));
    auto* id = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0));
    auto* value = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(1, 0));
    value->SetVal(99);
    id->SetVal(1);
    EXPECT_EQ(nullptr, valDTD.GetLastCompRelDC());
    EXPECT_EQ(99, value->GetVal());

    valSet->CZuDCComponentRelation::AddSet(&setA, "id");
    id->MarkChanged(TRUE);
    EXPECT_EQ(10, value->GetVal());
}

} // namespace
