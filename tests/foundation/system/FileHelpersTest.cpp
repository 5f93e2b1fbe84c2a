#include "foundation/system/FileHelpers.h"

#include "platform/Exceptions.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A temporary folder removed after the test (links are removed, never followed).
class FileHelpersTest : public TempFolderTest
{
protected:
    bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(P(relative))); }
};

TEST(FilePathParts, SplitTable)
{
    const struct
    {
        const char* path;
        const char* dir;
        const char* dirSlash;
        const char* ext;
        const char* name;
        const char* title;
        const char* stripped;
    } cases[] = {
        {"/a/b/file.txt", "/a/b", "/a/b/", ".txt", "file.txt", "file", "/a/b/file"},
        {"C:\\x\\y.QDL", "C:\\x", "C:\\x\\", ".QDL", "y.QDL", "y", "C:\\x\\y"},
        {"C:\\y.txt", "C:", "C:\\", ".txt", "y.txt", "y", "C:\\y"},
        {"noext", "", "", "", "noext", "noext", "noext"},
        {"a.b/c", "a.b", "a.b/", "", "c", "c", "a.b/c"},
        {"dir\\sub/name.tar.gz", "dir\\sub", "dir\\sub/", ".gz", "name.tar.gz", "name.tar", "dir\\sub/name.tar"},
        {"/top/", "/top", "/top/", "", "", "", "/top/"},
        {"data.", "", "", ".", "data.", "data", "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(c.dir, ZuGetFileDir(c.path));
        EXPECT_STREQ(c.dirSlash, ZuGetFileDir(c.path, true));
        EXPECT_STREQ(c.ext, ZuGetFileExt(c.path));
        EXPECT_STREQ(c.name, ZuGetFileName(c.path));
        EXPECT_STREQ(c.title, ZuGetFileTitle(c.path));
        EXPECT_STREQ(c.stripped, ZuStripFileExt(c.path));
    }
    EXPECT_STREQ(".qdl", ZuGetFileExt("C:\\x\\y.QDL", true));
}

TEST(FilePathParts, AbsolutePaths)
{
    EXPECT_TRUE(ZuIsAbsolutePath("/x"));
    EXPECT_TRUE(ZuIsAbsolutePath("C:x"));
    EXPECT_TRUE(ZuIsAbsolutePath("\\\\server\\share"));
    EXPECT_FALSE(ZuIsAbsolutePath("x"));
    EXPECT_FALSE(ZuIsAbsolutePath(""));
    EXPECT_FALSE(ZuIsAbsolutePath("./x"));
    EXPECT_FALSE(ZuIsAbsolutePath("\\x"));
}

TEST_F(FileHelpersTest, ExistenceAndSize)
{
    Write("f.bin", std::string(1234, 'x'));
    fs::create_directory(P("d"));
    fs::create_symlink(P("f.bin"), P("link"));
    EXPECT_TRUE(ZuFileExists(P("f.bin").c_str()));
    EXPECT_FALSE(ZuFileExists(P("d").c_str()));
    EXPECT_TRUE(ZuDirExists(P("d").c_str()));
    EXPECT_FALSE(ZuDirExists(P("f.bin").c_str()));
    EXPECT_TRUE(ZuFileExists(P("link").c_str()));
    EXPECT_FALSE(ZuFileExists(P("missing").c_str()));
    EXPECT_EQ(1234u, ZuGetFileSize(P("f.bin").c_str()));
    EXPECT_EQ(0u, ZuGetFileSize(P("missing").c_str()));
}

TEST_F(FileHelpersTest, TemporaryNames)
{
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", (m_dir + "/").c_str(), 1);
    EXPECT_STREQ(m_dir.c_str(), ZuGetTempPath());
    const CString name = ZuGetTempFileName("zu");
    const CString other = ZuGetTempFileName("a/b");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_STREQ(m_dir.c_str(), ZuGetFileDir(name));
    EXPECT_EQ(0, ZuGetFileName(name).Find("zu"));
    EXPECT_TRUE(ZuFileExists(name));
    EXPECT_EQ(0u, ZuGetFileSize(name));
    EXPECT_STREQ(m_dir.c_str(), ZuGetFileDir(other)); // a slash in the prefix cannot leave the folder
}

TEST_F(FileHelpersTest, UniqueNames)
{
    Write("report(3).TXT", "x");
    CString path = P("report(3).TXT").c_str();
    ZuMakeUniqueFileName(path);
    EXPECT_STREQ(P("report(2).txt").c_str(), path);

    Write("report (x).txt", "x");
    path = P("report (x).txt").c_str();
    ZuMakeUniqueFileName(path);
    EXPECT_STREQ(P("report (x)(2).txt").c_str(), path);

    Write("a( 7 ).log", "x");
    Write("a(2).log", "x");
    fs::create_directory(P("a(3).log"));
    path = P("a( 7 ).log").c_str();
    ZuMakeUniqueFileName(path);
    EXPECT_STREQ(P("a(4).log").c_str(), path);

    path = P("fresh.txt").c_str();
    ZuMakeUniqueFileName(path);
    EXPECT_STREQ(P("fresh.txt").c_str(), path);
}

TEST_F(FileHelpersTest, FullPaths)
{
    CString name = "sub/../data.";
    ASSERT_TRUE(ZuMakeFullPath("/tmp/base", name));
    EXPECT_STREQ("/tmp/base/data.", name);
    name = "x\\y.qdl";
    ASSERT_TRUE(ZuMakeFullPath("/tmp/base/", name));
    EXPECT_STREQ("/tmp/base/x/y.qdl", name);
    name = "/abs/./f";
    ASSERT_TRUE(ZuMakeFullPath("/tmp", name));
    EXPECT_STREQ("/abs/./f", name); // absolute names stay as they are
    name = "";
    ASSERT_TRUE(ZuMakeFullPath("/tmp", name));
    EXPECT_STREQ("", name);
    name = "f.txt";
    ASSERT_TRUE(ZuMakeFullPath("", name));
    EXPECT_STREQ((fs::current_path() / "f.txt").string().c_str(), name);
}

TEST_F(FileHelpersTest, ReadWholeFileAndBlocks)
{
    const std::string content("line1\r\nline2\n\0tail", 19);
    Write("t.txt", content);
    CString text;
    ZuReadFileText(P("t.txt").c_str(), text);
    EXPECT_EQ(content, text.str());
    try {
        ZuReadFileText(P("missing.txt").c_str(), text);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
        EXPECT_STREQ(P("missing.txt").c_str(), e.m_strFileName);
    }

    char buffer[8] = {};
    ASSERT_TRUE(ZuReadFileBlock(P("t.txt").c_str(), buffer, 5, 7, true));
    EXPECT_EQ("line2", std::string(buffer, 5));
    EXPECT_FALSE(ZuReadFileBlock(P("t.txt").c_str(), buffer, 8, 15, true)); // only 4 bytes left
    EXPECT_TRUE(ZuReadFileBlock(P("t.txt").c_str(), buffer, 8, 15, false));
    EXPECT_FALSE(ZuReadFileBlock(P("missing").c_str(), buffer, 1, 0, false));
}

TEST_F(FileHelpersTest, WriteBlocksAtPositions)
{
    const std::string f = P("w.bin");
    EXPECT_FALSE(ZuWriteFileBlock(f.c_str(), "abc", 3, false, 0)); // not created
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), "0123456789", 10, true, 0));
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), "XY", 2, false, 3));
    EXPECT_EQ("012XY56789", Read("w.bin"));
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), "end", 3, true, -1)); // appends, never empties
    EXPECT_EQ("012XY56789end", Read("w.bin"));
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), "Q", 1, false, -3)); // two bytes before the end
    EXPECT_EQ("012XY56789eQd", Read("w.bin"));
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), "st", 2, false, 0));
    EXPECT_EQ("st2XY56789eQd", Read("w.bin"));
    ASSERT_TRUE(ZuWriteFileBlock(f.c_str(), nullptr, 0, true, 0)); // open and empty only
    EXPECT_EQ("", Read("w.bin"));
    ASSERT_TRUE(ZuWriteFileBlock(P("new.bin").c_str(), nullptr, 0, true, -1));
    EXPECT_TRUE(Exists("new.bin"));
}

