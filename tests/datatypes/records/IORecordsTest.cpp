#include "datatypes/records/IORecords.h"
#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

namespace {

// A record type with a key column "code" (integers) and a type column "Type".
struct IORecordsFixture : ::testing::Test
{
    IORecordsFixture() : cls(CZuIdentified("RRType"))
    {
        cls.AddField(CZuIdentified("code"), &codeType, 0, 1);
        cls.AddField(CZuIdentified("Type"), CZuIOCFTType::Default(), 1, 0);
        cls.AddField(CZuIdentified("flag"), &codeType, 1, 0);
    }

    std::unique_ptr<CZuIO> Row(int64_t code, const char* typeName, int64_t flag = 0)
    {
        auto r = std::make_unique<CZuIO>(&cls, "row");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(code, nullptr), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVType>(nullptr, typeName));
        r->SetCell(2, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(flag, nullptr), 0));
        return r;
    }

    CZuIOCFTFixedTypeValue codeType{CZuDTDInteger::Default()};
    CZuIOClass cls;
};

TEST_F(IORecordsFixture, KeyColumnFindsItsRow)
{
    CZuIOSet set(&cls, "Types");
    set.AddRecord(Row(1, "A"));
    set.AddRecord(Row(2, "B"));
    set.AddRecord(Row(5, "C"));
    CZuDVInteger five(int64_t{5}, nullptr);
    CZuDVInteger six(int64_t{6}, nullptr);
    const int32_t col = 0;
    const CZuDV* key = &five;
    EXPECT_EQ(set.FindRow(&col, &key, 1, 0), 2);
    EXPECT_EQ(set.FindRow(&col, &key, 1, 3), -1); // the row lies before the first row asked
    EXPECT_EQ(set.FindRowByKey(0, &five), set.GetRow(2));
    EXPECT_EQ(set.FindRowByKey(0, &six), nullptr);
    EXPECT_EQ(set.GetRow(1)->GetParent(), &set);
    EXPECT_EQ(set.GetRow(1)->GetIdxInParent(), 1);
}

TEST_F(IORecordsFixture, LaterRowWithEqualKeyWins)
{
    CZuIOSet set(&cls, "Types");
    set.AddRecord(Row(7, "A"));
    set.AddRecord(Row(7, "B"));
    CZuDVInteger seven(int64_t{7}, nullptr);
    EXPECT_EQ(set.FindRowByKey(0, &seven), set.GetRow(1));
}

TEST_F(IORecordsFixture, UndefinedKeyAndEmptySetFindNothing)
{
    CZuIOSet empty(&cls, "Empty");
    CZuDVInteger one(int64_t{1}, nullptr);
    EXPECT_EQ(empty.FindRowByKey(0, &one), nullptr);
    const int32_t cols[2] = {0, 2};
    const CZuDV* vals[2] = {&one, &one};
    EXPECT_EQ(empty.FindRow(cols, vals, 2, 0), -1);

    CZuIOSet set(&cls, "Types");
    set.AddRecord(Row(0, "A"));
    std::unique_ptr<CZuDV> undefined(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1));
    EXPECT_EQ(set.FindRowByKey(0, undefined.get()), nullptr);
}

TEST_F(IORecordsFixture, TwoColumnsScanRowsInOrder)
{
    CZuIOSet set(&cls, "Types");
    set.AddRecord(Row(1, "A", 0));
    set.AddRecord(Row(2, "B", 9));
    set.AddRecord(Row(2, "C", 9));
    CZuDVInteger two(int64_t{2}, nullptr);
    CZuDVInteger nine(int64_t{9}, nullptr);
    const int32_t cols[2] = {0, 2};
    const CZuDV* vals[2] = {&two, &nine};
    EXPECT_EQ(set.FindRow(cols, vals, 2, 0), 1);
    EXPECT_EQ(set.FindRow(cols, vals, 2, 2), 2);
}

TEST_F(IORecordsFixture, RecordOfAnotherTypeIsRefused)
{
    CZuIOClass other(CZuIdentified("Other"));
    other.AddField(CZuIdentified("x"), &codeType, 0, 1);
    CZuIOSet set(&cls, "Types");
    auto foreign = std::make_unique<CZuIO>(&other, "foreign");
    foreign->SetCell(0,
                     std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(int64_t{3}, nullptr), 0));
    try {
        set.AddRecord(std::move(foreign));
        FAIL() << "no error";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(set.GetRowCount(), 0);
    CZuDVInteger three(int64_t{3}, nullptr);
    EXPECT_EQ(set.FindRowByKey(0, &three), nullptr);
}

TEST_F(IORecordsFixture, NonKeyColumnsAreScanned)
{
    CZuIOClass plain(CZuIdentified("Plain"));
    plain.AddField(CZuIdentified("v"), &codeType, 0, 0);
    CZuIOSet set(&plain, "Plain");
    for (int64_t v : {4, 8}) {
        auto r = std::make_unique<CZuIO>(&plain, "r");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(v, nullptr), 0));
        set.AddRecord(std::move(r));
    }
    CZuDVInteger eight(int64_t{8}, nullptr);
    EXPECT_EQ(set.FindRowByKey(0, &eight), set.GetRow(1));
}

