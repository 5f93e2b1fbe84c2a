#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/datatypes.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/text/ValueText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SubValuePlaces : public ::testing::Test
{
protected:
    void SetUp() override {}
    static std::unique_ptr<CZuDV> Octets(int32_t n)
    {
        auto o = ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
        o->SetSize(n);
        return o;
    }
};

TEST_F(SubValuePlaces, ExtensibleStructureWithStrayDataPastTheEnd)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    for (const char* n : {"a", "b", "c"})
        s.AddMbr(CZuIdentified(n), &u8, TRUE, nullptr);
    s.AddExtMarker(nullptr, CZuIdentified());
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    v->SetPseudoSubVal(ZU_IDX_STRAY_PAST_END, Octets(2));
    EXPECT_EQ(5, ZuPlaceCount(v.get()));
    EXPECT_STREQ("...extensions", ZuPlaceName(v.get(), 3, TRUE));
    EXPECT_STREQ("extensions_", ZuPlaceName(v.get(), 3, FALSE));
    EXPECT_STREQ("[trailing stray data past PDU end]", ZuPlaceName(v.get(), 4, TRUE));
    EXPECT_STREQ("trailing_stray_data_past_pdu_end_", ZuPlaceName(v.get(), 4, FALSE));
    EXPECT_EQ(v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END), ZuPlaceAt(v.get(), 4));
    EXPECT_EQ(4, ZuPlaceIdxByName(v.get(), "TRAILING_STRAY_DATA_PAST_PDU_END_"));
    EXPECT_TRUE(ZuIsAbsentExtension(v.get(), 3));
    EXPECT_TRUE(ZuIsPlaceOptional(v.get(), 3));
    EXPECT_FALSE(ZuIsPlaceOptional(v.get(), 4));

    v->SetPseudoSubVal(ZU_IDX_RAW_DATA, Octets(1));
    EXPECT_EQ(1, ZuPlaceCount(v.get()));
    EXPECT_STREQ("[raw data]", ZuPlaceName(v.get(), 0, TRUE));
    EXPECT_EQ(0, ZuPlaceIdxByName(v.get(), "raw_data_"));
    EXPECT_EQ(-1, ZuPlaceIdxByName(v.get(), "RAW_DATA_"));
    EXPECT_FALSE(ZuIsPlaceOptional(v.get(), 0));
    EXPECT_FALSE(ZuIsAbsentExtension(v.get(), 0));
}

TEST_F(SubValuePlaces, ArrayFreePlaceAndSizeLimits)
{
    CZuDTDArray t(CZuDTDInteger::Default());
    t.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 2));
    std::unique_ptr<CZuDVArray> a = ZuDowncast<CZuDVArray>(t.CreateDV(0, nullptr, -1));
    a->SetSize(2);
    static_cast<CZuDVInteger*>(a->GetElement(1))->SetVal(42);
    EXPECT_EQ(3, ZuPlaceCount(a.get()));
    EXPECT_STREQ("[2]", ZuPlaceName(a.get(), 2, TRUE));
    EXPECT_TRUE(ZuIsPlaceOptional(a.get(), 2));
    EXPECT_TRUE(ZuIsAbsentExtension(a.get(), 2));
    CString message;
    EXPECT_FALSE(ZuSetPlacePresence(a.get(), 2, TRUE, &message));
    EXPECT_EQ(ZuFormat("size of this array must be <= 2.\n%s.", ZU_SEE_TYPE_DEFINITION), CString(message));
    EXPECT_TRUE(ZuSetPlacePresence(a.get(), 0, FALSE, &message));
    ASSERT_EQ(1, a->GetSize());
    EXPECT_EQ(42, static_cast<CZuDVInteger*>(ZuPlaceAt(a.get(), 0))->GetVal());
    EXPECT_FALSE(ZuSetPlacePresence(a.get(), 0, FALSE, &message));
    EXPECT_EQ(ZuFormat("size of this array must be >= 1.\n%s.", ZU_SEE_TYPE_DEFINITION), CString(message));
    EXPECT_EQ(7, ZuPlaceIdxByName(a.get(), "[7]"));
    EXPECT_EQ(-1, ZuPlaceIdxByName(a.get(), "[]"));
    EXPECT_EQ(-1, ZuPlaceIdxByName(a.get(), "[1x]"));
}

