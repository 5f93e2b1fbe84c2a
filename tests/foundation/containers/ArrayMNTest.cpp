// Arrays of named members: look-ups by linear scan and through the name index.
#include "foundation/containers/ArrayMN.h"

#include <gtest/gtest.h>

namespace {
struct Member
{
    CZuIdentified ident;
};

template <ZuIdNormaliser NORM> void Fill(CZuArrayMN<Member, NORM>& array, std::initializer_list<const char*> names)
{
    array.SetSize(static_cast<int32_t>(names.size()));
    int32_t i = 0;
    for (const char* name : names)
        array[i++].ident = CZuIdentified(name, nullptr, nullptr);
}

template <ZuIdNormaliser NORM> void BuildIndex(CZuArrayMN<Member, NORM>& array)
{
    auto& index = array.GetIndexMap();
    for (int32_t i = 0; i < array.GetSize(); ++i)
        index[array[i].ident.GetIdText()] = i;
}

TEST(ArrayMN, LinearAndIndexedLookupsAgree)
{
    CZuArrayMN<Member, ZuVBizeId> members;
    Fill(members, {"Source Port", "Destination Port", "my-name", "Type#", "802.1Q Tag"});
    const struct
    {
        const char* name;
        int32_t position;
    } lookups[] = {{"source_port", 0},     {"SOURCE PORT", 0},    {"destination_port", 1}, {"MY_NAME", 2},
                   {"Typenumber_sign", 3}, {"the_802_1Q_Tag", 4}, {"absent", -1},          {"", -1}};
    for (const auto& l : lookups)
        EXPECT_EQ(members.FindIndex(l.name), l.position) << "linear " << l.name;
    EXPECT_FALSE(members.HasIndexMap());
    BuildIndex(members);
    EXPECT_EQ(members.GetIndexMap().GetHashTableSize(), 17u);
    EXPECT_EQ(members.GetIndexMap().GetBlockSize(), 10);
    for (const auto& l : lookups)
        EXPECT_EQ(members.GetIdxById(l.name), l.position) << "indexed " << l.name;
}

TEST(ArrayMN, PlainNamesIgnoreCaseOnly)
{
    CZuArrayMN<Member, ZuDoNothingId> plain;
    Fill(plain, {"Source Port", "other"});
    EXPECT_EQ(plain.FindIndex("source port"), 0);
    EXPECT_EQ(plain.FindIndex("source_port"), -1); // no script-form matching here
    BuildIndex(plain);
    EXPECT_EQ(plain.FindIndex("SOURCE PORT"), 0);
    EXPECT_EQ(plain.FindIndex("Source_Port"), -1);
    CZuArrayMN<Member, ZuDoNothingId> scriptNamed;
    Fill(scriptNamed, {"Source_Port"});
    EXPECT_EQ(scriptNamed.GetIdxByIdOrVBized("source port", false), -1);
    EXPECT_EQ(scriptNamed.GetIdxByIdOrVBized("source port", true), 0); // found by its script form
}

TEST(ArrayMN, DuplicatesAndIndexOnlyLookups)
{
    CZuArrayMN<Member, ZuVBizeId> members;
    Fill(members, {"a", "b", "A"});
    EXPECT_EQ(members.FindIndex("a"), 0); // linear: the first one
    BuildIndex(members);
    EXPECT_EQ(members.FindIndex("a"), 2); // index: the later position
    // With an index, names that are not entered are not found, even when an element has them.
    members[1].ident = CZuIdentified("renamed", nullptr, nullptr);
    EXPECT_EQ(members.FindIndex("renamed"), -1);
}

TEST(ArrayMN, AssignmentRebuildsOnlyAnExistingIndex)
{
    CZuArrayMN<Member, ZuVBizeId> source;
    Fill(source, {"x", "y", "x"});
    CZuArrayMN<Member, ZuVBizeId> noIndex;
    noIndex = source;
    EXPECT_FALSE(noIndex.HasIndexMap());
    EXPECT_EQ(noIndex.FindIndex("y"), 1);

    CZuArrayMN<Member, ZuVBizeId> withIndex;
    Fill(withIndex, {"old"});
    BuildIndex(withIndex);
    withIndex = source;
    EXPECT_EQ(withIndex.GetIndexMap().GetCount(), 2);
    EXPECT_EQ(withIndex.FindIndex("old"), -1);
    EXPECT_EQ(withIndex.FindIndex("x"), 2);
    EXPECT_EQ(withIndex.FindIndex("Y"), 1);

    CZuArrayMN<Member, ZuVBizeId> copy(withIndex);
    EXPECT_FALSE(copy.HasIndexMap());
    EXPECT_EQ(copy.FindIndex("x"), 0);
}

TEST(ArrayMN, PointerElements)
{
    CZuIdentified first("first", nullptr, nullptr), second("second", nullptr, nullptr);
    CZuArrayMN<CZuIdentified*, ZuVBizeId> pointers;
    pointers.SetSize(2);
    pointers[0] = &first;
    pointers[1] = &second;
    EXPECT_EQ(pointers.FindIndex("SECOND"), 1);
}
} // namespace
