// The file-dialog and document-template rules: program folders as buttons, the start folder, the
// type list with its combined entry, extension-list matching and the recent-file menu texts.
#include "ui/widgets/model/DocRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
TEST(DocRules, TemplatePattern)
{
    struct Case
    {
        const char* name;
        const char* ext;
        bool ok;
        const char* pattern;
    } cases[] = {
        {"QDL Flowcharts (*.qdl)", ".qdl", true, "*.qdl"},
        {"Scripts (*.vbs; *.js)", ".vbs", true, "*.vbs;*.js"},
        {"Scripts ( *.vbs )", ".vbs", true, "*.vbs"},
        // Not a pattern in the brackets, no closing bracket at the end, nothing in them: the
        // extension string.
        {"Notes (text)", ".txt", true, ".txt"},
        {"Notes (*.txt) old", ".txt", true, ".txt"},
        {"Notes ()", ".txt", true, ".txt"},
        {"Notes", "", false, ""},
    };
    for (const Case& c : cases) {
        CString pattern;
        EXPECT_EQ(ZuGetTemplateFilterPattern({c.name, c.ext}, pattern), c.ok) << c.name;
        EXPECT_EQ(pattern, c.pattern) << c.name;
    }
}

TEST(DocRules, FileFilterOfOpenAndSave)
{
    const std::vector<CZuTemplateStrings> two = {{"QDL Flowcharts (*.qdl)", ".qdl"}, {"Scripts (*.vbs)", ".vbs"}};
    CZuFileFilter open = ZuBuildFileFilter(two, -1, true, "QDL Flowcharts and Scripts", true, "All Files (*.*)");
    ASSERT_EQ(open.entries.size(), 4u);
    EXPECT_EQ(open.entries[0].label, "QDL Flowcharts and Scripts (*.qdl; *.vbs)");
    EXPECT_EQ(open.entries[0].pattern, "*.qdl;*.vbs");
    EXPECT_EQ(open.filterIndex, 1);
    EXPECT_EQ(open.defaultExt, "qdl");
    EXPECT_EQ(ZuFileFilterText(open), "QDL Flowcharts and Scripts (*.qdl; *.vbs)|*.qdl;*.vbs|QDL Flowcharts "
                                      "(*.qdl)|*.qdl|Scripts (*.vbs)|*.vbs|All Files (*.*)|*.*");

    // The save dialog has no combined entry; its first template's entry is selected.
    CZuFileFilter save = ZuBuildFileFilter(two, -1, false, "QDL Flowcharts and Scripts", false, "");
    ASSERT_EQ(save.entries.size(), 2u);
    EXPECT_EQ(save.entries[0].label, "QDL Flowcharts (*.qdl)");
    EXPECT_EQ(save.filterIndex, 1);

    // One template alone in an open dialog: no combined entry either.
    CZuFileFilter one = ZuBuildFileFilter({two[0]}, -1, true, "All kinds", false, "");
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.filterIndex, 1);

    // A given template: its entry only, selected, with its default extension.
    CZuFileFilter given = ZuBuildFileFilter(two, 1, false, "All kinds", true, "All Files (*.*)");
    ASSERT_EQ(given.entries.size(), 2u);
    EXPECT_EQ(given.entries[0].pattern, "*.vbs");
    EXPECT_EQ(given.filterIndex, 1);
    EXPECT_EQ(given.defaultExt, "vbs");
}