TEST_F(SubValuePlaces, IntegerStrayPlaces)
{
    CZuDVInteger v(int64_t{1}, nullptr);
    EXPECT_EQ(0, ZuPlaceCount(&v));
    v.SetPseudoSubVal(ZU_IDX_STRAY_PAST_END, Octets(1));
    EXPECT_EQ(0, ZuPlaceIdxByName(&v, "trailing_stray_data_past_pdu_end_"));
    v.SetPseudoSubVal(ZU_IDX_STRAY, Octets(1));
    EXPECT_EQ(2, ZuPlaceCount(&v));
    EXPECT_STREQ("[trailing stray data]", ZuPlaceName(&v, 0, TRUE));
    EXPECT_STREQ("[trailing stray data past PDU end]", ZuPlaceName(&v, 1, TRUE));
    EXPECT_EQ(1, ZuPlaceIdxByName(&v, "trailing_stray_data_past_pdu_end_"));
    EXPECT_EQ(-1, ZuPlaceIdxByName(&v, "Trailing_stray_data_"));
}

TEST_F(SubValuePlaces, UnionWithChosenAlternative)
{
    CZuDTDUnion u;
    for (const char* n : {"w", "x", "y", "z"})
        u.AddAlt(CZuIdentified(n), CZuDTDInteger::Default());
    std::unique_ptr<CZuDVUnion> v = ZuDowncast<CZuDVUnion>(u.CreateDV(0, nullptr, -1));
    v->SelectAlt(2, 0);
    EXPECT_EQ(2, ZuFirstPlaceIdx(v.get()));
    EXPECT_EQ(2, ZuLastPlaceIdx(v.get()));
    for (int32_t i : {0, 1, 3}) {
        EXPECT_TRUE(ZuIsPlaceOptional(v.get(), i));
        EXPECT_TRUE(ZuIsAbsentExtension(v.get(), i));
    }
    EXPECT_FALSE(ZuIsAbsentExtension(v.get(), 2));
    std::vector<CZuDV*> all;
    ZuCollectSubVals(v.get(), all);
    EXPECT_EQ(1u, all.size());
}

TEST_F(SubValuePlaces, AnyHoldingAValueOutsideItsTypes)
{
    CZuDTDDefaultPlaceHolder* ph = CZuDTDDefaultPlaceHolder::Instance();
    std::unique_ptr<CZuDVAny> v = ZuDowncast<CZuDVAny>(ph->CreateDV(0, nullptr, -1));
    v->SetContained(std::make_unique<CZuDVInteger>(int64_t{3}, nullptr));
    EXPECT_EQ(4, ZuPlaceCount(v.get()));
    EXPECT_STREQ("integer", ZuPlaceName(v.get(), 3, TRUE));
    EXPECT_EQ(v->GetContained(), ZuPlaceAt(v.get(), 3));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ZuIsAbsentExtension(v.get(), i));
    EXPECT_EQ(3, ZuPlaceIdxByName(v.get(), "Integer"));
    EXPECT_EQ(0, ZuPlaceIdxByName(v.get(), "OCTETSTR"));
}

TEST_F(SubValuePlaces, PresenceConditionText)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
    s.AddCondMbr(CZuIdentified("extra"), &u8, "kind", CZuDCTrue::Default(), nullptr);
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    EXPECT_STREQ("\"kind\" ...", ZuPlacePresenceCond(v.get(), 1));
    EXPECT_TRUE(ZuIsPlaceConditional(v.get(), 1));
    EXPECT_TRUE(ZuIsPlaceControlling(v.get(), 0));
    EXPECT_STREQ("", ZuPlacePresenceCond(v.get(), 0));
}

TEST_F(SubValuePlaces, LongTextOfOctetStrings)
{
    std::unique_ptr<CZuDV> o(Octets(33));
    int32_t prefixLen = 0;
    int32_t lines = 0;
    EXPECT_TRUE(ZuHasLongText(o.get(), &prefixLen, &lines));
    EXPECT_EQ(11, prefixLen);
    EXPECT_EQ(3, lines);
    CString prefix;
    std::vector<CString> text;
    EXPECT_TRUE(ZuGetLongText(o.get(), &prefix, &text));
    EXPECT_STREQ("33 octets: ", prefix);
    ASSERT_EQ(3u, text.size());
    EXPECT_EQ(16 * 3, text[0].GetLength()); // 16 octets, blanks between and one after
    EXPECT_EQ(' ', text[1][text[1].GetLength() - 1]);
    EXPECT_EQ(2, text[2].GetLength());
    std::unique_ptr<CZuDV> small(Octets(16));
    EXPECT_FALSE(ZuHasLongText(small.get(), nullptr, nullptr));
}

