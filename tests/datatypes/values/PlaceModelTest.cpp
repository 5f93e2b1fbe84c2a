// The model's sub-value places of arrays and Any values, presence refusals, conditional members
// after a change, constraint enumeration with a value, skeletons, raw-data overwrite, view text.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/datatypes.h"
#include "datatypes/encoding/EncodingLayer.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/RawDataOverwrite.h"
#include "datatypes/values/SizedValues.h"
#include "datatypes/values/SubValuePlaces.h"
#include "datatypes/values/ViewText.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PlaceModel : public ::testing::Test
{
protected:
    void SetUp() override {}
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
};

TEST_F(PlaceModel, ArrayHasAFreePlaceAfterItsElements)
{
    CZuDTDArray list(&u8);
    list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 2));
    std::unique_ptr<CZuDV> v(list.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    auto* arr = static_cast<CZuDVArray*>(v.get());
    ASSERT_EQ(1, arr->GetSize());
    CZuDV* first = arr->GetElement(0);
    ASSERT_TRUE(arr->_21_SetSubValPresence(1, TRUE));
    EXPECT_EQ(3, v->GetSubValCount());
    EXPECT_EQ(2, v->GetLastSubValIdx());
    EXPECT_EQ(CString("[2]"), v->GetSubValName(2, FALSE));
    EXPECT_EQ(nullptr, v->GetSubValAt(2));
    EXPECT_EQ(&u8, v->GetSubValDTD(2));
    EXPECT_TRUE(v->IsSubValOptional(2));
    EXPECT_TRUE(v->IsAbsentExtension(2));
    EXPECT_FALSE(v->IsAbsentExtension(1));
    EXPECT_THROW(v->GetSubValAt(-1), COleException);

    // The size bound refuses with a message; the array stays as it was.
    CString message;
    EXPECT_FALSE(v->_21_SetSubValPresence(2, TRUE, &message));
    EXPECT_EQ(ZuFormat("size of this array must be <= 2.\n%s.", ZU_SEE_TYPE_DEFINITION), message);
    EXPECT_EQ(2, arr->GetSize());
    // A place other than the free one changes nothing.
    EXPECT_TRUE(v->_21_SetSubValPresence(0, TRUE));
    EXPECT_EQ(2, arr->GetSize());
    EXPECT_TRUE(v->_21_SetSubValPresence(0, FALSE));
    EXPECT_EQ(1, arr->GetSize());
    EXPECT_NE(first, arr->GetElement(0));
    EXPECT_EQ(0, arr->GetElement(0)->GetIdxInParent());
    message.Empty();
    EXPECT_FALSE(v->_21_SetSubValPresence(0, FALSE, &message));
    EXPECT_EQ(ZuFormat("size of this array must be >= 1.\n%s.", ZU_SEE_TYPE_DEFINITION), message);

    // Walks over the model see each element once and stop at the free place.
    std::vector<CZuDV*> all;
    ZuCollectSubVals(v.get(), all);
    EXPECT_EQ(1u, all.size());
}

TEST_F(PlaceModel, AnyHasOnePlacePerPossibleType)
{
    CZuDTDDefaultPlaceHolder* ph = CZuDTDDefaultPlaceHolder::Instance();
    const int32_t t = static_cast<int32_t>(ph->GetRegisteredDTDs().size());
    ASSERT_GT(t, 1);
    std::unique_ptr<CZuDVAny> v = ZuDowncast<CZuDVAny>(ph->CreateDV(0, nullptr, -1));
    v->SetContained(nullptr);
    EXPECT_EQ(t, v->GetSubValCount());
    ASSERT_TRUE(v->_21_SetSubValPresence(1, TRUE));
    EXPECT_EQ(t, v->GetSubValCount());
    EXPECT_EQ(nullptr, v->GetSubValAt(0));
    EXPECT_EQ(v->GetContained(), v->GetSubValAt(1));

    v->SetContained(std::make_unique<CZuDVInteger>(int64_t{3}, nullptr));
    EXPECT_EQ(t + 1, v->GetSubValCount());
    EXPECT_EQ(v->GetContained(), v->GetSubValAt(t));
    EXPECT_EQ(nullptr, v->GetSubValAt(1));
}

