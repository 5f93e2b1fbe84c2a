// The text-include editor's file lists and browse set-up over a real folder, and the included
// flowcharts kept between resolutions: an unchanged file is not loaded again, a changed one is.
#include "ui/step_editors/model/TextIncludeRules.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/system/FileHelpers.h"
#include "ui/step_editors/model/IncludeLoadCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempFolder
{
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/textinclXXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    ~TempFolder() { ZuDeleteFolder(m_dir.c_str()); }
    CString Path(const char* rel) const { return CString((m_dir + "/" + rel).c_str()); }
    void Write(const char* rel, const char* text = "x") const { std::ofstream(Path(rel).GetString()) << text; }

private:
    std::string m_dir;
};

TEST(TextIncludeRules, EmptyTextFileListsTheDocumentFoldersTextFiles)
{
    TempFolder t;
    t.Write("doc.qdl");
    t.Write("a.txt");
    t.Write("B.TXT");
    t.Write("c.csv");
    ::mkdir(t.Path("sub").GetString(), 0700);
    t.Write("sub/d.TXT");
    t.Write("sub/p.qdl");
    CZuIncludeFolders folders;
    folders.documentPath = t.Path("doc.qdl");
    EXPECT_EQ(ZuListIncludeCandidates("", ".txt", folders), (std::vector<CString>{"B.TXT", "a.txt"}));
    // A subfolder's upper-case extension lists that folder's files of the extension in any case.
    EXPECT_EQ(ZuListIncludeCandidates("sub/x.TXT", ".txt", folders), (std::vector<CString>{"sub/d.TXT"}));
    EXPECT_EQ(ZuListIncludeCandidates("sub/p.qdl", ".qdl", folders), (std::vector<CString>{"sub/p.qdl"}));
    CZuIncludeFolders none;
    EXPECT_TRUE(ZuListIncludeCandidates("", ".txt", none).empty());
}

TEST(TextIncludeRules, BrowseDefaultsAndFilters)
{
    CZuIncludeFolders folders;
    const struct
    {
        const char* file;
        const char* ext;
        const char* filter;
    } cases[] = {
        {"sub/defs.TXT", "txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
        {"", "txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
        {"table.CSV", "csv", "*.csv|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
    };
    for (const auto& c : cases) {
        const ZuTextFileBrowse b = ZuTextFileBrowseSetup(c.file, folders);
        EXPECT_STREQ(b.defaultExt.GetString(), c.ext) << c.file;
        EXPECT_STREQ(b.filter.GetString(), c.filter) << c.file;
    }
    const ZuTextFileBrowse p = ZuParserBrowseSetup("", folders);
    EXPECT_STREQ(p.defaultExt.GetString(), "qdl");
    EXPECT_EQ(p.filter.Right(2), "||");
    EXPECT_STREQ(ZuCheckTextInclude("").GetString(), "No text file specified");
    EXPECT_TRUE(ZuCheckTextInclude("a.txt").IsEmpty());
}

int g_loads = 0;
void CountingLoad(const CString&, CZuSDL& model)
{
    ++g_loads;
    model = CZuSDL();
    model.m_Nodes.m_Includes.Add(CString("loaded"));
}

TEST(IncludeLoadCache, UnchangedFilesComeFromTheKeptCopy)
{
    TempFolder t;
    t.Write("inc.qdl", "one");
    ZuSDLFileHooks hooks = ZuGetSDLFileHooks();
    const auto before = hooks.loadFlowchartFile;
    hooks.loadFlowchartFile = &CountingLoad;
    ZuSetSDLFileHooks(hooks);
    g_loads = 0;
    CZuIncludeLoadCache cache;
    {
        CZuIncludeLoadCache::CScope scope(cache);
        for (int i = 0; i < 3; ++i) {
            CZuSDL m;
            ZuGetSDLFileHooks().loadFlowchartFile(t.Path("inc.qdl"), m);
            ASSERT_EQ(m.m_Nodes.m_Includes.GetSize(), 1);
        }
        EXPECT_EQ(g_loads, 1);
        EXPECT_EQ(cache.GetHits(), 2);
        t.Write("inc.qdl", "changed size");
        CZuSDL m;
        ZuGetSDLFileHooks().loadFlowchartFile(t.Path("inc.qdl"), m);
        EXPECT_EQ(g_loads, 2);
    }
    EXPECT_EQ(ZuGetSDLFileHooks().loadFlowchartFile, &CountingLoad) << "the scope puts the loader back";
    hooks.loadFlowchartFile = before;
    ZuSetSDLFileHooks(hooks);
}

} // namespace
