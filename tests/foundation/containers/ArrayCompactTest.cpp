#include "foundation/containers/ArrayCompact.h"
#include "platform/String.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayCompact, CostsOnePointerWhileEmpty)
{
    EXPECT_EQ(sizeof(CArrayCompact<CString, 5, 1>), sizeof(void*));
    CArrayCompact<int> a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(ArrayCompact, CapacityRules)
{
    struct Step
    {
        int32_t count;
        int32_t capacity;
        int32_t expectSize;
        int32_t expectCapacity;
        bool expectBlock;
    };
    // Each row applies SetSize(count, capacity) to the array left by the row before.
    const Step steps[] = {
        {3, -1, 3, 3, true},    // no block: exactly the count
        {4, -1, 4, 8, true},    // too small: old capacity + 5
        {2, -1, 2, 8, true},    // fits: block stays
        {9, 20, 9, 20, true},   // asked capacity wins
        {30, 25, 30, 30, true}, // the count wins over a smaller asked capacity
        {0, 10, 0, 0, false},   // count 0 with a capacity on a block: freed
        {0, 10, 0, 10, true},   // count 0 with a capacity, no block: reserved
        {2, 4, 2, 10, true},    // fits the reservation
        {0, -1, 0, 0, false},   // count 0 without capacity: freed
        {2, 6, 2, 6, true},     // no block, asked capacity larger than count
    };
    CArrayCompact<int, 5, 1> a;
    int row = 0;
    for (const Step& s : steps) {
        a.SetSize(s.count, s.capacity);
        EXPECT_EQ(a.GetSize(), s.expectSize) << "row " << row;
        EXPECT_EQ(a.GetCapacity(), s.expectCapacity) << "row " << row;
        EXPECT_EQ(a.GetData() != nullptr, s.expectBlock) << "row " << row;
        ++row;
    }
}

TEST(ArrayCompact, ElementsSurviveGrowthAndCopy)
{
    CArrayCompact<CString, 1, 1> a;
    a.SetSize(3);
    a[0] = "zero";
    a[2] = CString('z', 40);
    a.SetSize(4);
    EXPECT_EQ(a[0], "zero");
    EXPECT_TRUE(a[1].IsEmpty());
    EXPECT_EQ(a[2], CString('z', 40));
    EXPECT_TRUE(a[3].IsEmpty());

    CArrayCompact<CString, 1, 1> b;
    b = a;
    ASSERT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b[2], a[2]);
    CArrayCompact<CString, 1, 1> c(b);
    c.SetSize(1);
    EXPECT_EQ(c.GetSize(), 1);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_THROW(c[1], CInvalidArgException);
    EXPECT_THROW(c.SetSize(-1), CInvalidArgException);
}

} // namespace