TEST_F(PlaceModel, AnyPlaceHolderCarriesTheEncodingOverToTheNewType)
{
    CZuDTDDefaultPlaceHolder* ph = CZuDTDDefaultPlaceHolder::Instance();
    const int32_t octIdx = ph->GetRegisteredIdx(CZuDTDOctetStr::Default());
    const int32_t bitIdx = ph->GetRegisteredIdx(CZuDTDBitStr::Default());
    ASSERT_GE(octIdx, 0);
    ASSERT_GE(bitIdx, 0);
    std::unique_ptr<CZuDVAny> v = ZuDowncast<CZuDVAny>(ph->CreateDV(0, nullptr, -1));
    ASSERT_TRUE(v->_21_SetSubValPresence(octIdx, TRUE));
    auto* oct = static_cast<CZuDVOctetStr*>(v->GetContained());
    ZuOctetStrSetOctetAt(oct, 0, 0xA5);
    ZuOctetStrSetOctetAt(oct, 1, 0x0F);
    ASSERT_TRUE(v->_21_SetSubValPresence(bitIdx, TRUE));
    auto* bits = dynamic_cast<CZuDVBitStr*>(v->GetContained());
    ASSERT_NE(nullptr, bits);
    EXPECT_EQ(bitIdx, bits->GetIdxInParent());
    CZuBitString wire;
    bits->EncodeInto(wire, 0);
    ASSERT_EQ(16u, wire.GetLengthInBits());
    EXPECT_EQ(0xA5u, wire.GetBits(0, 8, 0));
    EXPECT_EQ(0x0Fu, wire.GetBits(8, 8, 0));
}

TEST_F(PlaceModel, ControllingMemberChangeUpdatesConditionalMembers)
{
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
    s.AddCondMbrIfVal(CZuIdentified("extra"), &u8, "kind", 8, nullptr);
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    auto* sv = static_cast<CZuDVStruct*>(v.get());
    auto* kind = static_cast<CZuDVInteger*>(sv->GetOrCreateSubVal(0, 0));
    ASSERT_NE(nullptr, kind);
    kind->SetVal(8);
    ASSERT_NE(nullptr, sv->GetSubVal(1));
    EXPECT_TRUE(sv->IsChanged());
    kind->SetVal(7);
    EXPECT_EQ(nullptr, sv->GetSubVal(1));
    // A direct update answers whether a presence changed.
    kind->AddFlags(ZU_DV_SUSPENDED);
    kind->SetVal(8);
    kind->ClearFlags(ZU_DV_SUSPENDED);
    EXPECT_TRUE(sv->UpdateCondMbrs(0, 0));
    EXPECT_NE(nullptr, sv->GetSubVal(1));
    EXPECT_FALSE(sv->UpdateCondMbrs(0, 0));
}

TEST_F(PlaceModel, ConstraintEnumerationWithAValue)
{
    CZuDVInteger five(int64_t{5}, nullptr);
    CZuDCSingleVal one(&five);
    std::vector<CZuDV*> vals;
    one.EnumVals(vals);
    ASSERT_EQ(1u, vals.size());
    EXPECT_EQ(one.GetValAt(0), vals[0]);
    // With a value the constraint names no part of, the value itself is the answer.
    CZuDVInteger n(int64_t{7}, &u8);
    vals.clear();
    one.EnumVals(vals, &n);
    ASSERT_EQ(1u, vals.size());
    EXPECT_EQ(&n, vals[0]);
}

