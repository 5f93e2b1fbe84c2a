// Stored file names made relative and resolved again, the include times and the idle check that
// offers a reload once per change, also for a deleted file, never while not idle, stating the
// files at most once a second.
#include "app/core/IncludePaths.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class IncludePaths : public TempFolderTest
{
protected:
    // Sets a file's last-write time to the given second.
    void Touch(const std::string& relative, time_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, P(relative).c_str(), times, 0), 0) << relative;
    }
    // doc/Main.qdl with the one include doc/a.qdl.
    void OneInclude(CZuIncludeFolders& folders, CArrayEx<CString>& includes)
    {
        Write("doc/Main.qdl", "x");
        Write("doc/a.qdl", "a");
        folders.documentPath = P("doc/Main.qdl").c_str();
        includes.Add("a.qdl");
    }
};

TEST(IncludePathsRelative, ShortenedAgainstTheDocumentAndTheIncludeDirectories)
{
    CZuIncludeFolders folders;
    folders.documentPath = "/Work/Main.qdl";
    folders.includeDirs.Add("/opt/mw/Examples");
    folders.includeDirs.Add("/opt/mw/Examples/sub/");
    const struct
    {
        const char* path;
        const char* base;
        const char* stored;
    } cases[] = {
        {"/Work/inc/Common.qdl", "", "inc/Common.qdl"},
        {"/Work/Common.qdl", "", "Common.qdl"},
        // File names compare with regard to case on this system.
        {"/work/inc/Common.qdl", "", "/work/inc/Common.qdl"},
        {"/opt/mw/Examples/sub/X.qdl", "", "sub/X.qdl"},
        {"/Other/X.qdl", "", "/Other/X.qdl"},
        {"/Other/X.qdl", "/Other/Base.qdl", "X.qdl"},
        {"/Workshop/X.qdl", "", "/Workshop/X.qdl"},
        {"/opt/mw/ExamplesX/Y.qdl", "", "/opt/mw/ExamplesX/Y.qdl"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ZuMakeRelativePath(c.path, c.base, folders), c.stored) << c.path;
    // Without a document and a base only the include directories shorten.
    CZuIncludeFolders none;
    none.includeDirs.Add("/inc");
    EXPECT_STREQ(ZuMakeRelativePath("/inc/a.qdl", "", none), "a.qdl");
    EXPECT_STREQ(ZuMakeRelativePath("a.qdl", "", none), "a.qdl");
}

TEST_F(IncludePaths, ResolvedBesideTheDocumentThenInTheIncludeDirectories)
{
    Write("doc/Main.qdl", "x");
    Write("doc/Both.qdl", "x");
    Write("examples/Both.qdl", "x");
    Write("examples/Only.qdl", "x");
    CZuIncludeFolders folders;
    folders.documentPath = P("doc/Main.qdl").c_str();
    folders.includeDirs.Add(P("examples").c_str());
    const struct
    {
        std::string name;
        std::string resolved;
    } cases[] = {
        {"Both.qdl", P("doc/Both.qdl")},
        {"Only.qdl", P("examples/Only.qdl")},
        {"sub\\..\\Only.qdl", P("examples/Only.qdl")},
        {"Missing.qdl", P("doc/Missing.qdl")},
        {"C:\\Work\\X.qdl", "C:\\Work\\X.qdl"},
        {"\\\\server\\share\\X.qdl", "\\\\server\\share\\X.qdl"},
        {"/abs/X.qdl", "/abs/X.qdl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ZuResolveIncludePath(c.name.c_str(), folders).GetString()), c.resolved) << c.name;
}

TEST_F(IncludePaths, TheReloadIsOfferedOncePerChangeAndForADeletedFile)
{
    Write("doc/Main.qdl", "x");
    Write("doc/a.qdl", "a");
    Write("doc/b.qdl", "b");
    Touch("doc/a.qdl", 1000000);
    Touch("doc/b.qdl", 1000000);
    CZuIncludeFolders folders;
    folders.documentPath = P("doc/Main.qdl").c_str();
    CArrayEx<CString> includes;
    includes.Add("a.qdl");
    includes.Add("b.qdl");
    CZuIncludeChangeCheck check;
    std::vector<std::string> asked;
    bool answer = false;
    int reloads = 0;
    DWORD tick = 5000;
    auto pass = [&](bool idle = true) {
        tick += 1000;
        return check.OnIdle(
            tick, idle, includes, folders,
            [&](const CString& q) {
                asked.push_back(q.GetString());
                return answer;
            },
            [&] {
                ++reloads;
                CArrayEx<int64_t> t;
                ZuGetIncludeTimes(includes, folders, t);
                check.SetKeptTimes(t);
            });
    };
    // The first pass only keeps the times.
    EXPECT_FALSE(pass());
    EXPECT_FALSE(pass());
    Touch("doc/a.qdl", 1000100);
    EXPECT_TRUE(pass());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The following include file(s) were modified externally:\na.qdl.\nDo you want to reload them?");
    // No: not again until the next change.
    EXPECT_FALSE(pass());
    Touch("doc/a.qdl", 1000200);
    Touch("doc/b.qdl", 1000200);
    // While not idle nothing is offered and nothing is kept.
    EXPECT_FALSE(pass(false));
    answer = true;
    EXPECT_TRUE(pass());
    EXPECT_EQ(asked.back(),
              "The following include file(s) were modified externally:\na.qdl,\nb.qdl.\nDo you want to reload them?");
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(pass());
    // A deleted file is a change too; so is its return.
    unlink(P("doc/b.qdl").c_str());
    answer = false;
    EXPECT_TRUE(pass());
    EXPECT_EQ(asked.back(),
              "The following include file(s) were modified externally:\nb.qdl.\nDo you want to reload them?");
    Write("doc/b.qdl", "b");
    EXPECT_TRUE(pass());
    // A different number of includes keeps the new times without a question.
    includes.Add("c.qdl");
    const size_t before = asked.size();
    EXPECT_FALSE(pass());
    EXPECT_EQ(asked.size(), before);
    CArrayEx<int64_t> times;
    ZuGetIncludeTimes(includes, folders, times);
    ASSERT_EQ(times.GetSize(), 3);
    EXPECT_EQ(times[0], int64_t(1000200) * 1000000000);
    EXPECT_EQ(times[2], 0);
}

TEST_F(IncludePaths, IdlePassesWhileTheQuestionShowsAskNothing)
{
    CZuIncludeFolders folders;
    CArrayEx<CString> includes;
    OneInclude(folders, includes);
    Touch("doc/a.qdl", 1000000);
    CZuIncludeChangeCheck check;
    int asked = 0;
    DWORD tick = 5000;
    std::function<bool()> pass = [&] {
        tick += 1000;
        return check.OnIdle(
            tick, true, includes, folders,
            [&](const CString&) {
                ++asked;
                // The question's modal loop runs idle passes of its own, seconds apart.
                EXPECT_FALSE(pass());
                EXPECT_FALSE(pass());
                return false;
            },
            [] {});
    };
    EXPECT_FALSE(pass());
    Touch("doc/a.qdl", 1000100);
    EXPECT_TRUE(pass());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(pass());
    EXPECT_EQ(asked, 1);
}

TEST_F(IncludePaths, TheFilesAreStatedAtMostOnceASecond)
{
    CZuIncludeFolders folders;
    CArrayEx<CString> includes;
    OneInclude(folders, includes);
    CZuIncludeChangeCheck check;
    int asked = 0;
    auto at = [&](DWORD tick) {
        return check.OnIdle(
            tick, true, includes, folders, [&](const CString&) { return ++asked, false; }, [] {});
    };
    at(0xFFFFFF00u); // near the wrap of the tick count
    Touch("doc/a.qdl", 2000000);
    for (DWORD t = 0xFFFFFF01u; t != 0xFFFFFF00u + 999; ++t)
        EXPECT_FALSE(at(t));
    EXPECT_EQ(check.GetStatPasses(), 1);
    EXPECT_TRUE(at(0xFFFFFF00u + 1000));
    EXPECT_EQ(check.GetStatPasses(), 2);
    EXPECT_EQ(asked, 1);
    // Without a document path nothing is checked.
    folders.documentPath.Empty();
    EXPECT_FALSE(at(0xFFFFFF00u + 5000));
    EXPECT_EQ(check.GetStatPasses(), 2);
}

} // namespace