TEST_F(FileHelpersTest, DeleteFileKeepsReadOnlyFilesAndLinkTargets)
{
    Write("plain.txt", "x");
    EXPECT_TRUE(ZuDeleteFile(P("plain.txt").c_str()));
    EXPECT_FALSE(Exists("plain.txt"));

    Write("ro.txt", "x");
    chmod(P("ro.txt").c_str(), 0444);
    EXPECT_FALSE(ZuDeleteFile(P("ro.txt").c_str()));
    EXPECT_TRUE(Exists("ro.txt"));

    Write("target.txt", "keep");
    fs::create_symlink(P("target.txt"), P("link.txt"));
    EXPECT_TRUE(ZuDeleteFile(P("link.txt").c_str()));
    EXPECT_FALSE(Exists("link.txt"));
    EXPECT_EQ("keep", Read("target.txt"));

    fs::create_directory(P("dir"));
    EXPECT_FALSE(ZuDeleteFile(P("dir").c_str()));
    EXPECT_FALSE(ZuDeleteFile(P("missing").c_str()));
}

TEST_F(FileHelpersTest, CreateFolders)
{
    EXPECT_TRUE(ZuCreateDirPath(P("a/b/c//").c_str()));
    EXPECT_TRUE(ZuDirExists(P("a/b/c").c_str()));
    EXPECT_TRUE(ZuCreateDirPath(P("a/b").c_str()));
    Write("file", "x");
    EXPECT_FALSE(ZuCreateDirPath(P("file/sub").c_str()));
    EXPECT_TRUE(ZuCreateDirPath("/"));
    EXPECT_FALSE(ZuCreateDirPath("C:"));
    EXPECT_TRUE(ZuCreateFileDir(P("x/y/z.txt").c_str()));
    EXPECT_TRUE(ZuDirExists(P("x/y").c_str()));
    EXPECT_FALSE(ZuCreateFileDir(P("file/q.txt").c_str()));
    EXPECT_TRUE(ZuCreateFileDir("plain-name.txt")); // no folder part: nothing to do
}

