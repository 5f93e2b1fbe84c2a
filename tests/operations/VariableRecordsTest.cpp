#include "../support/ArchiveBytes.h"
#include "RecordTestSupport.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "foundation/errors/ArchiveException.h"
#include "operations/records/OperationsInstall.h"
#include "operations/records/VariableRecords.h"

#include <gtest/gtest.h>

using namespace recordtest;
using zutest::HexOf;
using zutest::LoadFromBytes;
using zutest::StoreToBytes;

namespace {

CZuUDVar Load(const std::vector<uint8_t>& bytes)
{
    CZuUDVar var;
    LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVar(ar, var); });
    return var;
}

std::vector<uint8_t> Store(CZuUDVar& var)
{
    return StoreToBytes([&](CArchive& ar) { ZuSerializeUDVar(ar, var); });
}

// The tail of a current record: origin -1, definition source {1, -1}, two empty arrays.
CBytes& Tail(CBytes& b)
{
    return b.I32(-1).Byte(1).I32(-1).Count(0).Count(0);
}

TEST(VariableRecords, IntegerVariableIsWrittenByteForByte)
{
    CZuUDVar var;
    var.m_ident = CZuIdentified("n", nullptr, "a counter");
    ZuVarSetType(var, 1, CZuDTDInteger::Default());
    ZuVarSetScope(var, 1);
    ASSERT_EQ(ZuVarSetInitialValueFromText(var, 1, "5"), 1);
    CBytes want;
    want.Byte(8).Byte(2).Str("n").Str("a counter").Byte(0).Byte(1).Str("5");
    Tail(want);
    const auto got = Store(var);
    EXPECT_EQ(HexOf(got), HexOf(want.b));
    const CZuUDVar back = Load(got);
    EXPECT_EQ(back.GetName(), "n");
    EXPECT_EQ(back.m_pDTD, CZuDTDInteger::Default());
    ASSERT_TRUE(back.m_pVal);
    EXPECT_EQ(back.m_pVal->GetText(), "5");
    EXPECT_EQ(ZuVarGetScope(back), 1);
    EXPECT_TRUE(back.IsOwn());
    EXPECT_EQ(HexOf(Store(const_cast<CZuUDVar&>(back))), HexOf(got));
}

TEST(VariableRecords, DeclaredLikeFieldRecord)
{
    CTestRegistry& r = Registry();
    std::unique_ptr<CZuDV> pdu = r.msg->CreateDV(16, nullptr, -1);
    CZuDV* field = pdu->GetSubValAt(0);
    ASSERT_TRUE(field);
    CZuUDVar var;
    var.m_ident = CZuIdentified("v");
    var.m_pVal2.reset();
    ZuVarDeclareLikeField(var, field);
    var.m_pVal2.reset(); // no PDU value: the record carries byte 0
    EXPECT_EQ(var.m_pDTD, nullptr);
    ASSERT_EQ(var.m_likePath.GetSize(), 1);
    EXPECT_EQ(var.m_likePath[0], "a");
    ASSERT_TRUE(ZuVarGetDTD(var));
    ASSERT_EQ(ZuVarSetInitialValueFromText(var, 1, "7"), 1);
    CBytes want;
    want.Byte(8).Byte(0).Str("v").Str("").Byte(255).Str("").Type("Demo", "Msg").Count(1).Str("a").Byte(0);
    want.Byte(1).Str("7");
    Tail(want);
    const auto got = Store(var);
    EXPECT_EQ(HexOf(got), HexOf(want.b));
    const CZuUDVar back = Load(got);
    EXPECT_EQ(back.m_likeType.GetName(), "Demo.Msg");
    ASSERT_TRUE(back.m_pVal);
    EXPECT_EQ(back.m_pVal->GetText(), "7");
}

