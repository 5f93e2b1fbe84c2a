#include "foundation/system/FileHelpers.h"
#include "foundation/system/ZipWriter.h"

#include "tests/support/ExternalTool.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ZipTest : public TempFolderTest
{
protected:
    // Python's zipfile listing: "name<TAB>size<TAB>crc-checked content as hex" per entry.
    std::string PythonListing(const std::string& zip)
    {
        const std::string script = "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "assert z.testzip() is None\n"
                                   "for i in z.infolist():\n"
                                   "    print('%s\\t%d\\t%s' % (i.filename, i.file_size, z.read(i).hex()))\n";
        std::string output;
        EXPECT_EQ(0, ZuTestRunTool("/usr/bin/python3", {"-c", script, zip}, "", output));
        return output;
    }
    std::string Hex(const std::string& s)
    {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (unsigned char c : s) {
            h += digits[c >> 4];
            h += digits[c & 15];
        }
        return h;
    }
};

TEST_F(ZipTest, EmptyFolderGivesTheEmptyArchive)
{
    fs::create_directory(P("empty"));
    ASSERT_TRUE(ZuZip(P("empty").c_str(), P("e.zip").c_str()));
    const std::string bytes = ReadAll(P("e.zip"));
    ASSERT_EQ(22u, bytes.size());
    EXPECT_EQ(std::string("PK\x05\x06", 4), bytes.substr(0, 4));
    EXPECT_EQ(std::string(18, '\0'), bytes.substr(4));
}

TEST_F(ZipTest, FolderTreeReadsBackWithPythonAndUnzip)
{
    std::string binary;
    for (int i = 0; i < 200000; ++i)
        binary += static_cast<char>((i * 7919) >> 3);
    Write("src/readme.txt", "hello\r\nworld\n");
    Write("src/.hidden", "h");
    Write("src/empty.txt", "");
    Write("src/data/blob.bin", binary);
    Write("src/data/nested/deep.txt", std::string(5000, 'z'));
    fs::create_directory(P("src/emptydir"));
    ASSERT_TRUE(ZuZip((P("src") + "/").c_str(), P("out.zip").c_str()));

    if (ZuTestToolAvailable("unzip")) {
        std::string output;
        EXPECT_EQ(0, ZuTestRunTool("unzip", {"-t", P("out.zip")}, "", output)) << output;
        EXPECT_NE(std::string::npos, output.find("No errors detected")) << output;
    }
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::string expected = ".hidden\t1\t" + Hex("h") + "\n" +
                                 "data/\t0\t\n"
                                 "data/blob.bin\t" +
                                 std::to_string(binary.size()) + "\t" + Hex(binary) + "\n" +
                                 "data/nested/\t0\t\n"
                                 "data/nested/deep.txt\t5000\t" +
                                 Hex(std::string(5000, 'z')) + "\n" +
                                 "empty.txt\t0\t\n"
                                 "emptydir/\t0\t\n"
                                 "readme.txt\t13\t" +
                                 Hex("hello\r\nworld\n") + "\n";
    EXPECT_EQ(expected, PythonListing(P("out.zip")));
}

TEST_F(ZipTest, SingleFileAndReplacingAnArchive)
{
    Write("one.txt", "only");
    Write("old.zip", "not a zip");
    ASSERT_TRUE(ZuZip(P("one.txt").c_str(), P("old.zip").c_str()));
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    EXPECT_EQ("one.txt\t4\t" + Hex("only") + "\n", PythonListing(P("old.zip")));
}

TEST_F(ZipTest, RefusesWhatItCannotDo)
{
    EXPECT_FALSE(ZuZip(P("missing").c_str(), P("x.zip").c_str()));
    EXPECT_FALSE(fs::exists(P("x.zip")));
    Write("one.txt", "only");
    Write("ro.zip", "old");
    chmod(P("ro.zip").c_str(), 0444); // a read-only archive is not replaced
    EXPECT_FALSE(ZuZip(P("one.txt").c_str(), P("ro.zip").c_str()));
    EXPECT_EQ("old", ReadAll(P("ro.zip")));
}

TEST_F(ZipTest, ArchiveInsideTheSourceAndLinks)
{
    Write("src/a.txt", "a");
    Write("outside/secret.txt", "secret");
    fs::create_directory_symlink(P("outside"), P("src/dirlink"));
    ASSERT_TRUE(ZuZip(P("src").c_str(), P("src/self.zip").c_str()));
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    // The archive does not pack itself; a link is stored as a link, never followed.
    EXPECT_EQ("a.txt\t1\t" + Hex("a") + "\n" + "dirlink\t" + std::to_string(P("outside").size()) + "\t" +
                  Hex(P("outside")) + "\n",
              PythonListing(P("src/self.zip")));
}

TEST_F(ZipTest, WriterNamesAndAbandon)
{
    CZuZipWriter zip;
    ASSERT_TRUE(zip.Create(P("w.zip").c_str()));
    EXPECT_FALSE(CZuZipWriter().Create(P("w.zip").c_str())); // never over an existing file
    ASSERT_TRUE(zip.AddData("caf\xc3\xa9.txt", "x", 1, 0));
    ASSERT_TRUE(zip.AddFolder("dir", 0));
    ASSERT_TRUE(zip.Finish());
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    EXPECT_EQ("caf\xc3\xa9.txt\t1\t78\ndir/\t0\t\n", PythonListing(P("w.zip")));

    CZuZipWriter gone;
    ASSERT_TRUE(gone.Create(P("gone.zip").c_str()));
    gone.Abandon();
    EXPECT_FALSE(fs::exists(P("gone.zip")));
}

} // namespace
