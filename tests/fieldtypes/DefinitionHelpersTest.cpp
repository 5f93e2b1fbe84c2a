// Definition helpers: the transformer and stream-identifier lists are copied with one element
// appended and the given list stays as it was; the open-type view of a descriptor.
#include "FieldTestTypes.h"

#include "stack/registry/DataTypeRegistry.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

TEST(DefinitionHelpers, AppendingCopiesAndLeavesTheSourceList)
{
    CZuDataTypeRegistry reg;
    CZuPCO* pco = reg.AddPCO("test", CZuIdentified("K"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
    auto make = [&] {
        return std::make_unique<CZuPCO::CTransformer>(pco, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                                      CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(),
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, CZuBitString(),
                                                      nullptr);
    };
    auto a = make(), b = make();
    const CArrayEx<CZuPCO::CTransformer*> empty;
    const CArrayEx<CZuPCO::CTransformer*> one = ZuAppendTransformer(empty, a.get());
    EXPECT_EQ(empty.GetSize(), 0);
    ASSERT_EQ(one.GetSize(), 1);
    EXPECT_EQ(one[0], a.get());
    const CArrayEx<CZuPCO::CTransformer*> two = ZuAppendTransformer(one, b.get());
    EXPECT_EQ(one.GetSize(), 1);
    ASSERT_EQ(two.GetSize(), 2);
    EXPECT_EQ(two[1], b.get());

    using CExt = CZuPCO::CTransformer::CSegStreamIdExtender;
    const CArrayEx<CExt> none;
    const CArrayEx<CExt> ext1 = AppendStreamIdExtender(none, CExt(pco, CZuValPath("Stream ID")));
    EXPECT_EQ(none.GetSize(), 0);
    ASSERT_EQ(ext1.GetSize(), 1);
    EXPECT_EQ(ext1[0].GetPCO(), pco);
    EXPECT_EQ(ext1[0].GetPaths()[0].ToStr(), CString("Stream ID"));
    const CArrayEx<CExt> ext2 = AppendStreamIdExtender(ext1, CExt(nullptr, CZuValPath("a"), CZuValPath("b")));
    EXPECT_EQ(ext1.GetSize(), 1);
    ASSERT_EQ(ext2.GetSize(), 2);
    EXPECT_EQ(ext2[1].GetPaths().GetSize(), 2);
}

TEST(DefinitionHelpers, OpenTypeView)
{
    CZuDTDOpen open;
    CZuDTDStruct plain;
    EXPECT_EQ(ZuAsOpen(nullptr), nullptr);
    EXPECT_EQ(ZuAsOpen(&plain), nullptr);
    EXPECT_EQ(ZuAsOpen(&open), &open);
}

} // namespace