TEST(VariableRecords, OldArrayListsAndDroppedStrings)
{
    Registry();
    auto v5 = [](const char* initial) {
        CBytes b;
        b.Byte(5).I32(0).Str("arr").Str("").Str("").Type("Demo", "Msg").Count(1).Str("arr").Str(initial);
        b.I32(3).Byte(1).I32(-1).Count(1).I32(4).Count(1).Byte(1).I32(0);
        return Load(b.b);
    };
    const CZuUDVar ok = v5("1, \"2\" ,'3'");
    ASSERT_TRUE(ok.m_pVal);
    auto* arr = dynamic_cast<CZuDVArray*>(ok.m_pVal.get());
    ASSERT_TRUE(arr);
    ASSERT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(arr->GetElement(2)->GetText(), "3");
    EXPECT_EQ(ok.m_nOrigin, 3);
    ASSERT_EQ(ok.m_indices.GetSize(), 1);
    EXPECT_EQ(ok.m_indices[0], 4);
    ASSERT_EQ(ok.m_defSrcs.GetSize(), 1);
    EXPECT_EQ(ok.m_defSrcs[0].m_nValue, 0);
    EXPECT_FALSE(v5("1, x").m_pVal);

    // Version 3: a string after the origin is read and dropped; the definition source is -1.
    const CZuUDVar v3 = Load(CBytes().Byte(3).I32(4).Str("g").Str("").Str("Integer").Str("12").I32(2).Str("gone").b);
    EXPECT_EQ(v3.m_pDTD, CZuDTDInteger::Default());
    ASSERT_TRUE(v3.m_pVal);
    EXPECT_EQ(v3.m_pVal->GetText(), "12");
    EXPECT_EQ(v3.m_dwFlags, 4u);
    EXPECT_EQ(v3.m_nOrigin, 2);
    EXPECT_EQ(v3.m_defSrc.m_nValue, -1);
    // Version 0: no origin.
    const CZuUDVar v0 = Load(CBytes().Byte(0).I32(0).Str("s").Str("").Str("CharStr").Str("hi").b);
    EXPECT_EQ(v0.m_nOrigin, -1);
    ASSERT_TRUE(v0.m_pVal);
    EXPECT_EQ(v0.m_pVal->GetText(), "hi");
}

TEST(VariableRecords, UnknownTypeNamesLeaveTheVariableTypeless)
{
    Registry();
    // An old record: the initial text does not parse without a type; the rest reads on.
    const CZuUDVar old =
        Load(CBytes().Byte(5).I32(0).Str("u").Str("").Str("Bogus").Str("9").I32(6).Byte(1).I32(2).Count(0).Count(0).b);
    EXPECT_EQ(old.m_pDTD, nullptr);
    EXPECT_TRUE(old.m_likeType.IsEmpty());
    EXPECT_FALSE(old.m_pVal);
    EXPECT_EQ(old.m_nOrigin, 6);
    EXPECT_EQ(old.m_defSrc.m_nValue, 2);
    // A current record without an initial value reads on; with one it cannot be delimited.
    CBytes none;
    none.Byte(8).Byte(0).Str("u").Str("").Byte(255).Str("Bogus").Byte(0);
    Tail(none);
    EXPECT_EQ(Load(none.b).m_pDTD, nullptr);
    CBytes with;
    with.Byte(8).Byte(0).Str("u").Str("").Byte(255).Str("Bogus").Byte(1).Str("9");
    Tail(with);
    try {
        Load(with.b);
        ADD_FAILURE();
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_strDataTypeName, "Bogus");
    }
    // "Any" names the any type itself.
    CBytes any;
    any.Byte(8).Byte(0).Str("a").Str("").Byte(255).Str("any").Byte(0);
    Tail(any);
    EXPECT_EQ(Load(any.b).m_pDTD, CZuDTDAny::Default());
}

// The records that cannot be read name the file they come from.
TEST(VariableRecords, UnreadableRecordsNameTheFile)
{
    Registry();
    CBytes with;
    with.Byte(8).Byte(0).Str("u").Str("").Byte(255).Str("Bogus").Byte(1).Str("9");
    Tail(with);
    const std::vector<std::vector<uint8_t>> records = {CBytes().Byte(9).b,
                                                       CBytes().Byte(8).Byte(0).Str("x").Str("").Byte(7).b, with.b};
    for (const std::vector<uint8_t>& bytes : records) {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = "/tmp/vars.qdl";
        CZuUDVar var;
        try {
            ZuSerializeUDVar(ar, var);
            ADD_FAILURE() << HexOf(bytes);
        } catch (const CZuArchiveException& e) {
            EXPECT_EQ(e.m_strFileName, "/tmp/vars.qdl") << HexOf(bytes);
            EXPECT_EQ(e.GetErrorMessage().Find("\"/tmp/vars.qdl\" file "), 0) << HexOf(bytes);
        }
    }
}

