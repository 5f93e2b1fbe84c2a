#include "datatypes/records/IORecords.h"
#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

#include <random>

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

namespace {

// Cells of classes derived from the layer's own, and a cell class of its own: rows find them
// through the general cast, as they find the layer's exact classes.
class CDerivedFixedCell : public CZuIOCFVFixedTypeValue
{
public:
    using CZuIOCFVFixedTypeValue::CZuIOCFVFixedTypeValue;
};

class CDerivedTypeCell : public CZuIOCFVType
{
public:
    using CZuIOCFVType::CZuIOCFVType;
};

// Matches the integers of its number; a key of its own class that equals no value.
class COwnCell : public CZuIOCFV
{
public:
    explicit COwnCell(int64_t n) : CZuIOCFV(CZuDTDInteger::Default(), 0, nullptr, -1), m_n(n) {}
    void CopyValFrom(const CZuDV*, DWORD) override {}
    BOOL MatchesVal(const CZuDV* val) const override
    {
        const auto* i = dynamic_cast<const CZuDVInteger*>(val);
        return i && !i->IsUndefined() && i->GetVal() == m_n;
    }
    void AssignTo(CZuDV*) const override {}

private:
    int64_t m_n;
};

// The number a cell gives a key look-up: a defined integer of a fixed-value cell of any class.
bool KeyNumberOf(const CZuIOCFV* cell, int64_t& n)
{
    const auto* f = dynamic_cast<const CZuIOCFVFixedTypeValue*>(cell);
    const auto* i = f ? dynamic_cast<const CZuDVInteger*>(f->GetVal()) : nullptr;
    if (!i || i->IsUndefined()) return false;
    n = i->GetVal();
    return true;
}

// Rows of random cell classes in a key column, a scanned column and a plain member that is no
// cell: every cell is the one the general cast finds, a key look-up answers the last row whose
// key equals the number (when it lies from the first row asked on), a scan the first matching row.
TEST(IORecordCells, CellsOfEveryClassAreFoundAsByTheGeneralCast)
{
    CZuIOCFTFixedTypeValue codeType{CZuDTDInteger::Default()};
    CZuIOClass cls(CZuIdentified("Mixed"));
    cls.AddField(CZuIdentified("code"), &codeType, 0, 1);
    cls.AddField(CZuIdentified("Type"), CZuIOCFTType::Default(), 1, 0);
    cls.AddField(CZuIdentified("flag"), &codeType, 1, 0);
    cls.AddMbr(CZuIdentified("plain"), CZuDTDInteger::Default(), FALSE, nullptr);
    std::mt19937 rng(20261228);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto makeCell = [&](int form, int64_t n) -> std::unique_ptr<CZuIOCFV> {
        switch (form) {
        case 0: return std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(n, nullptr), 0);
        case 1: return std::make_unique<CDerivedFixedCell>(std::make_unique<CZuDVInteger>(n, nullptr), 0);
        case 2: return std::make_unique<CZuIOCFVType>(nullptr, "T");
        case 3: return std::make_unique<CDerivedTypeCell>(nullptr, "T");
        case 4: return std::make_unique<COwnCell>(n);
        case 5: return std::make_unique<CZuIOCFVFixedTypeValue>(CZuDTDInteger::Default()->CreateDV(0, nullptr, -1), 0);
        default: return nullptr; // the cell the field type made
        }
    };
    for (int round = 0; round < 300; ++round) {
        CZuIOSet set(&cls, "Rows");
        const int rows = pick(9);
        for (int r = 0; r < rows; ++r) {
            auto row = std::make_unique<CZuIO>(&cls, "row");
            for (int32_t field : {0, 2})
                if (std::unique_ptr<CZuIOCFV> cell = makeCell(pick(7), pick(4))) row->SetCell(field, std::move(cell));
            if (std::unique_ptr<CZuIOCFV> cell = makeCell(2 + pick(2), 0)) row->SetCell(1, std::move(cell));
            set.AddRecord(std::move(row));
        }
        for (int r = 0; r < rows; ++r)
            for (int32_t field = -1; field <= 4; ++field)
                ASSERT_EQ(
                    set.GetRow(r)->GetCell(field),
                    dynamic_cast<CZuIOCFV*>(field >= 0 && field < 4 ? set.GetRow(r)->GetSubValAt(field) : nullptr))
                    << round << " row " << r << " field " << field;
        for (int64_t n = 0; n < 5; ++n) {
            const CZuDVInteger probe(n, nullptr);
            const CZuDV* key = &probe;
            int32_t last = -1;
            for (int r = 0; r < rows; ++r) {
                int64_t k = 0;
                if (KeyNumberOf(set.GetRow(r)->GetCell(0), k) && k == n) last = r;
            }
            for (int32_t first = 0; first <= rows; ++first) {
                const int32_t code = 0;
                EXPECT_EQ(set.FindRow(&code, &key, 1, first), last >= first ? last : -1) << round << " key " << n;
                const int32_t flag = 2;
                int32_t scanned = -1;
                for (int r = first; r < rows && scanned < 0; ++r)
                    if (const CZuIOCFV* cell = dynamic_cast<CZuIOCFV*>(set.GetRow(r)->GetSubValAt(2));
                        cell && cell->MatchesVal(&probe))
                        scanned = r;
                EXPECT_EQ(set.FindRow(&flag, &key, 1, first), scanned) << round << " flag " << n;
            }
        }
    }
}

} // namespace
