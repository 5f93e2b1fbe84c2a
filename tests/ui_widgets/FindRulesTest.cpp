// The find-in-files checks: the folder without its trailing "/", the pattern compiled as the
// search compiles it, and the folder list without duplicates.
#include "ui/widgets/model/FindRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex.h>
#include <string>

namespace {
TEST(FindRules, FolderCheckShowsTheFolderAsEntered)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("marlowin-fif-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "file.txt") << "x";
    const std::string d = dir.string();
    struct Case
    {
        std::string folder;
        bool good;
    } cases[] = {{d, true},        {d + "/", true},          {d + "///", true},         {d + "/sub", true},
                 {"/", true},      {d + "/file.txt", false}, {d + "/missing//", false}, {"", false},
                 {d + "\\", false}};
    for (const Case& c : cases) {
        const CString message = ZuCheckSearchFolder(c.folder.c_str());
        if (c.good)
            EXPECT_TRUE(message.IsEmpty()) << c.folder << ": " << message.GetString();
        else
            EXPECT_EQ(message, ZuFormat("Folder '%s' doesn't exist", c.folder.c_str())) << c.folder;
    }
    std::filesystem::remove_all(dir);
}

TEST(FindRules, PatternCheckCarriesTheMatchersText)
{
    struct Case
    {
        const char* pattern;
        bool good;
    } cases[] = {{"abc", true},     {"a(b|c)+d", true}, {"[[:alpha:]]{2,3}", true}, {"a(b", false}, {"[z-a]", false},
                 {"x{3,1}", false}, {"a)", true} /* extended syntax takes a lone ")" */};
    for (const Case& c : cases) {
        const CString message = ZuCheckSearchPattern(c.pattern, false);
        if (c.good) {
            EXPECT_TRUE(message.IsEmpty()) << c.pattern << ": " << message.GetString();
            continue;
        }
        regex_t re;
        const int rc = regcomp(&re, c.pattern, REG_EXTENDED | REG_NOSUB | REG_ICASE);
        ASSERT_NE(rc, 0) << c.pattern;
        char text[256];
        regerror(rc, &re, text, sizeof text);
        EXPECT_EQ(message, ZuFormat("Error in regular expression: %s.", text)) << c.pattern;
    }
}

TEST(FindRules, FolderListTakesOfferedFoldersOnce)
{
    const std::vector<CString> merged =
        ZuMergeFolders({"/home/u/Work", "/tmp"}, {"/HOME/U/work", "/srv", "/srv", "/tmp/x"});
    const std::vector<CString> want = {"/home/u/Work", "/tmp", "/srv", "/tmp/x"};
    EXPECT_EQ(merged, want);
}

TEST(FindRules, FindStateFlagsAndTextLength)
{
    CZuFindState state;
    EXPECT_EQ(state.Flags(), FR_DOWN);
    state.bCase = true;
    state.bWord = true;
    state.bNext = false;
    EXPECT_EQ(state.Flags(), FR_MATCHCASE | FR_WHOLEWORD);
    EXPECT_TRUE(ZuFindTextFits(CString(std::string(127, 'a').c_str())));
    EXPECT_FALSE(ZuFindTextFits(CString(std::string(128, 'a').c_str())));
}
} // namespace