TEST_F(FileHelpersTest, DeleteFolderNeverFollowsLinks)
{
    Write("outside/precious.txt", "keep");
    Write("tree/a.txt", "a");
    Write("tree/sub/b.txt", "b");
    fs::create_directory_symlink(P("outside"), P("tree/sub/dirlink"));
    fs::create_symlink(P("outside/precious.txt"), P("tree/filelink"));
    fs::create_symlink(P("nowhere"), P("tree/dangling"));
    EXPECT_TRUE(ZuDeleteFolder((P("tree") + "/").c_str()));
    EXPECT_FALSE(Exists("tree"));
    EXPECT_EQ("keep", Read("outside/precious.txt"));

    // A link given as the folder itself is not a folder of ours.
    fs::create_directory_symlink(P("outside"), P("top-link"));
    EXPECT_TRUE(ZuDeleteFolder(P("top-link").c_str()));
    EXPECT_EQ("keep", Read("outside/precious.txt"));

    EXPECT_TRUE(ZuDeleteFolder(P("missing").c_str()));
    Write("notafolder", "x");
    EXPECT_TRUE(ZuDeleteFolder(P("notafolder").c_str()));
    EXPECT_TRUE(Exists("notafolder"));
}

TEST_F(FileHelpersTest, DeleteFolderKeepsReadOnlyFiles)
{
    Write("tree/ro.txt", "r");
    Write("tree/rw.txt", "w");
    chmod(P("tree/ro.txt").c_str(), 0444);
    EXPECT_FALSE(ZuDeleteFolder(P("tree").c_str()));
    EXPECT_TRUE(Exists("tree/ro.txt"));
    EXPECT_FALSE(Exists("tree/rw.txt"));
}

TEST_F(FileHelpersTest, CopyFolderSkipsOnlyTheTargetNotItsSiblings)
{
    Write("src/a.txt", "a");
    Write("src/output/x.txt", "x");
    Write("src/sub/deep/y.txt", "y");
    Write("src/out/old.txt", "old");
    const std::string src = P("src");
    const std::string target = P("src/out");
    EXPECT_EQ(ZU_COPY_DONE, ZuCopyFolder(src.c_str(), src.c_str(), target.c_str()));
    EXPECT_EQ("a", Read("src/out/a.txt"));
    EXPECT_EQ("x", Read("src/out/output/x.txt")); // the sibling "output" is copied
    EXPECT_EQ("y", Read("src/out/sub/deep/y.txt"));
    EXPECT_FALSE(Exists("src/out/out")); // the target is not copied into itself
}

TEST_F(FileHelpersTest, CopyFolderRecognisesTheTargetThroughALink)
{
    Write("src/a.txt", "a");
    Write("src/out/old.txt", "old");
    fs::create_directory_symlink(P("src"), P("alias"));
    EXPECT_EQ(ZU_COPY_DONE, ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("alias/out").c_str()));
    EXPECT_EQ("a", Read("src/out/a.txt"));
    EXPECT_FALSE(Exists("src/out/out"));
}