TEST(DocRules, MatchOfTemplatesInOneFrame)
{
    struct Case
    {
        const char* path;
        const char* ext;
        bool open;
        ZuDocMatch plain, shared;
    } cases[] = {
        {"/w/a.qdl", ".qdl", false, ZuYesAttemptNative, ZuYesAttemptNative},
        {"/w/a.QDL", ".qdl", false, ZuYesAttemptNative, ZuYesAttemptNative},
        // Already open: read again.
        {"/w/a.qdl", ".qdl", true, ZuYesAlreadyOpen, ZuYesAttemptNative},
        {"/w/a.txt", ".qdl", false, ZuYesAttemptForeign, ZuYesAttemptForeign},
        // A list in any case and with either separator.
        {"/w/a.VBS", ".qdl;.vbs", false, ZuYesAttemptForeign, ZuYesAttemptNative},
        {"/w/a.js", ".qdl,,.JS", false, ZuYesAttemptForeign, ZuYesAttemptNative},
        {"/w/a.js", ".qdl;.vbs", false, ZuYesAttemptForeign, ZuYesAttemptForeign},
        // The extension is taken from the file name, not from a folder with a dot.
        {"/w.vbs/a", ".qdl;.vbs", false, ZuYesAttemptForeign, ZuYesAttemptForeign},
    };
    for (const Case& c : cases) {
        const ZuDocMatch plain = ZuPlainDocMatch(c.path, c.ext, c.open);
        EXPECT_EQ(plain, c.plain) << c.path << " " << c.ext;
        EXPECT_EQ(ZuSharedFrameDocMatch(c.path, c.ext, plain), c.shared) << c.path << " " << c.ext;
    }
}

TEST(DocRules, RecentFileMenuTexts)
{
    const std::vector<CString> list = {"/home/u/R&D/a.qdl", "/x/&&b.qdl", "", "/after/empty.qdl"};
    const std::vector<CString> texts = ZuRecentFileMenuTexts(list);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "/home/u/R&&D/a.qdl");
    EXPECT_EQ(texts[1], "/x/&&&&b.qdl");
}

class ProgramFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("marlowin-folders-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Examples");
        std::filesystem::create_directories(root / "Workspace");
    }
    void TearDown() override
    {
        ZuSetProgramFoldersHook(nullptr);
        std::filesystem::remove_all(root);
    }
    CString Path(const char* name) { return CString((root / name).c_str()); }
    std::filesystem::path root;
};

TEST_F(ProgramFolders, ButtonsForExistingFoldersInOrder)
{
    EXPECT_TRUE(ZuFolderButtons(ZuGetProgramFolders()).empty()); // no hook: no folders
    ZuSetProgramFoldersHook([this] { return CZuProgramFolders{Path("Examples"), Path("Common"), Path("Workspace")}; });
    const std::vector<CZuFolderButton> buttons = ZuFolderButtons(ZuGetProgramFolders());
    ASSERT_EQ(buttons.size(), 2u); // Common does not exist
    EXPECT_EQ(buttons[0].command, ID_FOLDER_EXAMPLES);
    EXPECT_STREQ(buttons[0].text, "Examples");
    EXPECT_EQ(buttons[1].command, ID_FOLDER_WORKSPACE);

    // Pressed while its folder is shown, in other capitals or with a trailing "/" too.
    struct Case
    {
        CString current;
        bool examples, workspace;
    } cases[] = {{Path("Examples"), true, false},
                 {Path("EXAMPLES") + "/", true, false},
                 {Path("Workspace"), false, true},
                 {Path("Workspace/sub"), false, false},
                 {"", false, false}};
    for (const Case& c : cases) {
        const std::vector<bool> pressed = ZuPressedFolderButtons(buttons, c.current);
        EXPECT_EQ(pressed, (std::vector<bool>{c.examples, c.workspace})) << c.current;
    }
}

TEST(DocRules, InitialFolderAndTrailingSlashes)
{
    struct Case
    {
        const char* name;
        const char* workspace;
        const char* want;
    } cases[] = {
        {nullptr, "/ws", "/ws"},     {"", "/ws", "/ws"},        {"a.qdl", "/ws", "/ws"},
        {"sub/a.qdl", "/ws", "/ws"}, {"/abs/a.qdl", "/ws", ""}, {"a.qdl", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuInitialDialogFolder(c.name, c.workspace), c.want) << (c.name ? c.name : "(none)");

    struct Strip
    {
        const char* in;
        const char* out;
    } strips[] = {{"/a/b//", "/a/b"}, {"/a/b", "/a/b"}, {"a\\", "a\\"}, {"/", "/"}, {"///", "/"}, {"", ""}};
    for (const Strip& s : strips)
        EXPECT_EQ(ZuStripTrailingSlashes(s.in), s.out) << s.in;
}
} // namespace
