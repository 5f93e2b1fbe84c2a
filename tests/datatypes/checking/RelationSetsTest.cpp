// Component relations with relations of their own per object set.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/datatypes.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Record type CODES {id key, val} with sets A and B, and a structure {id, alt, value} whose value
// member has the type of the value column.
struct CodesWorld
{
    CZuDTDInteger idDTD{FALSE, 8, TRUE, 0};
    CZuDTDInteger valDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue idType{&idDTD};
    CZuIOCFTFixedTypeValue valType{&valDTD};
    CZuIOClass cls{CZuIdentified("CODES")};
    CZuIOSet setA{&cls, "A"};
    CZuIOSet setB{&cls, "B"};
    CZuDTDStruct s;
    CZuDCInteger* valSet = nullptr;

    // The two columns, and the rows (1, 10) in set A and (2, 20) in set B.
    void AddColumnsAndRows()
    {
        cls.AddField(CZuIdentified("id"), &idType, 0, 1);
        cls.AddField(CZuIdentified("val"), &valType, 0, 0);
        AddRow(setA, 1);
        AddRow(setB, 2);
    }
    // The value column's set, bound to the table, without relations yet.
    CZuDCComponentRelation* NewValueSet()
    {
        valSet = valDTD.GetNewSetTyped();
        valSet->SetTableBinding(&cls, 1);
        return valSet;
    }
    // The structure {id, alt, value}.
    void AddStructure()
    {
        s.AddMbr(CZuIdentified("id"), &idDTD, FALSE, nullptr);
        s.AddMbr(CZuIdentified("alt"), &idDTD, FALSE, nullptr);
        s.AddMbr(CZuIdentified("value"), &valDTD, FALSE, nullptr);
    }
    void AddRow(CZuIOSet& set, int64_t i)
    {
        auto r = std::make_unique<CZuIO>(&cls, "row");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(i, &idDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(i * 10, &valDTD), 0));
        set.AddRecord(std::move(r));
    }
};

// Set A holds (1, 10) and is selected by member "id", set B holds (2, 20) and is selected by
// member "alt".
struct TwoSets : ::testing::Test, CodesWorld
{
    void SetUp() override
    {
        AddColumnsAndRows();
        CZuDCInteger* idSet = idDTD.GetNewSetTyped();
        idSet->SetTableBinding(&cls, 0);
        idSet->m_objSets.push_back(&setA);
        idSet->m_objSets.push_back(&setB);
        CZuDCComponentRelation* rel = NewValueSet();
        rel->AddSet(&setA, "id");
        rel->AddSet(&setB, std::vector<CZuDCComponentRelation::CCompRel>{CZuDCComponentRelation::CCompRel(1, "alt")});
        AddStructure();
    }
};

TEST_F(TwoSets, EachSetIsSelectedByItsOwnRelations)
{
    ASSERT_EQ(2u, valSet->m_relSets.size());
    EXPECT_TRUE(valSet->m_objSets.empty()); // the simple-table part stays empty
    EXPECT_EQ(CString("id"), valSet->GetSetRels(0).at(0).strPath);
    EXPECT_EQ(0, valSet->GetSetRels(0).at(0).nLevel);
    EXPECT_EQ(CString("alt"), valSet->GetSetRels(1).at(0).strPath);

    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(s.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0))->SetVal(5); // no row of A
    static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(1, 0))->SetVal(2); // row of B
    auto* value = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(2, 0));
    value->SetVal(20);
    EXPECT_TRUE(valDTD.Check(value, 0, nullptr));
    value->SetVal(30);
    EXPECT_FALSE(valDTD.Check(value, 0, nullptr));
    EXPECT_TRUE(valSet->Conform(value));
    EXPECT_EQ(20, value->GetVal());

    // Set A's relation decides once its key is found.
    static_cast<CZuDVInteger*>(v->GetSubVal(0))->SetVal(1);
    EXPECT_TRUE(valSet->Conform(value));
    EXPECT_EQ(10, value->GetVal());
}

TEST_F(TwoSets, RelationRejectsAValueThatNoRelatedRowAllows)
{
    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(s.CreateDV(0, nullptr, -1));
    static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0))->SetVal(1); // row of A
    static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(1, 0))->SetVal(7); // no row of B
    auto* value = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(2, 0));
    value->SetVal(10);
    EXPECT_TRUE(valDTD.Check(value, 0, nullptr));
    // 20 is a value of the column, but not of the row that the relation selects.
    value->SetVal(20);
    EXPECT_FALSE(valDTD.Check(value, 0, nullptr));
    // With neither key found and no extensible set, nothing is accepted.
    static_cast<CZuDVInteger*>(v->GetSubVal(0))->SetVal(9);
    value->SetVal(10);
    EXPECT_FALSE(valDTD.Check(value, 0, nullptr));
}