TEST_F(FileHelpersTest, CopyFolderCopiesLinksAsLinks)
{
    Write("outside/secret.txt", "s");
    Write("src/f.txt", "f");
    fs::create_directory_symlink(P("outside"), P("src/dirlink"));
    fs::create_symlink("f.txt", P("src/rel-link"));
    Write("dst/f.txt", "old");
    Write("victim.txt", "victim");
    fs::create_symlink(P("victim.txt"), P("dst/rel-link")); // never written through
    EXPECT_EQ(ZU_COPY_DONE, ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("dst").c_str()));
    EXPECT_EQ("f", Read("dst/f.txt"));
    EXPECT_TRUE(fs::is_symlink(P("dst/dirlink")));
    EXPECT_EQ(P("outside"), fs::read_symlink(P("dst/dirlink")).string());
    EXPECT_TRUE(fs::is_symlink(P("dst/rel-link")));
    EXPECT_EQ("f.txt", fs::read_symlink(P("dst/rel-link")).string());
    EXPECT_EQ("victim", Read("victim.txt"));
    EXPECT_FALSE(Exists("dst/dirlink/secret.txt") && !fs::is_symlink(P("dst/dirlink")));
}

TEST_F(FileHelpersTest, CopyFolderDoesNotReplaceReadOnlyFiles)
{
    Write("src/f.txt", "new");
    Write("dst/f.txt", "old");
    chmod(P("dst/f.txt").c_str(), 0444);
    EXPECT_EQ(ZU_COPY_FAILED, ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("dst").c_str()));
    EXPECT_EQ("old", Read("dst/f.txt"));
}

TEST_F(FileHelpersTest, CopyFolderFilterProgressAndFailures)
{
    Write("src/a.txt", "a");
    Write("src/b.log", "b");
    Write("src/sub/c.txt", "c");
    std::vector<int32_t> positions;
    int32_t counter = 0;
    const ZuCopyFilter onlyTxt = [](const CString& path) { return ZuGetFileExt(path) == ".txt"; };
    const ZuCopyProgress progress = [&](int32_t p) {
        positions.push_back(p);
        return true;
    };
    EXPECT_EQ(ZU_COPY_DONE, ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("dst").c_str(), onlyTxt, progress, 100,
                                         0.5, &counter));
    EXPECT_TRUE(Exists("dst/a.txt"));
    EXPECT_FALSE(Exists("dst/b.log"));
    EXPECT_TRUE(Exists("dst/sub/c.txt"));
    // Entries counted, "." and ".." included: 5 in src, 3 in sub.
    EXPECT_EQ(8, counter);
    ASSERT_EQ(8u, positions.size());
    EXPECT_EQ(100, positions[0]);
    EXPECT_EQ(104, positions[7]);

    int calls = 0;
    const ZuCopyProgress stop = [&](int32_t) { return ++calls < 3; };
    counter = 0;
    EXPECT_EQ(ZU_COPY_STOPPED,
              ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("dst2").c_str(), nullptr, stop, 0, 1, &counter));
    EXPECT_EQ(ZU_COPY_FAILED, ZuCopyFolder(P("none").c_str(), P("none").c_str(), P("dst3").c_str()));
    Write("blocker", "x"); // a file where a destination folder must go
    EXPECT_EQ(ZU_COPY_FAILED, ZuCopyFolder(P("src").c_str(), P("src").c_str(), P("blocker").c_str()));
}

TEST_F(FileHelpersTest, FindFilesByPatterns)
{
    Write("f/b.txt", "");
    Write("f/a.txt", "");
    Write("f/c.log", "");
    Write("f/d.dat", "");
    Write("f/sub/e.txt", "");
    fs::create_directory(P("f/folder.txt"));
    Write("other/o.txt", "");
    fs::create_directory_symlink(P("other"), P("f/linked"));

    CArrayEx<CString> list;
    ZuFindFiles(P("f").c_str(), list, " *.txt ;*.log| *.txt ", false);
    ASSERT_EQ(3, list.GetSize());
    EXPECT_STREQ(P("f/a.txt").c_str(), list[0]);
    EXPECT_STREQ(P("f/b.txt").c_str(), list[1]);
    EXPECT_STREQ(P("f/c.log").c_str(), list[2]);

    list.RemoveAll();
    ZuFindFiles(P("f").c_str(), list, "*.TXT", true);
    ASSERT_EQ(3, list.GetSize()); // the subfolder's files come first, linked folders are not walked
    EXPECT_STREQ(P("f/sub/e.txt").c_str(), list[0]);
    EXPECT_STREQ(P("f/a.txt").c_str(), list[1]);

    list.RemoveAll();
    ZuFindFiles(P("f").c_str(), list, "*.*", true);
    ASSERT_EQ(5, list.GetSize());
    EXPECT_STREQ(P("f/a.txt").c_str(), list[0]);
    EXPECT_STREQ(P("f/sub/e.txt").c_str(), list[4]);
}

} // namespace
