// The party fields of a call: whole up to 39 characters, cut with "..." from 40, the at sign alone.
#include "capture/calls/PartyField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PartyFieldTest, TextsAsTheFieldKeepsThem)
{
    const struct
    {
        std::string text, kept;
    } cases[] = {
        {"", ""},
        {"192.0.2.1:53", "192.0.2.1:53"},
        {std::string(39, 'a'), std::string(39, 'a')},
        {std::string(40, 'b'), std::string(36, 'b') + "..."},
        {std::string(100, 'c'), std::string(36, 'c') + "..."},
        {"@anything after", "@"},
    };
    for (const auto& c : cases) {
        BYTE field[kPartyFieldSize + 1];
        std::memset(field, 0x5A, sizeof field);
        FormatPartyField(field, c.text.c_str());
        EXPECT_EQ(c.kept, std::string(reinterpret_cast<const char*>(field))) << c.text;
        for (size_t i = c.kept.size(); i < kPartyFieldSize; ++i)
            EXPECT_EQ(0, field[i]) << c.text << " at " << i;
        EXPECT_EQ(0x5A, field[kPartyFieldSize]) << "written past the field";
    }
}