TEST(VariableRecords, NewerVersionsAndTruncation)
{
    EXPECT_THROW(Load(CBytes().Byte(9).b), CZuArchiveException);
    EXPECT_THROW(Load(CBytes().Byte(8).Byte(0).Str("x").b), CArchiveException);
    EXPECT_THROW(Load(CBytes().Byte(8).Byte(0).Str("x").Str("").Byte(7).b), CZuArchiveException);
}

TEST(VariableRecords, SettersFollowTheTypeRules)
{
    CZuUDVar var;
    ZuVarSetType(var, 1, CZuDTDInteger::Default());
    EXPECT_FALSE(var.m_pVal); // keepNoInitial with none
    ZuVarSetType(var, 0, CZuDTDInteger::Default());
    ASSERT_TRUE(var.m_pVal); // the default type's default value
    ASSERT_EQ(ZuVarSetInitialValueFromText(var, 1, "42"), 1);
    ZuVarSetType(var, 1, CZuDTDReal::Default());
    ASSERT_TRUE(var.m_pVal);
    EXPECT_EQ(var.m_pDTD, CZuDTDReal::Default());
    ZuVarSetType(var, 1, CZuDTDArray::Default());
    EXPECT_FALSE(var.m_pVal); // a non-primitive type drops it
    EXPECT_EQ(ZuVarSetInitialValueFromText(var, 1, "1"), 0);
    ZuVarSetType(var, 1, CZuDTDCharStr::Default());
    EXPECT_EQ(ZuVarSetInitialValueFromText(var, 1, "abc"), 1);
    EXPECT_EQ(ZuVarSetInitialValueFromText(var, 0, nullptr), 1);
    EXPECT_FALSE(var.m_pVal);
    ZuVarSetScope(var, 2); // a constant gets the default value
    EXPECT_TRUE(var.m_pVal);
    EXPECT_EQ(ZuVarGetScope(var), 2);
    ZuVarSetType(var, 1, CZuDTDInteger::Default());
    ZuVarSetInitialValueFromText(var, 1, "3");
    std::unique_ptr<CZuDV> other = CZuDTDInteger::Default()->CreateDV(0, nullptr, -1);
    other->SetValueFromText("8", nullptr, TRUE);
    ZuVarSetInitialValue(var, other.get());
    EXPECT_EQ(var.m_pVal->GetText(), "8");
    EXPECT_NE(var.m_pVal.get(), other.get());
    ZuVarSetInitialValue(var, nullptr);
    EXPECT_FALSE(var.m_pVal);
}

TEST(VariableRecords, SetsAndTextIncludes)
{
    CZuEngineRecords::CUDVars vars;
    for (const char* n : {"a", "b"}) {
        CZuUDVar v;
        v.m_ident = CZuIdentified(n);
        ZuVarSetType(v, 0, CZuDTDCharStr::Default());
        vars.Add(v);
    }
    const auto bytes = StoreToBytes([&](CArchive& ar) { ZuSerializeUDVars(ar, vars); });
    CZuEngineRecords::CUDVars back;
    back.Add(CZuUDVar());
    LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVars(ar, back); });
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Find("B"), 1);

    CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled> groups;
    groups.SetSize(1);
    groups[0].m_includes.Add(CZuTextInclude{"defs.txt", "parse.vbs"});
    groups[0].m_nValue = 3;
    groups[0].m_nValue2 = 7;
    const auto gb = StoreToBytes([&](CArchive& ar) { ZuSerializeTextIncludes(ar, groups); });
    CBytes want;
    want.Count(1).Byte(1).Count(1).Str("defs.txt").Str("parse.vbs").I32(3).I32(7);
    EXPECT_EQ(HexOf(gb), HexOf(want.b));
    CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled> gback;
    LoadFromBytes(gb, [&](CArchive& ar) { ZuSerializeTextIncludes(ar, gback); });
    ASSERT_EQ(gback.GetSize(), 1);
    EXPECT_TRUE(gback[0].m_includes[0] == groups[0].m_includes[0]);
    EXPECT_EQ(gback[0].m_nValue, 3);
    EXPECT_EQ(gback[0].m_nValue2, 7);
}

} // namespace

