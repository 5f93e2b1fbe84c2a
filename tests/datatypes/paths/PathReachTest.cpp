// Whether value paths reach a value, and choosing union alternatives.
#include "datatypes/datatypes.h"
#include "datatypes/paths/ValRef.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PathReach, OnlyAPathToTheValueItselfReachesIt)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    CZuDTDStruct inner;
    inner.AddMbr(CZuIdentified("list"), &list, FALSE, nullptr);
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
    outer.AddMbr(CZuIdentified("in"), &inner, FALSE, nullptr);
    std::unique_ptr<CZuDV> root(outer.CreateDV(0, nullptr, -1));
    auto* in = static_cast<CZuDVStruct*>(static_cast<CZuDVStruct*>(root.get())->GetOrCreateSubVal(1, 0));
    auto* arr = static_cast<CZuDVArray*>(in->GetOrCreateSubVal(0, 0));
    arr->SetSize(2);
    CZuDV* e1 = arr->GetElement(1);

    EXPECT_TRUE(CZuDVRef(e1, 1).IsReachedByPaths({CZuValPath("a"), CZuValPath("in", "list", "1")}));
    EXPECT_FALSE(CZuDVRef(e1, 1).IsReachedByPaths({CZuValPath("in", "list", "0"), CZuValPath("in", "list")}));
    EXPECT_FALSE(CZuDVRef(e1, 1).IsReachedByPaths({}));
    // The search starts at the root, not at the referenced value.
    EXPECT_FALSE(CZuDVRef(e1, 1).IsReachedByPaths({CZuValPath("1")}));
    EXPECT_TRUE(CZuDVRef(arr, 1).IsReachedByPaths({CZuValPath("in", "list")}));
    // Nothing is created on the way.
    EXPECT_EQ(2, arr->GetSize());
    EXPECT_FALSE(CZuDVRef(e1, 1).IsReachedByPaths({CZuValPath("in", "list", "7")}));
    EXPECT_EQ(2, arr->GetSize());
}

// An array whose size constraint allows it holds more than 32,767 elements; every element keeps
// its own index, so paths to the far elements name them and reach them.
TEST(PathReach, ElementsPastTheSixteenBitRangeKeepTheirPlace)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDArray list(&u8);
    list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 70000));
    CZuDTDStruct outer;
    outer.AddMbr(CZuIdentified("list"), &list, FALSE, nullptr);
    std::unique_ptr<CZuDV> root(outer.CreateDV(0, nullptr, -1));
    auto* arr = static_cast<CZuDVArray*>(static_cast<CZuDVStruct*>(root.get())->GetOrCreateSubVal(0, 0));
    arr->SetSize(70000);
    ASSERT_EQ(70000, arr->GetSize());
    for (int32_t i : {32767, 40000, 65534, 65535, 69999}) {
        CZuDV* e = arr->GetElement(i);
        EXPECT_EQ(i, e->GetIdxInParent());
        int32_t idx = 0;
        EXPECT_EQ(arr, e->GetParent(&idx));
        EXPECT_EQ(i, idx);
        CZuValPath abs;
        CZuDVRef(e, 0).GetAbsPath(abs);
        EXPECT_EQ(ZuFormat("list[%d]", i), abs.ToStr());
        EXPECT_EQ(e, CZuDVRef(root.get(), 0).FindByPath(abs));
        EXPECT_TRUE(CZuDVRef(e, 1).IsReachedByPaths({abs}));
    }
    // Element 65,534 is an element, not the raw-data place.
    EXPECT_EQ(nullptr, arr->GetRawData());
    EXPECT_FALSE(arr->GetElement(65534)->GetParent()->HoldsRawData());
}

TEST(PathReach, MakeAltChoosesWithoutMarkingTheUnion)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDCharStr text;
    CZuDTDUnion u;
    u.AddAlt(CZuIdentified("n"), &u8);
    u.AddAlt(CZuIdentified("t"), &text);
    std::unique_ptr<CZuDV> v(u.CreateDV(0, nullptr, -1));
    auto* uv = static_cast<CZuDVUnion*>(v.get());
    uv->ClearFlags(ZU_DV_CHANGED);
    CZuDV* alt = uv->SelectAlt(1, 0);
    EXPECT_EQ(1, uv->GetChosen());
    EXPECT_EQ(alt, uv->GetChosenVal());
    EXPECT_EQ(&text, alt->GetDTD());
    EXPECT_EQ(1, alt->GetIdxInParent());
    EXPECT_TRUE(alt->IsChanged());
    EXPECT_FALSE(uv->IsChanged());
}

} // namespace
