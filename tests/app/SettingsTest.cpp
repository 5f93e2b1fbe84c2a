// The settings record in the per-user profile: load, defaults, normalisation, equality and save,
// on a private store; the store file read back with python3's configparser.
#include "app/core/Settings.h"
#include "app/core/Profile.h"
#include "tests/app/ProfileStoreTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class Settings : public ProfileStoreTest
{
protected:
    static std::vector<BYTE> FontBytes(uint32_t mask, uint32_t effects, int32_t offset, uint32_t colour,
                                       const char* face, size_t size = 60)
    {
        CZuCharFormat f;
        f.cbSize = 60;
        f.dwMask = mask;
        f.dwEffects = effects;
        f.yHeight = 240;
        f.yOffset = offset;
        f.crTextColor = colour;
        f.bCharSet = 0;
        f.bPitchAndFamily = 0x31;
        std::strncpy(f.szFaceName.data(), face, 31);
        const auto b = f.ToBytes();
        std::vector<BYTE> v(b.begin(), b.end());
        v.resize(size, 0x01);
        return v;
    }
};

TEST_F(Settings, AFontOfAnotherLengthGivesTheDefaultsForEveryField)
{
    for (size_t size : {0, 59, 61}) {
        SCOPED_TRACE(size);
        if (size) {
            ASSERT_TRUE(ZuProfileWriteBinary("Settings", "Font", FontBytes(0, 0, 0, 0, "Mono", size)));
        }
        ZuProfileWriteInt("Settings", "ShowTypeNames", 1);
        ZuProfileWriteInt("Settings", "ReFilterLog", 1);
        CZuSettings s;
        EXPECT_FALSE(s.Load());
        s.LoadOrDefaults();
        CZuSettings defaults;
        defaults.SetDefaults();
        EXPECT_TRUE(s.IsEqual(defaults));
        EXPECT_EQ(s.ShowTypeNames, 0);
        EXPECT_STREQ(s.Font.szFaceName.data(), "Courier New");
        EXPECT_STREQ(s.CompareParameters, "\"%1\" \"%2\"");
    }
}

TEST_F(Settings, AStoredFontComesBackNormalised)
{
    // Underlined (4), struck out (8), a fixed colour (no automatic colour), an offset.
    ASSERT_TRUE(ZuProfileWriteBinary("Settings", "Font", FontBytes(0x7, 0x0C | 0x1, 30, 0xFF, "DejaVu Sans Mono")));
    ZuProfileWriteInt("Settings", "CheckAllReceiveAmbiguities", 1);
    CZuSettings s;
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.Font.dwMask, 0x7u | 0x5000003Cu);
    EXPECT_EQ(s.Font.dwEffects, 0x1u | 0x40000000u);
    EXPECT_EQ(s.Font.yOffset, 0);
    EXPECT_EQ(s.Font.yHeight, 240);
    EXPECT_EQ(s.Font.crTextColor, 0xFFu);
    EXPECT_STREQ(s.Font.szFaceName.data(), "DejaVu Sans Mono");
    EXPECT_EQ(s.CheckAllReceiveAmbiguities, 1);
    EXPECT_EQ(s.ShowTypeNames, 0);
}

TEST_F(Settings, DefaultsEqualityAndSave)
{
    CZuSettings a;
    a.SetDefaults();
    EXPECT_EQ(a.Font.cbSize, 60u);
    EXPECT_EQ(a.Font.dwMask, 0xF800003Fu);
    EXPECT_EQ(a.Font.dwEffects, 0x40000000u);
    EXPECT_EQ(a.Font.yHeight, 200);
    CZuSettings b = a;
    // The compare tool's texts take no part.
    b.CompareApplication = "/usr/bin/meld";
    b.CompareParameters = "x";
    EXPECT_TRUE(a.IsEqual(b));
    for (int field = 0; field < 4; ++field) {
        CZuSettings c = a;
        if (field == 0) c.ShowTypeNames = 1;
        if (field == 1) c.CheckAllReceiveAmbiguities = 1;
        if (field == 2) c.ReFilterLog = 1;
        if (field == 3) c.Font.szFaceName[0] = 'D';
        EXPECT_FALSE(a.IsEqual(c)) << field;
    }
    b.ReFilterLog = 1;
    ASSERT_TRUE(b.Save());
    CZuSettings loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.IsEqual(b));
    EXPECT_TRUE(loaded.CompareApplication.IsEmpty());

    // The store as python3's configparser reads it: the section of the settings and its four values.
    const std::string cmd = "/usr/bin/python3 -c 'import configparser,sys; c=configparser.RawConfigParser(); "
                            "c.optionxform=str; c.read(sys.argv[1]); s=c[\"Software/Tessvar/Marlowin/Settings\"]; "
                            "print(\" \".join(sorted(k+\"=\"+v.split(\":\")[0] for k,v in s.items())))' " +
                            StorePath();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    std::fgets(line, sizeof line, p);
    pclose(p);
    EXPECT_STREQ(line, "CheckAllReceiveAmbiguities=REG_DWORD Font=REG_BINARY ReFilterLog=REG_DWORD "
                       "ShowTypeNames=REG_DWORD\n");
}

TEST_F(Settings, TheProfileKeyKeepsBackslashesInTheCodeOnly)
{
    EXPECT_STREQ(ZuProfileKey("GUI State\\Miscellaneous"), "Software/Tessvar/Marlowin/GUI State/Miscellaneous");
    EXPECT_STREQ(ZuProfileKey("Settings"), "Software/Tessvar/Marlowin/Settings");
    // Values of another type read as absent.
    ZuProfileWriteInt("Settings", "Font", 7);
    std::vector<BYTE> bytes;
    EXPECT_FALSE(ZuProfileGetBinary("Settings", "Font", bytes));
    EXPECT_EQ(ZuProfileGetInt("Settings", "Missing", -5), -5);
}

} // namespace