namespace {

TEST(VariableRecords, CopiesGoThroughTheInstalledValueSetter)
{
    ZuInstallOperations();
    CZuUDVar var;
    ZuVarSetType(var, 0, CZuDTDInteger::Default());
    ZuVarSetInitialValueFromText(var, 1, "11");
    const CZuUDVar copy(var);
    ASSERT_TRUE(copy.m_pVal);
    EXPECT_NE(copy.m_pVal.get(), var.m_pVal.get());
    EXPECT_EQ(copy.m_pVal->GetText(), "11");
}

} // namespace

namespace {

// A stand-in value archive: keeps clones in a table and writes their positions.
std::vector<std::unique_ptr<CZuDV>>& Kept()
{
    static std::vector<std::unique_ptr<CZuDV>> kept;
    return kept;
}

void FakeValueArchive(CArchive& ar, std::unique_ptr<CZuDV>& slot, const CZuDTD*)
{
    if (ar.IsStoring()) {
        Kept().push_back(slot->Clone(0, 1));
        ar << static_cast<int32_t>(Kept().size() - 1);
    } else {
        int32_t i = 0;
        ar >> i;
        slot = Kept().at(static_cast<size_t>(i))->Clone(0, 1);
    }
}

TEST(VariableRecords, WholePduValuesGoThroughTheValueArchive)
{
    CTestRegistry& r = Registry();
    std::unique_ptr<CZuDV> pdu = r.msg->CreateDV(16, nullptr, -1);
    auto* arrField = dynamic_cast<CZuDVArray*>(pdu->GetSubValAt(2));
    ASSERT_TRUE(arrField);
    CZuUDVar var;
    ZuVarDeclareLikeField(var, arrField);
    ASSERT_EQ(var.m_likePath.GetSize(), 1);
    EXPECT_EQ(var.m_likePath[0], "arr");
    ASSERT_TRUE(var.m_pVal2);
    // The initial value: an array of two elements.
    std::unique_ptr<CZuDV> init = ZuVarGetDTD(var)->CreateDV(0, nullptr, -1);
    auto* arr = dynamic_cast<CZuDVArray*>(init.get());
    ASSERT_TRUE(arr);
    arr->SetSize(2);
    arr->GetElement(0)->SetValueFromText("1", nullptr, TRUE);
    arr->GetElement(1)->SetValueFromText("2", nullptr, TRUE);
    ZuVarSetInitialValue(var, init.get());

    // Without another archive the stack model's value record is used: the record is written.
    ZuSetVarValueArchive(nullptr);
    EXPECT_NO_THROW(Load(Store(var)));
    ZuSetVarValueArchive(&FakeValueArchive);
    Kept().clear();
    const auto bytes = Store(var);
    CBytes want;
    want.Byte(8).Byte(0).Str("").Str("").Byte(255).Str("").Type("Demo", "Msg").Count(1).Str("arr").Byte(1).I32(0);
    want.Byte(1).I32(1);
    Tail(want);
    EXPECT_EQ(HexOf(bytes), HexOf(want.b));
    // The whole value written for the initial value carries it in its field.
    auto* written = dynamic_cast<CZuDVArray*>(Kept().at(1)->GetSubValAt(2));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetSize(), 2);

    const CZuUDVar back = Load(bytes);
    ASSERT_TRUE(back.m_pVal2);
    ASSERT_TRUE(back.m_pVal);
    auto* backArr = dynamic_cast<CZuDVArray*>(back.m_pVal.get());
    ASSERT_TRUE(backArr);
    ASSERT_EQ(backArr->GetSize(), 2);
    EXPECT_EQ(backArr->GetElement(1)->GetText(), "2");
    ZuSetVarValueArchive(nullptr);
}

} // namespace