TEST_F(PlaceModel, SkeletonIndexesAndDescriptors)
{
    CZuDTDStruct s;
    for (const char* n : {"a", "b", "c"})
        s.AddMbr(CZuIdentified(n), &u8, TRUE, nullptr);
    s.AddExtMarker(nullptr, CZuIdentified());
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    ASSERT_TRUE(v->_21_SetSubValPresence(1, TRUE));
    v->SetPseudoSubVal(ZU_IDX_STRAY_PAST_END, CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    CZuDV::CSkeletonNode root;
    v->BuildSkeleton(root);
    std::vector<int32_t> idx;
    for (const auto& c : root.children)
        idx.push_back(c->nIdx);
    EXPECT_EQ((std::vector<int32_t>{1, 5}), idx);
    EXPECT_EQ(nullptr, root.children[0]->pDTD);

    // Raw data: one child with the raw data's descriptor.
    CZuDVInteger n(int64_t{5}, &u8);
    n.SetPseudoSubVal(ZU_IDX_RAW_DATA, CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    CZuDV::CSkeletonNode raw;
    n.BuildSkeleton(raw);
    ASSERT_EQ(1u, raw.children.size());
    EXPECT_EQ(0, raw.children[0]->nIdx);
    EXPECT_EQ(CZuDTDOctetStr::Default(), raw.children[0]->pDTD);

    // An Any's value of a type outside its list: child 0 carrying the descriptor.
    std::unique_ptr<CZuDVAny> any =
        ZuDowncast<CZuDVAny>(CZuDTDDefaultPlaceHolder::Instance()->CreateDV(0, nullptr, -1));
    any->SetContained(std::make_unique<CZuDVInteger>(int64_t{3}, &u8));
    CZuDV::CSkeletonNode anyRoot;
    any->BuildSkeleton(anyRoot);
    ASSERT_EQ(1u, anyRoot.children.size());
    EXPECT_EQ(0, anyRoot.children[0]->nIdx);
    EXPECT_EQ(&u8, anyRoot.children[0]->pDTD);
}

std::unique_ptr<CZuDV> FakeSpoil(const CZuDV*)
{
    auto o = ZuDowncast<CZuDVOctetStr>(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    o->SetSize(2);
    return o;
}

TEST_F(PlaceModel, OverwriteWithRawDataAndViewText)
{
    CZuDVInteger n(int64_t{5}, &u8);
    const ZuSpoilFn saved = ZuSetSpoilHook(nullptr);
    EXPECT_THROW(ZuOverwriteWithRawData(&n), CNotSupportedException);
    EXPECT_FALSE(n.HoldsRawData());
    EXPECT_EQ(CString("5"), ZuGetViewText(&n, FALSE));
    CString detailed;
    n.ToStr(detailed, 0x4000);
    EXPECT_EQ(detailed, ZuGetViewText(&n, TRUE));
    EXPECT_GE(detailed.Find("5"), 0);

    ZuSetSpoilHook(&FakeSpoil);
    ZuOverwriteWithRawData(&n);
    ASSERT_TRUE(n.HoldsRawData());
    CZuDV* raw = n.GetRawData();
    EXPECT_EQ(&n, raw->GetParent());
    ZuOverwriteWithRawData(&n); // already raw: kept
    EXPECT_EQ(raw, n.GetRawData());
    EXPECT_EQ(CString("[raw data]"), ZuGetViewText(&n, TRUE));
    ZuRemoveRawData(&n);
    EXPECT_FALSE(n.HoldsRawData());
    ZuSetSpoilHook(saved);
}

} // namespace

namespace {

TEST_F(PlaceModel, ScriptPresenceRefusalAnswersTheMessage)
{
    CZuDTDArray list(&u8);
    list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 1));
    std::unique_ptr<CZuDV> v(list.CreateDV(0, nullptr, -1));
    ScriptHost host(v->GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    EXPECT_EQ(VT_NULL, meta.Call("setsubvaluepresence", {0, true}).result.Type());
    ScriptCall refused = meta.Call("setsubvaluepresence", {1, true});
    ASSERT_TRUE(refused.Ok());
    EXPECT_EQ(ZuFormat("size of this array must be <= 1.\n%s.", ZU_SEE_TYPE_DEFINITION), refused.result.Text());
    EXPECT_EQ(1, static_cast<CZuDVArray*>(v.get())->GetSize());
}

} // namespace
