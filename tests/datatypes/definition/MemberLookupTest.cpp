// Member look-up by name in structures small enough to be searched member by member: names
// compare as script identifiers, the first member of a script form wins, exact texts and folded
// ones find the same member.
#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

namespace {

// Look-ups answer from a per-thread memory of recent answers: whatever the order of the asks and
// however many descriptors and names meet, the answer is the one a search of the members gives,
// also once a member was removed or inserted or the name text asked for was written over.
TEST(MemberLookup, RememberedAnswersFollowTheMembers)
{
    constexpr int kStructs = 300;
    constexpr int kMbrs = 6;
    std::vector<std::unique_ptr<CZuDTDStruct>> structs;
    std::vector<std::string> names;
    for (int m = 0; m < kMbrs + 1; ++m)
        names.push_back("Field " + std::to_string(m));
    for (int i = 0; i < kStructs; ++i) {
        structs.push_back(std::make_unique<CZuDTDStruct>());
        // Members in an order of their own per structure.
        for (int m = 0; m < kMbrs; ++m)
            structs.back()->AddMbr(CZuIdentified(names[(m + i) % kMbrs].c_str()), CZuDTDInteger::Default(), FALSE,
                                   nullptr);
    }
    auto expected = [&](int i, int m) { return ((m - i) % kMbrs + kMbrs) % kMbrs; };
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    for (int round = 0; round < 20000; ++round) {
        const int i = static_cast<int>(next() % kStructs);
        const int m = static_cast<int>(next() % kMbrs);
        ASSERT_EQ(structs[i]->GetMbrIdxByName(names[m].c_str()), expected(i, m)) << i << ' ' << m;
    }
    // The member asked for most moves: removed, then inserted at the front.
    CZuDTDStruct& s = *structs[7];
    const int at = expected(7, 2);
    const CZuDTDMembered::CMbr rec = s.GetMbr(at);
    ASSERT_EQ(s.GetMbrIdxByName(names[2].c_str()), at);
    s.RemoveMbr(at);
    EXPECT_EQ(s.GetMbrIdxByName(names[2].c_str()), -1);
    s.InsertMbr(rec, 0);
    EXPECT_EQ(s.GetMbrIdxByName(names[2].c_str()), 0);
    EXPECT_EQ(s.GetMbrIdxByName(names[3].c_str()), expected(7, 3) + (expected(7, 3) < at ? 1 : 0));
    // The same name text written over with another name.
    std::string text = names[4];
    ASSERT_EQ(structs[9]->GetMbrIdxByName(text.c_str()), expected(9, 4));
    const char* before = text.c_str();
    text.replace(text.size() - 1, 1, "5");
    ASSERT_EQ(before, text.c_str());
    EXPECT_EQ(structs[9]->GetMbrIdxByName(text.c_str()), expected(9, 5));
    EXPECT_EQ(structs[9]->GetMbrIdxByName("Field 9"), -1);
}

} // namespace
