#include "foundation/containers/ArrayEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ArrayEx, GrowthOneAtATimeFromEmpty)
{
    CArrayEx<int> a;
    EXPECT_EQ(a.GetData(), nullptr);
    std::vector<int64_t> capacities;
    for (int i = 0; i < 20000; ++i) {
        const int64_t before = a.GetCapacity();
        a.Add(i);
        if (a.GetCapacity() != before) capacities.push_back(a.GetCapacity());
    }
    // 4 more each time until size/8 passes 4 (from size 40 on), then size/8, at most 1024.
    const std::vector<int64_t> head = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64, 72, 81, 91, 102};
    ASSERT_GE(capacities.size(), head.size());
    EXPECT_EQ(std::vector<int64_t>(capacities.begin(), capacities.begin() + static_cast<ptrdiff_t>(head.size())), head);
    for (size_t i = 1; i < capacities.size(); ++i) {
        const int64_t size = capacities[i - 1];
        int64_t step = size / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
        EXPECT_EQ(capacities[i] - capacities[i - 1], step) << "at size " << size;
    }
    EXPECT_EQ(capacities.back() - capacities[capacities.size() - 2], 1024);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(a[i], i);
}

TEST(ArrayEx, ResizeToZeroFreesAndGrowStepAppliesOnNextAllocation)
{
    CArrayEx<int> a;
    a.SetSize(10);
    a.SetSize(0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
    a.Add(1);
    EXPECT_EQ(a.GetCapacity(), 1);
    a.SetSize(0, 16);
    a.Add(1);
    EXPECT_EQ(a.GetCapacity(), 16);
    a.SetSize(17);
    EXPECT_EQ(a.GetCapacity(), 32); // capacity + grow step
    a.SetSize(100);
    EXPECT_EQ(a.GetCapacity(), 100); // the new size is larger than capacity + step
}

TEST(ArrayEx, SetAtGrowDefaultConstructs)
{
    CArrayEx<void*> p;
    p.SetAtGrow(10, &p);
    ASSERT_EQ(p.GetSize(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], nullptr);
    EXPECT_EQ(p[10], &p);

    CArrayEx<CString> s;
    s.SetAtGrow(10, "x");
    ASSERT_EQ(s.GetSize(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(s[i].IsEmpty());
    EXPECT_THROW(s.SetAtGrow(-1, "y"), CInvalidArgException);
}

// Slots that a resize adds hold the zero value of their type on each way an array grows: its
// first block, inside its capacity after shrinking (the old values gone) and into a new block.
template <typename T> void ExpectGrownSlotsZero(T filled)
{
    CArrayEx<T> a;
    a.SetSize(6);
    for (int64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(a[i], T{});
        a[i] = filled;
    }
    a.SetSize(2);
    a.SetSize(6);
    for (int64_t i = 2; i < 6; ++i)
        EXPECT_EQ(a[i], T{}) << i;
    a.SetSize(200);
    EXPECT_EQ(a[0], filled);
    for (int64_t i = 2; i < 200; ++i)
        ASSERT_EQ(a[i], T{}) << i;
}

TEST(ArrayEx, GrownSlotsHoldZeroValues)
{
    enum class ECode : int16_t
    {
        none,
        some
    };
    int x = 0;
    ExpectGrownSlotsZero<BYTE>(0xA5);
    ExpectGrownSlotsZero<int64_t>(-7);
    ExpectGrownSlotsZero<double>(2.5);
    ExpectGrownSlotsZero<ECode>(ECode::some);
    ExpectGrownSlotsZero<int*>(&x);
}

TEST(ArrayEx, InvalidArgumentsLeaveTheArrayUnchanged)
{
    CArrayEx<int> a;
    a << 1 << 2 << 3 << 4;
    EXPECT_THROW(a.RemoveAt(2, 3), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(0, -1), CInvalidArgException);
    EXPECT_THROW(a.GetAt(4), CInvalidArgException);
    EXPECT_THROW(a[-1], CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(-1, 0), CInvalidArgException);
    EXPECT_THROW(a.SetSize(INT64_MAX), CInvalidArgException);
    ASSERT_EQ(a.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], i + 1);
}

TEST(ArrayEx, InsertRemoveWithStrings)
{
    CArrayEx<CString> a;
    a << CString("b") << CString("d");
    a.InsertAt(0, "a");
    a.InsertAt(2, "c");
    a.InsertAt(6, "g");
    ASSERT_EQ(a.GetSize(), 7);
    const char* expected[] = {"a", "b", "c", "d", "", "", "g"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i], expected[i]);
    const int64_t capacity = a.GetCapacity();
    a.RemoveAt(1, 3);
    EXPECT_EQ(a.GetCapacity(), capacity);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], "a");
    EXPECT_EQ(a[3], "g");
    a.RemoveAt(4, 0); // empty range at the end
    EXPECT_EQ(a.GetSize(), 4);
}

TEST(ArrayEx, AppendingAnOwnElementSurvivesReallocation)
{
    CArrayEx<CString> a;
    a.Add(CString('x', 100));
    for (int i = 0; i < 50; ++i)
        a.Add(a[0]);
    a.InsertAt(1, a[0]);
    a.SetAtGrow(200, a[0]);
    for (int64_t i = 0; i < a.GetSize(); ++i) {
        if (i <= 51 || i == 200) {
            EXPECT_EQ(a[i], CString('x', 100)) << i;
        } else {
            EXPECT_TRUE(a[i].IsEmpty()) << i;
        }
    }
}

TEST(ArrayEx, CopyUniqueAndEquality)
{
    CArrayEx<CString> a;
    a.AddUnique("x").AddUnique("y").AddUnique("x");
    ASSERT_EQ(a.GetSize(), 2);
    CArrayEx<CString> b(a);
    EXPECT_TRUE(a == b);
    b[1] = "Y";
    EXPECT_FALSE(a == b); // case-sensitive
    b = a;
    EXPECT_TRUE(a == b);
    b.Copy(b);
    EXPECT_TRUE(a == b);
    CArrayEx<CString> one(CString("z"));
    EXPECT_EQ(one.GetSize(), 1);
    EXPECT_EQ(one[0], "z");
}

// An element type that counts its live instances, to see every element destroyed once.
struct Counted
{
    static int live;
    CString text;
    Counted() { ++live; }
    Counted(const Counted& o) : text(o.text) { ++live; }
    Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++live; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ArrayEx, ElementsAreDestroyedExactlyOnce)
{
    {
        CArrayEx<Counted> a;
        for (int i = 0; i < 100; ++i)
            a.SetSize(a.GetSize() + 1);
        EXPECT_EQ(Counted::live, 100);
        a.RemoveAt(10, 20);
        EXPECT_EQ(Counted::live, 80);
        a.InsertAt(5, Counted());
        EXPECT_EQ(Counted::live, 81);
        a.SetSize(30);
        EXPECT_EQ(Counted::live, 30);
    }
    EXPECT_EQ(Counted::live, 0);
}

} // namespace

namespace {

TEST(ArrayEx, AllocationFailureIsAMemoryErrorAndLeavesTheArray)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on huge allocations";
#else
    CArrayEx<int64_t> a;
    a << 1 << 2;
    EXPECT_THROW(a.SetSize(int64_t{1} << 50), CMemoryException);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], 2);
    CArrayEx<int64_t> empty;
    EXPECT_THROW(empty.SetSize(int64_t{1} << 50), CMemoryException);
    EXPECT_EQ(empty.GetData(), nullptr);
#endif
}

} // namespace
