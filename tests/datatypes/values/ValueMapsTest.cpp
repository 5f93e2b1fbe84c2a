// A map of values by member name kept up to date from structure values.
#include "datatypes/values/ValueMaps.h"
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ValueMapFixture : ::testing::Test
{
    CZuDTDInteger i32;
    CZuDTDStruct inner;
    CZuDTDStruct record;
    CZuDVByNameMap map;

    ValueMapFixture()
    {
        inner.AddMbr(CZuIdentified("c"), &i32, FALSE, nullptr);
        record.AddMbr(CZuIdentified("a"), &i32, FALSE, nullptr);
        record.AddMbr(CZuIdentified("b"), &inner, TRUE, nullptr);
        record.AddMbr(CZuIdentified("opt"), &i32, TRUE, nullptr);
    }
    ~ValueMapFixture() override
    {
        for (CString name : {CString("a"), CString("b"), CString("opt")}) {
            CZuDV* v = nullptr;
            if (map.Lookup(name, v)) delete v;
        }
    }
    static int64_t IntOf(const CZuDV* v) { return static_cast<const CZuDVInteger*>(v)->GetVal(); }
    std::unique_ptr<CZuDVStruct> Record(int64_t a, int64_t c)
    {
        std::unique_ptr<CZuDVStruct> v = ZuDowncast<CZuDVStruct>(record.CreateDV(0, nullptr, -1));
        static_cast<CZuDVInteger*>(v->GetOrCreateSubVal(0, 0))->SetVal(a);
        auto* b = static_cast<CZuDVStruct*>(v->GetOrCreateSubVal(1, 0));
        static_cast<CZuDVInteger*>(b->GetOrCreateSubVal(0, 0))->SetVal(c);
        return v;
    }
};

TEST_F(ValueMapFixture, PresentMembersBecomeOwnedCopiesUnderTheirNames)
{
    auto v = Record(5, 7);
    v->SetEncPos(CZuDV::EncPos(0, 7));
    v->GetSubVal(0)->SetEncPos(CZuDV::EncPos(0, 31));
    map.UpdateFromStruct(v.get());
    ASSERT_EQ(map.GetSize(), 2);
    CZuDV* a = nullptr;
    CZuDV* b = nullptr;
    ASSERT_TRUE(map.Lookup("a", a));
    ASSERT_TRUE(map.Lookup("b", b));
    CZuDV* absent = nullptr;
    EXPECT_FALSE(map.Lookup("opt", absent));
    EXPECT_NE(a, v->GetSubVal(0));
    EXPECT_EQ(a->GetDTD(), &i32);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(IntOf(a), 5);
    EXPECT_EQ(a->GetEncPos().valuePos.last, 31); // encoding data travel with the copy
    EXPECT_EQ(b->GetDTD(), &inner);
    EXPECT_EQ(IntOf(static_cast<CZuDVStruct*>(b)->GetSubVal(0)), 7);

    // A second structure replaces the entries of its present members; the old values are gone
    // (the sanitizer reports a leak otherwise).
    auto w = Record(9, 11);
    static_cast<CZuDVInteger*>(w->GetOrCreateSubVal(2, 0))->SetVal(13);
    map.UpdateFromStruct(w.get());
    ASSERT_EQ(map.GetSize(), 3);
    CZuDV* opt = nullptr;
    ASSERT_TRUE(map.Lookup("a", a));
    ASSERT_TRUE(map.Lookup("opt", opt));
    EXPECT_EQ(IntOf(a), 9);
    EXPECT_EQ(IntOf(opt), 13);
    // The source is unchanged and independent of the map.
    w.reset();
    EXPECT_EQ(IntOf(a), 9);
}

TEST_F(ValueMapFixture, ValuesOfOtherKindsChangeNothing)
{
    std::unique_ptr<CZuDV> n(i32.CreateDV(0, nullptr, -1));
    map.UpdateFromStruct(n.get());
    map.UpdateFromStruct(static_cast<const CZuDV*>(nullptr));
    EXPECT_EQ(map.GetSize(), 0);
}

} // namespace