TEST_F(SubValuePlaces, ValueOperationsAnswerThePlaces)
{
    CZuDVInteger v(int64_t{1}, nullptr);
    v.SetPseudoSubVal(ZU_IDX_STRAY, Octets(1));
    EXPECT_EQ(1, v.GetSubValCount());
    EXPECT_STREQ("trailing_stray_data_", v.GetSubValName(0, TRUE));
    EXPECT_STREQ("[trailing stray data]", v.GetSubValName(0, FALSE));
    EXPECT_EQ(v.GetPseudoSubVal(ZU_IDX_STRAY), v.GetSubValAt(0));

    CZuDTDOpen open; // an open type without alternatives chooses none
    open.AddAlt(CZuIdentified("a"), CZuDTDInteger::Default());
    std::unique_ptr<CZuDVUnion> u = ZuDowncast<CZuDVUnion>(open.CreateDV(0, nullptr, -1));
    EXPECT_EQ(0, u->GetChosenAltIdx());
    EXPECT_EQ(0, u->GetLastSubValIdx());
    EXPECT_TRUE(u->IsAbsentExtension(0));
    std::unique_ptr<CZuDV> o(Octets(17));
    EXPECT_TRUE(o->HasLongText(nullptr, nullptr));
}

TEST_F(SubValuePlaces, RawDataOfATree)
{
    CZuDTDArray t(CZuDTDOctetStr::Default());
    std::unique_ptr<CZuDVArray> a = ZuDowncast<CZuDVArray>(t.CreateDV(0, nullptr, -1));
    a->SetSize(3);
    EXPECT_FALSE(ZuCollectRawData(a.get(), nullptr));
    EXPECT_TRUE(ZuCanHoldRawData(a->GetElement(1)));
    a->GetElement(1)->SetPseudoSubVal(ZU_IDX_RAW_DATA, Octets(1));
    a->GetElement(2)->SetPseudoSubVal(ZU_IDX_RAW_DATA, Octets(2));
    std::vector<CZuDV*> raw;
    EXPECT_TRUE(ZuCollectRawData(a.get(), &raw));
    EXPECT_EQ(2u, raw.size());
    a->SetPseudoSubVal(ZU_IDX_RAW_DATA, Octets(1));
    EXPECT_FALSE(ZuCanHoldRawData(a->GetElement(0)));
    ZuRemoveRawData(a.get());
    EXPECT_TRUE(ZuCanHoldRawData(a->GetElement(0)));
}

TEST_F(SubValuePlaces, KindNameOfStringValues)
{
    std::unique_ptr<CZuDV> o(Octets(3));
    CString text;
    o->FormatVal(text, 0);
    const CString name = o->GetKindName();
    EXPECT_EQ(-1, name.Find(':'));
    EXPECT_EQ(0, text.Find(name + ":"));
    EXPECT_EQ(0, name.Find("3 "));
    CZuDVInteger i(int64_t{3}, nullptr);
    EXPECT_STREQ("integer", i.GetKindName());
}

TEST_F(SubValuePlaces, PresenceOfMembersAndAnyPlaces)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("b"), &u8, TRUE, nullptr);
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    EXPECT_TRUE(v->_21_SetSubValPresence(1, TRUE));
    EXPECT_NE(nullptr, v->GetSubValAt(1));
    EXPECT_TRUE(v->_21_SetSubValPresence(1, FALSE));
    EXPECT_EQ(nullptr, v->GetSubValAt(1));

    std::unique_ptr<CZuDVAny> any =
        ZuDowncast<CZuDVAny>(CZuDTDDefaultPlaceHolder::Instance()->CreateDV(0, nullptr, -1));
    EXPECT_TRUE(any->_21_SetSubValPresence(1, TRUE));
    ASSERT_NE(nullptr, any->GetContained());
    EXPECT_EQ(CZuDTDDefaultPlaceHolder::Instance()->GetRegisteredDTDs()[1], any->GetContained()->GetDTD());
    EXPECT_TRUE(any->_21_SetSubValPresence(1, FALSE));
    EXPECT_EQ(nullptr, any->GetContained());
    CZuDVReal r(CZuDTDReal::Default(), 0, nullptr, -1);
    EXPECT_FALSE(r._21_SetSubValPresence(0, TRUE));
}

} // namespace
