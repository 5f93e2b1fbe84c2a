// The search histories: most-recently-used ordering without regard to case, the 16-entry profile
// form (values "0" to "15"), and a round trip through the per-user registry file.
#include "ui/widgets/model/HistoryRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {
std::vector<CString> List(std::initializer_list<const char*> texts)
{
    std::vector<CString> list;
    for (const char* t : texts)
        list.emplace_back(t);
    return list;
}

std::string Join(const std::vector<CString>& list)
{
    std::string s;
    for (const CString& t : list)
        s += std::string(s.empty() ? "" : ",") + t.GetString();
    return s;
}

TEST(HistoryRules, MoveTextToTop)
{
    struct Case
    {
        std::vector<CString> before;
        const char* text;
        const char* after;
        bool changed;
    } cases[] = {
        {List({}), "abc", "abc", true},
        {List({"one", "two"}), "three", "three,one,two", true},
        {List({"one", "two", "three"}), "three", "three,one,two", true},
        // An entry that differs in letter case only is replaced by the new spelling.
        {List({"one", "Two", "three"}), "tWO", "tWO,one,three", true},
        {List({"one", "two"}), "one", "one,two", true},
        {List({"one", "two"}), "", "one,two", false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ZuMoveTextToTop(c.before, c.text), c.changed) << c.text;
        EXPECT_EQ(Join(c.before), c.after) << c.text;
    }
    // The list in memory is not cut at 16.
    std::vector<CString> list;
    for (int i = 0; i < 20; ++i)
        ZuMoveTextToTop(list, ZuFormat("t%d", i));
    EXPECT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "t19");
}

TEST(HistoryRules, ProfileFormKeepsSixteenNewestFirst)
{
    std::map<std::string, std::string> profile;
    auto write = [&](const CString& section, const CString& entry, const CString& text) {
        profile[std::string(section) + "|" + entry.GetString()] = text.GetString();
        return true;
    };
    auto read = [&](const CString& section, const CString& entry) {
        auto it = profile.find(std::string(section) + "|" + entry.GetString());
        return it == profile.end() ? CString() : CString(it->second.c_str());
    };
    // A value the list never reaches stays as it was.
    profile["Search History\\Find|17"] = "old";
    std::vector<CString> list;
    for (int i = 0; i < 20; ++i)
        ZuMoveTextToTop(list, ZuFormat("search %d", i));
    list.insert(list.begin() + 3, CString()); // an empty entry is not written
    ASSERT_TRUE(ZuSaveHistory("Search History\\Find", list, write));
    EXPECT_EQ(profile.count("Search History\\Find|3"), 0u);
    EXPECT_EQ(profile["Search History\\Find|0"], "search 19");
    EXPECT_EQ(profile["Search History\\Find|15"], "search 5");
    EXPECT_EQ(profile.count("Search History\\Find|16"), 0u);
    EXPECT_EQ(profile["Search History\\Find|17"], "old");

    const std::vector<CString> loaded = ZuLoadHistory("Search History\\Find", read);
    ASSERT_EQ(loaded.size(), 15u); // 0..15 with 3 missing
    EXPECT_EQ(loaded[0], "search 19");
    EXPECT_EQ(loaded[3], "search 16");
    EXPECT_EQ(loaded[14], "search 5");
}

TEST(HistoryRules, RoundTripThroughTheRegistryFile)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("marlowin-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

    std::vector<CString> list = List({"alpha", "Beta & co", "x=y", "back\\slash"});
    ASSERT_TRUE(ZuSaveHistory("GUI State\\Search History\\Find", list, ZuWriteUserProfile));
    EXPECT_EQ(Join(ZuLoadHistory("GUI State\\Search History\\Find", ZuReadUserProfile)), Join(list));
    // The section's levels become key levels of the store.
    std::ifstream in(dir / "Tessvar/Marlowin/registry.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Software/Tessvar/Marlowin/GUI State/Search History/Find]"), std::string::npos) << text;

    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
}
} // namespace
