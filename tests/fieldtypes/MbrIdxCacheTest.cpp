// The member look-up of the connection code that keeps its answers: types whose members of the
// same names lie at other indexes, asked in turn, and a name text whose address stays while its
// content changes, always answer as the look-up by name does.
#include "FieldTestTypes.h"

#include "fieldtypes/tls/ConnectionState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace ftest;

TEST(MbrIdxCache, AnswersAsTheLookUpByNameForTypesAskedInTurn)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    const char* const names[] = {"Version", "Cipher Suite", "Master Key", "Client Random", "Port"};
    // Type k holds the names rotated by k, so every name has another index in every type.
    CZuDTDStruct types[5];
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 5; ++i)
            CIPFamilyTypes::Add(types[k], names[(i + k) % 5], u8);
    std::unique_ptr<CZuDV> values[5];
    for (int k = 0; k < 5; ++k)
        values[k] = NewDV(types[k]);
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 5; ++k)
            for (const char* name : names) {
                const auto* v = St(values[k].get());
                EXPECT_EQ(fieldtypes::FindMbrIdxCached(v, name), v->FindMbrIdx(name)) << k << " " << name;
            }
    // A name the types lack, and a text at one address that names another member each time.
    EXPECT_EQ(fieldtypes::FindMbrIdxCached(St(values[0].get()), "Absent"), -1);
    char text[32];
    for (int round = 0; round < 2; ++round)
        for (const char* name : names) {
            std::strcpy(text, name);
            for (int k = 0; k < 5; ++k) {
                const auto* v = St(values[k].get());
                EXPECT_EQ(fieldtypes::FindMbrIdxCached(v, text), v->FindMbrIdx(name)) << k << " " << name;
            }
        }
    std::strcpy(text, "Absent");
    EXPECT_EQ(fieldtypes::FindMbrIdxCached(St(values[1].get()), text), -1);
}

// Many types and texts asked in a random order, more pairs than the look-up keeps near at hand
// and texts rewritten in place between the questions: every answer is the look-up by name's.
TEST(MbrIdxCache, AnswersAsTheLookUpByNameInARandomOrder)
{
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    const char* const names[] = {"Version", "Cipher Suite", "Master Key", "Client Random", "Port", "Seq"};
    constexpr int kTypes = 24;
    std::vector<CZuDTDStruct> types(kTypes);
    std::vector<std::unique_ptr<CZuDV>> values;
    for (int k = 0; k < kTypes; ++k) {
        // Type k holds a rotation of the names, some of them left out.
        for (int i = 0; i < 6; ++i)
            if ((k + i) % 5 != 0) CIPFamilyTypes::Add(types[k], names[(i + k) % 6], u8);
        values.push_back(NewDV(types[k]));
    }
    char texts[4][32] = {};
    std::mt19937 rng(1228);
    for (int i = 0; i < 20000; ++i) {
        const int k = static_cast<int>(rng() % kTypes);
        const char* name = names[rng() % 6];
        const char* asked = name;
        if (rng() % 3 == 0) {
            char* text = texts[rng() % 4];
            std::strcpy(text, name);
            asked = text;
        }
        const auto* v = St(values[k].get());
        ASSERT_EQ(fieldtypes::FindMbrIdxCached(v, asked), v->FindMbrIdx(name)) << i << " " << k << " " << name;
    }
}
