// Component relations with relations of their own per object set.
#include "datatypes/datatypes.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Record type CODES {id key, val}; set A holds (1, 10) and is selected by member "id", set B
// holds (2, 20) and is selected by member "alt".
struct TwoSets : ::testing::Test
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

    void SetUp() override
    {
        cls.AddField(CZuIdentified("id"), &idType, 0, 1);
        cls.AddField(CZuIdentified("val"), &valType, 0, 0);
        AddRow(setA, 1);
        AddRow(setB, 2);
        CZuDCInteger* idSet = idDTD.GetNewSetTyped();
        idSet->SetTableBinding(&cls, 0);
        idSet->m_objSets.push_back(&setA);
        idSet->m_objSets.push_back(&setB);
        valSet = valDTD.GetNewSetTyped();
        valSet->SetTableBinding(&cls, 1);
        CZuDCComponentRelation* rel = valSet;
        rel->AddSet(&setA, "id");
        rel->AddSet(&setB, std::vector<CZuDCComponentRelation::CCompRel>{CZuDCComponentRelation::CCompRel(1, "alt")});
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

} // namespace
