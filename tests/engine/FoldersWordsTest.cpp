// Program folders from the registry store, language descriptors and reserved words.
#include "engine/engine.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

class InstallPathTest : public TempConfigHomeTest
{
protected:
    void WriteStore(const std::string& body) { Write("config/Tessvar/Marlowin/registry.ini", body); }
};

} // namespace

TEST_F(InstallPathTest, ReadsPathFromTheStoreAndCutsTrailingSeparators)
{
    struct Case
    {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"[Software/Tessvar/Marlowin/General]\nPath=REG_SZ:/opt/marlowin\\\\\\\\//\n", "/opt/marlowin"},
        {"[software/tessvar/marlowin/general]\nPath=REG_SZ:/opt/m\n", "/opt/m"},
        {"[Software/Tessvar/Marlowin/General]\nPath=REG_SZ:/opt/a\\x00junk\n", "/opt/a"},
        {"[Software/Tessvar/Marlowin/General]\nPath=REG_EXPAND_SZ:/opt/m\n", ""},
        {"[Software/Tessvar/Marlowin/General]\nPath=REG_DWORD:5\n", ""},
        {"[Software/Tessvar/Marlowin/Other]\nPath=REG_SZ:/opt/m\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        WriteStore(c.stored);
        EXPECT_STREQ(ZuReadInstallPath(ZuRegRoot::CurrentUser, "Marlowin").GetString(), c.expected) << c.stored;
    }
}

TEST_F(InstallPathTest, StoreWritesAreReadBackAndTheInstallFolderFollows)
{
    const std::string text = "/srv/marlowin/";
    ASSERT_TRUE(ZuRegSetValue(ZuRegRoot::CurrentUser, "Software\\Tessvar\\Marlowin\\General", "Path", ZU_REG_SZ,
                              std::vector<unsigned char>(text.begin(), text.end())));
    ZuReloadInstallDir();
    EXPECT_STREQ(ZuGetInstallDir().GetString(), "/srv/marlowin");
    WriteStore("");
    ZuReloadInstallDir();
    // Without a registry value: the executable's folder (or its share/marlowin).
    EXPECT_FALSE(ZuGetInstallDir().IsEmpty());
    DWORD type = 0;
    std::vector<unsigned char> data;
    EXPECT_FALSE(ZuRegQueryValue(ZuRegRoot::LocalMachine, "Software/Tessvar/Marlowin/General", "Path", type, data));
}

TEST(ScriptLanguages, SevenDescriptorsOnlyKindZeroNamed)
{
    ASSERT_NE(GetScriptLangDescr(0), nullptr);
    EXPECT_STREQ(GetScriptLangDescr(0)->strName.GetString(), "QDL");
    for (int k = 1; k < 7; ++k) {
        ASSERT_NE(GetScriptLangDescr(k), nullptr);
        EXPECT_TRUE(GetScriptLangDescr(k)->strName.IsEmpty());
        EXPECT_EQ(GetScriptLangDescr(k)->nFlag, 0);
    }
    EXPECT_EQ(GetScriptLangDescr(7), nullptr);
    EXPECT_EQ(GetScriptLangDescr(-1), nullptr);
    EXPECT_TRUE(ZuGetExtraFolder1().IsEmpty());
    EXPECT_TRUE(ZuGetExtraFolder2().IsEmpty());
}

TEST(ReservedWords, ListsAndUnions)
{
    ReservedWords();
    ReservedWords(); // a second call adds nothing
    ZuReservedWordMap* maps = ZuGetReservedWordMaps();
    EXPECT_EQ(ZuReservedWordListSize(1), 147);
    EXPECT_EQ(ZuReservedWordListSize(2), 57);
    EXPECT_EQ(ZuReservedWordListSize(3), 216);
    EXPECT_EQ(ZuReservedWordListSize(4), 18);
    EXPECT_EQ(ZuReservedWordListSize(5), 59);
    EXPECT_EQ(maps[0].size(), 0u);
    EXPECT_EQ(maps[6].size(), 0u);
    EXPECT_EQ(maps[7].size(), 395u);
    EXPECT_EQ(maps[8].size(), 395u);

    struct Case
    {
        int map;
        const char* word;
        bool reserved;
    } cases[] = {
        {1, "dim", true},      {1, "Dim", false}, // kind 1 looks up lower-cased names
        {2, "function", true}, {2, "Function", true}, {2, "FUNCTION", false}, {3, "print", true},
        {5, "print", true},    {3, "sleep", true},    {5, "sleep", false},    {1, "sleep", false},
        {5, "len", true},      {1, "len", true},      {0, "dim", false},      {6, "dim", false},
        {7, "null", true},     {7, "dim", true},      {5, "__init__", true},  {4, "xor", true},
    };
    for (const Case& c : cases) {
        int32_t kind = 0;
        EXPECT_EQ(ZuLookupTokenKind(maps[c.map], c.word, kind), c.reserved ? 1 : 0) << c.map << " " << c.word;
        if (c.reserved) {
            EXPECT_EQ(kind, 1);
        }
    }
}
