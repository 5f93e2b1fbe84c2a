// The credits table: sixteen rows built once, the works this build uses with their licences.
#include "app/core/SoftwareCredits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(SoftwareCredits, SixteenRowsBuiltOnce)
{
    const auto& first = ZuGetSoftwareCredits();
    ASSERT_EQ(first.GetSize(), 16);
    const auto& again = ZuGetSoftwareCredits();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(again.GetSize(), 16);
    EXPECT_EQ(first[0].title, "'GnuTLS' library");
    EXPECT_EQ(first[4].title, "'Boost.Regex' library");
}

TEST(SoftwareCredits, TheLinkedLibrariesCarryTheirLicences)
{
    std::map<std::string, std::string> licences;
    for (const CSoftwareCredit& c : ZuGetSoftwareCredits()) {
        licences[c.title.GetString()] = c.licence.GetString();
        for (const CString* link : {&c.titleLink, &c.authorLink, &c.licenceLink}) {
            const std::string s = link->GetString();
            EXPECT_TRUE(s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0) << c.title.GetString() << " " << s;
        }
        EXPECT_FALSE(c.author.IsEmpty());
    }
    const std::map<std::string, std::string> expected = {
        {"'GnuTLS' library", "LGPLv2.1"},
        {"'libgcrypt' library", "LGPLv2.1"},
        {"'zlib' library", "zlib License"},
        {"'Brotli' library", "MIT License"},
        {"'Boost.Regex' library", "Boost Software License"},
        {"'libpcap' library", "BSD 3-Clause License"},
        {"'wxWidgets' library", "wxWindows Library Licence"},
    };
    for (const auto& [title, licence] : expected)
        EXPECT_EQ(licences[title], licence) << title;
}

} // namespace
