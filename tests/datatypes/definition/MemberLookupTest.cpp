// Member look-up by name in structures small enough to be searched member by member: names
// compare as script identifiers, the first member of a script form wins, exact texts and folded
// ones find the same member.
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

namespace {

TEST(MemberLookup, SmallStructuresCompareScriptForms)
{
    CZuDTDStruct s;
    const char* members[] = {"Source Port", "source_port", "802.1Q", "Type#", "b"};
    for (const char* m : members)
        s.AddMbr(CZuIdentified(m), CZuDTDInteger::Default(), FALSE, nullptr);
    ASSERT_FALSE(s.HasMbrNameIndex());
    const struct
    {
        const char* name;
        int32_t idx;
    } cases[] = {
        {"Source Port", 0},
        {"source_port", 0},
        {"SOURCE-PORT", 0},
        {"802.1Q", 2},
        {"the_802_1q", 2},
        {"Type#", 3},
        {"typenumber_sign", 3},
        {"B", 4},
        {"b", 4},
        {"Source", -1},
        {"", -1},
        {"c", -1},
        {"_b", -1},
        {"Source Port ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetMbrIdxByName(c.name), c.idx) << '"' << c.name << '"';
    EXPECT_EQ(s.GetMbrIdxByName(nullptr), -1);
}

TEST(MemberLookup, EmptyAndOddMemberNames)
{
    CZuDTDStruct s;
    for (const char* m : {"", "_x", "9 lives"})
        s.AddMbr(CZuIdentified(m), CZuDTDInteger::Default(), FALSE, nullptr);
    EXPECT_EQ(s.GetMbrIdxByName(""), 0);
    EXPECT_EQ(s.GetMbrIdxByName(nullptr), 0);
    EXPECT_EQ(s.GetMbrIdxByName("the_x"), 1);
    EXPECT_EQ(s.GetMbrIdxByName("_X"), 1);
    EXPECT_EQ(s.GetMbrIdxByName("the_9_lives"), 2);
    EXPECT_EQ(s.GetMbrIdxByName("9-LIVES"), 2);
}

} // namespace
