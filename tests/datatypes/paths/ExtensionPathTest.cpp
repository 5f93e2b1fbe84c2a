#include "PathTestTypes.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ExtTypes
{
    CZuDTDInteger i32;
    CZuDTDStruct st;
    CZuDTDUnion un;
    ExtTypes()
    {
        st.AddMbr(CZuIdentified("a"), &i32, FALSE, nullptr);
        st.AddExtMarker(nullptr, CZuIdentified("ext"));
        un.AddAlt(CZuIdentified("x"), &i32);
        un.AddExtMarker(nullptr, CZuIdentified("ext"));
    }
};

TEST(ExtensionPaths, StructureExtensionValue)
{
    ExtTypes t;
    ASSERT_TRUE(t.st.IsExtensible());
    std::unique_ptr<CZuDV> v(t.st.CreateDV(0, nullptr, -1));
    EXPECT_EQ(CZuDVRef(v.get(), 1).FindByPath(CZuValPath("...extensions")), nullptr);
    CZuDV* ext = CZuDVRef(v.get(), 0).FindByPath(CZuValPath("extensions_"));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->GetIdxInParent(), 1);
    EXPECT_EQ(CZuDVRef(v.get(), 1).FindByPath(CZuValPath("...extensions")), ext);
    EXPECT_EQ(CZuDVRef(v.get(), 1).FindByPath(CZuValPath("...extension")), nullptr); // the union spelling
    CZuValPath abs;
    CZuDVRef(ext, 1).GetAbsPath(abs);
    EXPECT_STREQ(abs.ToStr(), "...extensions");
    // The extension takes part in equality.
    std::unique_ptr<CZuDV> w(t.st.CreateDV(0, nullptr, -1));
    EXPECT_FALSE(ZuIsEqual(v.get(), w.get(), 0));
    CZuDVRef(w.get(), 0).FindByPath(CZuValPath("...extensions"));
    EXPECT_TRUE(ZuIsEqual(v.get(), w.get(), 0));
}

TEST(ExtensionPaths, UnionExtensionValue)
{
    ExtTypes t;
    std::unique_ptr<CZuDV> v(t.un.CreateDV(0, nullptr, -1));
    auto* u = static_cast<CZuDVUnion*>(v.get());
    EXPECT_EQ(u->GetChosen(), 0);
    EXPECT_EQ(CZuDVRef(v.get(), 1).FindByPath(CZuValPath("...extension")), nullptr);
    CZuDV* ext = CZuDVRef(v.get(), 0).FindByPath(CZuValPath("extension_"));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(u->GetChosen(), -1);
    EXPECT_EQ(u->GetChosenVal(), ext);
    EXPECT_EQ(CZuDVRef(v.get(), 1).FindByPath(CZuValPath("...extension")), ext);
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "...extension");
    CZuFormatted tree;
    ZuValToFormattedLine(v.get(), tree, 0, "u");
    ASSERT_EQ(tree.GetSubItemCount(), 1);
    EXPECT_EQ(tree.GetSubItem(0).GetText().Find("...extension"), 0);
    EXPECT_EQ(CZuDVRef(v.get(), 0).FindByPath(CZuValPath("x"))->GetParent(), v.get());
    EXPECT_EQ(u->GetChosen(), 0);
}

TEST(ExtensionPaths, PlaceholdersAreCollected)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    std::vector<CZuDV*> found;
    ZuCollectPlaceHolderVals(root.get(), found);
    EXPECT_TRUE(found.empty());
    CZuDTDStruct holder;
    CZuDTDInteger marked;
    marked.AddFlags(0x8);
    holder.AddMbr(CZuIdentified("p"), &marked, FALSE, nullptr);
    holder.AddMbr(CZuIdentified("q"), &t.inner, FALSE, nullptr);
    std::unique_ptr<CZuDV> h(holder.CreateDV(0, nullptr, -1));
    CZuDV* p = CZuDVRef(h.get(), 0).FindByPath(CZuValPath("p"));
    CZuDVRef(h.get(), 0).FindByPath(CZuValPath("q", "c"));
    ZuCollectPlaceHolderVals(h.get(), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], p);
}

bool FakePCO(IDispatch*, CString& id)
{
    id = "PCO_1";
    return true;
}

TEST(ExtensionPaths, GenericVariantText)
{
    std::unique_ptr<CZuDV> v(CZuDTDFreeVariant::Default()->CreateDV(0, nullptr, -1));
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_I4;
    var.lVal = 12;
    static_cast<CZuDVFreeVariant*>(v.get())->SetVariant(var);
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "12");
    ZuSetPCOIdentifierHook(FakePCO);
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "12"); // not an object
    ZuSetPCOIdentifierHook(nullptr);
}

} // namespace