TEST_F(TwoSets, DescriptionIsTheRelationsOwnText)
{
    EXPECT_STREQ("value should correspond to .id or .alt (formal set definition is: CODES.&val {A} {@.id} | "
                 "CODES.&val {B} {@..alt})",
                 ZuDescribeDC(valSet).GetText());
}

// The record type and sets of TwoSets with the relations of both sets given: a type of the
// value column and a structure {id, alt, value} whose value member has it.
struct RelWorld : CodesWorld
{
    RelWorld(const CZuDCComponentRelation::CCompRel& a, const CZuDCComponentRelation::CCompRel& b)
    {
        AddColumnsAndRows();
        CZuDCComponentRelation* rel = NewValueSet();
        rel->AddSet(&setA, std::vector<CZuDCComponentRelation::CCompRel>{a});
        rel->AddSet(&setB, std::vector<CZuDCComponentRelation::CCompRel>{b});
        AddStructure();
    }
};

// What the relation answers for a structure with the given member states (0: absent, 1: made
// but unset, else the number): the check, the conform and the refresh of the key, with the
// values they leave.
std::string RelOutcome(RelWorld& w, const int64_t (&members)[3])
{
    std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(w.s.CreateDV(0, nullptr, -1));
    for (int32_t i = 0; i < 3; ++i)
        if (members[i] != 0) {
            CZuDV* m = v->GetOrCreateSubVal(i, 0);
            if (members[i] != 1) static_cast<CZuDVInteger*>(m)->SetVal(members[i]);
        }
    auto* value = static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(2, 0));
    auto text = [&] {
        std::string t;
        for (int32_t i = 0; i < 3; ++i) {
            const auto* m = static_cast<const CZuDVInteger*>(v->GetSubVal(i));
            t += !m ? " -" : m->IsUndefined() ? " ?" : " " + std::to_string(m->GetVal());
        }
        return t;
    };
    std::string out;
    auto step = [&](const char* name, auto f) {
        try {
            out += std::string(name) + "=" + std::to_string(f());
        } catch (const CZuExceptionDV& e) {
            out += std::string(name) + "!" + std::to_string(e.GetCode());
        }
        out += text() + ";";
    };
    step("check", [&] { return w.valDTD.Check(value, 0, nullptr); });
    step("refresh", [&] { return ZuRefreshRelatedKey(value); });
    step("conform", [&] { return w.valSet->Conform(value); });
    step("check", [&] { return w.valDTD.Check(value, 0, nullptr); });
    return out;
}

TEST(RelationPaths, KeptRelationsAnswerAsFreshOnesWhileTheirTextsChange)
{
    // Path texts that name a member, name none, or cannot be read at all.
    const char* const texts[] = {"id", "alt", "value", "nosuch", "", "id[", "[0]", "*", "alt.x", "..", "id alt", "/a/"};
    std::mt19937 rng(20261228);
    auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<unsigned>(n)); };
    using CCompRel = CZuDCComponentRelation::CCompRel;
    RelWorld kept(CCompRel(0, "id"), CCompRel(1, "alt"));
    const int64_t states[] = {0, 1, 1, 2, 5, 10, 20, 30};
    for (int round = 0; round < 400; ++round) {
        // Changed now and then, in place (the kept form of the relation stays with it) or by
        // assignment of a new relation.
        CCompRel rels[2] = {kept.valSet->m_setRels[0][0], kept.valSet->m_setRels[1][0]};
        for (int32_t k = 0; k < 2; ++k) {
            if (pick(3) != 0) continue;
            CCompRel& r = kept.valSet->m_setRels[static_cast<size_t>(k)][0];
            const CCompRel changed(pick(3), texts[pick(static_cast<int>(std::size(texts)))]);
            if (pick(2) == 0) {
                r.strPath = changed.strPath;
                r.nLevel = changed.nLevel;
            } else {
                r = changed;
            }
            rels[k] = r;
        }
        RelWorld fresh(rels[0], rels[1]);
        for (int repeat = 0; repeat < 3; ++repeat) {
            const int64_t members[3] = {states[pick(5)], states[pick(5)], states[pick(8)]};
            const std::string expected = RelOutcome(fresh, members);
            ASSERT_EQ(expected, RelOutcome(kept, members))
                << "round " << round << ": @" << rels[0].nLevel << " '" << rels[0].strPath.GetString() << "', @"
                << rels[1].nLevel << " '" << rels[1].strPath.GetString() << "'";
        }
    }
}

} // namespace
