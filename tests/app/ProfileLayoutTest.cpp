// The profile layout on a private store: defaults of a first start, what exit writes (checked
// with python3's configparser), the stored detail level, histories that shrink, network values.
#include "app/core/ProfileLayout.h"
#include "tests/app/ProfileStoreTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class ProfileLayout : public ProfileStoreTest
{
protected:
    // Every section and value of the store as python3's configparser reads it, one per line.
    std::string StoreListing()
    {
        const std::string cmd =
            "/usr/bin/python3 -c 'import configparser,sys; c=configparser.RawConfigParser(); c.optionxform=str; "
            "c.read(sys.argv[1]); [print(s+\"|\"+k+\"=\"+v) for s in c.sections() for k,v in c[s].items()]' " +
            StorePath();
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char line[512];
        while (p && std::fgets(line, sizeof line, p))
            out += line;
        if (p) pclose(p);
        return out;
    }
};

TEST_F(ProfileLayout, AFirstStartReadsTheDefaultsAndExitWritesExactlyItsValues)
{
    EXPECT_EQ(ZuReadStoredVerbosity(), 2);
    CZuPDUWizardProfile wizard;
    wizard.Read();
    EXPECT_EQ(wizard.addressDec, 0);
    EXPECT_FALSE(wizard.highlightChildren);
    EXPECT_TRUE(wizard.toolTips);
    CZuNetworkProfile network;
    network.Read();
    EXPECT_TRUE(network.showDeviceNameInIPSetup);
    EXPECT_EQ(network.captureBufferSize, -1);
    // Reading wrote nothing.
    EXPECT_EQ(StoreListing(), "");
    ZuWriteExitProfile(0, wizard);
    EXPECT_EQ(StoreListing(), "Software/Tessvar/Marlowin/GUI State/Miscellaneous|Verbosity=REG_DWORD:0\n"
                              "Software/Tessvar/Marlowin/GUI State/PDU Wizard|AddressDec=REG_DWORD:0\n"
                              "Software/Tessvar/Marlowin/GUI State/PDU Wizard|HighlightChildren=REG_DWORD:0\n"
                              "Software/Tessvar/Marlowin/GUI State/PDU Wizard|ToolTips=REG_DWORD:1\n");
}

TEST_F(ProfileLayout, TheStoredDetailLevelIsCheckedWithoutAMessage)
{
    const struct
    {
        int32_t stored, level;
    } cases[] = {{4, 2}, {-1, -1}, {8, 8}, {9, 2}, {-2, 2}, {0, 0}};
    for (const auto& c : cases) {
        ZuProfileWriteInt(ZuProfileSection::Miscellaneous, "Verbosity", c.stored);
        EXPECT_EQ(ZuReadStoredVerbosity(), c.level) << c.stored;
    }
}

TEST_F(ProfileLayout, AShorterHistoryDoesNotGrowBack)
{
    const CString section = ZuProfileSection::InstanceFilterHistory;
    CArrayEx<CString> ten, three, loaded;
    for (int i = 0; i < 10; ++i)
        ten.Add(ZuFormat("filter %d", i));
    for (int i = 0; i < 3; ++i)
        three.Add(ZuFormat("new %d", i));
    ZuSaveHistory(section, ten);
    ZuLoadHistory(section, loaded);
    EXPECT_EQ(loaded.GetSize(), 10);
    ZuSaveHistory(section, three);
    ZuLoadHistory(section, loaded);
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_STREQ(loaded[2], "new 2");
    // At most 16 entries; empty items are not written and an empty value is skipped on load.
    CArrayEx<CString> many;
    for (int i = 0; i < 20; ++i)
        many.Add(i == 5 ? CString() : ZuFormat("x%d", i));
    ZuSaveHistory(ZuProfileSection::FindHistory, many);
    ZuLoadHistory(ZuProfileSection::FindHistory, loaded);
    ASSERT_EQ(loaded.GetSize(), 15);
    EXPECT_STREQ(loaded[5], "x6");
    EXPECT_STREQ(loaded[14], "x15");
    EXPECT_NE(StoreListing().find("Software/Tessvar/Marlowin/GUI State/Search History/Find|15=REG_SZ:x15"),
              std::string::npos);
}

TEST_F(ProfileLayout, RecentFileListWritesNothingWhenEmptyAndClearsWhatAShorterListLeft)
{
    ZuSaveRecentFileList(CArrayEx<CString>());
    EXPECT_EQ(StoreListing().find("Recent File List"), std::string::npos);
    CArrayEx<CString> five, two;
    for (int i = 0; i < 5; ++i)
        five.Add(ZuFormat("/f/%d.qdl", i));
    two.Add("/g/a.qdl");
    two.Add("/g/b.qdl");
    ZuSaveRecentFileList(five);
    ZuSaveRecentFileList(two);
    CString value;
    EXPECT_TRUE(ZuProfileGetString(ZuProfileSection::RecentFiles, "File1", value));
    EXPECT_STREQ(value, "/g/a.qdl");
    EXPECT_TRUE(ZuProfileGetString(ZuProfileSection::RecentFiles, "File2", value));
    EXPECT_STREQ(value, "/g/b.qdl");
    for (const char* entry : {"File3", "File5"}) {
        ZuProfileGetString(ZuProfileSection::RecentFiles, entry, value);
        EXPECT_TRUE(value.IsEmpty()) << entry;
    }
    EXPECT_EQ(StoreListing().find("File6"), std::string::npos);
}

} // namespace
