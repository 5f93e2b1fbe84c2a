#include "fieldtypes/constraints/IntMaskConstraint.h"

#include "../support/ExternalTool.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

CZuDVInteger Number(int64_t n)
{
    return CZuDVInteger(n, CZuDTDInteger::Default());
}

bool Holds(const CConstrIntMask& c, int64_t n)
{
    CZuDVInteger v = Number(n);
    return c.Check(&v, 0) != 0;
}

int64_t Enforced(CConstrIntMask& c, int64_t n)
{
    CZuDVInteger v = Number(n);
    EXPECT_TRUE(c.Enforce(&v));
    EXPECT_TRUE(c.Check(&v, 0));
    return v.GetVal();
}

TEST(IntMaskConstraint, UnidirectionalStreamIds)
{
    CConstrIntMask uni(2, 2);
    for (int64_t id : {2, 3, 6, 7})
        EXPECT_TRUE(Holds(uni, id)) << id;
    for (int64_t id : {0, 1, 4, 5})
        EXPECT_FALSE(Holds(uni, id)) << id;
}

TEST(IntMaskConstraint, EnforceSetsAndClearsOnlyMaskedBits)
{
    CConstrIntMask bidi(2, 0);
    EXPECT_EQ(Enforced(bidi, 7), 5);
    EXPECT_EQ(Enforced(bidi, 5), 5);
    CConstrIntMask nibble(0xF0, 0x30);
    EXPECT_TRUE(Holds(nibble, 0x3A));
    EXPECT_FALSE(Holds(nibble, 0x4A));
    EXPECT_EQ(Enforced(nibble, 0x4A), 0x3A);
    // All 64 bits take part: the top bit is set and cleared like any other.
    CConstrIntMask top(0x8000000000000001ULL, 0x8000000000000000ULL);
    EXPECT_EQ(static_cast<uint64_t>(Enforced(top, 1)), 0x8000000000000000ULL);
    EXPECT_EQ(Enforced(top, -1), -2);
}

TEST(IntMaskConstraint, EnforceOnUnsetIntegerGivesTheRequiredValue)
{
    CConstrIntMask uni(2, 2);
    CZuDVInteger v(CZuDTDInteger::Default(), 0, nullptr, 0);
    ASSERT_TRUE(v.IsUndefined());
    EXPECT_TRUE(uni.Conform(&v));
    EXPECT_FALSE(v.IsUndefined());
    EXPECT_EQ(v.GetVal(), 2);
}

TEST(IntMaskConstraint, MaskZeroAcceptsEverything)
{
    CConstrIntMask any(0, 0);
    for (int64_t n : {int64_t(0), int64_t(1), int64_t(-1), INT64_MAX, INT64_MIN})
        EXPECT_TRUE(Holds(any, n));
    // A value that no masked number can give is never satisfied.
    CConstrIntMask never(2, 1);
    EXPECT_FALSE(Holds(never, 1));
    EXPECT_FALSE(Holds(never, 3));
}

TEST(IntMaskConstraint, NonIntegerValuesDoNotSatisfyIt)
{
    CConstrIntMask uni(2, 2);
    CZuDVOctetStr octets(CZuDTDOctetStr::Default(), 0, nullptr, 0);
    EXPECT_FALSE(uni.Check(&octets, 0));
    EXPECT_FALSE(uni.Enforce(&octets));
}

TEST(IntMaskConstraint, DescriptionIsOneLineOfLowercaseHex)
{
    CZuFormattedList out;
    CConstrIntMask(0xF0, 0x30).Describe(out);
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_STREQ(out[0].GetText(), "ANDed with f0 equals to 30");
    EXPECT_EQ(out[0].GetSubItemCount(), 0);
    CZuFormattedList big;
    CConstrIntMask(0xFFFFFFFFFFFFFFFFULL, 0xABCDEF0000000000ULL).Describe(big);
    EXPECT_STREQ(big[0].GetText(), "ANDed with ffffffffffffffff equals to abcdef0000000000");
    CZuFormattedList zero;
    CConstrIntMask(0, 0).Describe(zero);
    EXPECT_STREQ(zero[0].GetText(), "ANDed with 0 equals to 0");
    // The constraint is none of the special kinds.
    CConstrIntMask c(2, 2);
    EXPECT_EQ(c.AsTable(), nullptr);
    EXPECT_EQ(c.AsSimpleTable(), nullptr);
    EXPECT_EQ(c.AsComponentRelation(), nullptr);
    EXPECT_EQ(c.AsSingleVal(), nullptr);
    EXPECT_EQ(c.AsCharStr(), nullptr);
    EXPECT_EQ(c.AsInteger(), nullptr);
}

// The two stream selections agree with the stream numbering of RFC 9000 (section 2.1), worked
// out independently in Python for the stream IDs 0 to 1023.
TEST(IntMaskConstraint, AgreesWithQuicStreamTypesForTheFirst1024Ids)
{
    const std::string python = "/usr/bin/python3";
    ZU_REQUIRE_TOOL(python);
    const std::string script = "for i in range(1024):\n"
                               "    initiator = 'server' if i & 0x1 else 'client'\n"
                               "    direction = 'uni' if i & 0x2 else 'bidi'\n"
                               "    print(i, direction, initiator)\n";
    std::string output;
    ASSERT_EQ(ZuTestRunTool(python, {"-c", script}, "", output), 0);
    CConstrIntMask uni(2, 2), bidi(2, 0);
    std::istringstream lines(output);
    int64_t id = 0;
    std::string direction, initiator;
    int count = 0;
    while (lines >> id >> direction >> initiator) {
        EXPECT_EQ(Holds(uni, id), direction == "uni") << id;
        EXPECT_EQ(Holds(bidi, id), direction == "bidi") << id;
        // Forcing a stream of the other direction keeps its initiator and its sequence number.
        EXPECT_EQ(Enforced(uni, id), id | 2) << id;
        EXPECT_EQ(Enforced(bidi, id), id & ~int64_t(2)) << id;
        ++count;
    }
    EXPECT_EQ(count, 1024);
}

} // namespace