TEST(IOCells, AnyValueCellMatchesEverything)
{
    CZuIOCFVFixedTypeValue any(nullptr, 1);
    CZuDVInteger n(int64_t{42}, nullptr);
    EXPECT_TRUE(any.MatchesVal(&n));
    EXPECT_TRUE(any.MatchesVal(nullptr));
    CZuIOCFVFixedTypeValue absent(nullptr, 0);
    EXPECT_TRUE(absent.MatchesVal(nullptr));
    EXPECT_FALSE(absent.MatchesVal(&n));
    CZuIOCFVFixedTypeValue fixed(std::make_unique<CZuDVInteger>(int64_t{42}, nullptr), 0);
    EXPECT_TRUE(fixed.MatchesVal(&n));
    EXPECT_FALSE(fixed.MatchesVal(nullptr));
}

TEST(IOCells, TypeCellMatchesTheUnionAlternativeOfItsName)
{
    CZuDTDUnion u;
    u.AddAlt(CZuIdentified("Foo"), CZuDTDInteger::Default());
    u.AddAlt(CZuIdentified("Bar"), CZuDTDInteger::Default());
    std::unique_ptr<CZuDV> val(u.CreateDV(0, nullptr, -1));
    auto* uv = static_cast<CZuDVUnion*>(val.get());
    CZuIOCFVType foo(CZuDTDInteger::Default(), "Foo");
    uv->SelectAlt(0, 0);
    EXPECT_TRUE(foo.MatchesVal(uv));
    uv->SelectAlt(1, 0);
    EXPECT_FALSE(foo.MatchesVal(uv));
    foo.AssignTo(uv);
    EXPECT_EQ(uv->GetChosen(), 0);
    CZuDVInteger n(int64_t{1}, nullptr);
    EXPECT_FALSE(foo.MatchesVal(&n));
}

TEST(IOFieldTypes, SharedInstancesAndCompatibility)
{
    EXPECT_EQ(CZuIOCFTType::Default(), CZuIOCFTType::Default());
    EXPECT_TRUE(CZuIOCFTType::Default()->IsCompatibleWith(CZuIOCFTType::Default()));
    EXPECT_FALSE(CZuIOCFTType::Default()->IsCompatibleWith(CZuIOCFTFixedTypeValue::Default()));
    EXPECT_TRUE(CZuIOCFTFixedTypeValue::Default()->ConformDefault(nullptr));
    EXPECT_EQ(CZuIOCFTType::Default()->GetKindName(), CString());
    std::unique_ptr<CZuDV> cell(CZuIOCFTType::Default()->CreateDV(0, nullptr, -1));
    ASSERT_NE(dynamic_cast<CZuIOCFVType*>(cell.get()), nullptr);
    EXPECT_EQ(static_cast<CZuIOCFVType*>(cell.get())->GetTypeHeld(), nullptr);
}

} // namespace

namespace {

TEST(IOFieldTypes, TypeColumnDefaultConformMakesTheExtensionPresent)
{
    CZuDTDUnion closed;
    closed.AddAlt(CZuIdentified("A"), CZuDTDInteger::Default());
    std::unique_ptr<CZuDV> c(closed.CreateDV(0, nullptr, -1));
    EXPECT_FALSE(CZuIOCFTType::Default()->ConformDefault(c.get()));

    CZuDTDUnion open;
    open.AddAlt(CZuIdentified("A"), CZuDTDInteger::Default());
    open.CZuDTDMembered::AddExtMarker(nullptr, CZuIdentified("..."));
    std::unique_ptr<CZuDV> v(open.CreateDV(0, nullptr, -1));
    EXPECT_TRUE(CZuIOCFTType::Default()->ConformDefault(v.get()));
    auto* u = static_cast<CZuDVUnion*>(v.get());
    EXPECT_EQ(u->GetChosen(), -1);
    auto* any = dynamic_cast<CZuDVAny*>(u->GetChosenVal());
    ASSERT_NE(any, nullptr);
    auto* octets = dynamic_cast<CZuDVOctetStr*>(any->GetContained());
    ASSERT_NE(octets, nullptr);
    EXPECT_EQ(octets->GetLengthInBytes(), 1u);
}

} // namespace

namespace {

TEST_F(IORecordsFixture, FieldReferenceTypesAreBoundToTheirColumn)
{
    std::unique_ptr<CZuDTD> code(cls.MakeFieldRefDTD("code"));
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code->AsInteger(), nullptr);
    const CZuDCTable* table = dynamic_cast<const CZuDCTable*>(code->GetAt(code->GetCount() - 1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetIOClass(), &cls);
    EXPECT_EQ(table->GetFieldIdx(), 0);
    std::unique_ptr<CZuDTD> type(cls.MakeFieldRefDTD("Type"));
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->AsOpen(), nullptr);
    EXPECT_EQ(cls.MakeFieldRefDTD("nothing"), nullptr);
}

} // namespace
