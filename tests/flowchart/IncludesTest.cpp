#include "flowchart/compile/Includes.h"
#include "../support/TempFolder.h"
#include "flowchart/model/ModelArchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const std::string kNote = ".\nDue to unsuccessful preprocessing, all assignments and operations involving variables "
                          "defined in failed include(s) may become disabled!";

CZuEngineRecords::CUDVar Var(const char* name, DWORD flags = 0)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_dwFlags = flags;
    return v;
}

// A stand-in flowchart file: one item a line, "include <path>", "var <name> [flags]",
// "proc <name>", "text <file>"; a file that starts with "corrupt" does not load.
void FakeLoad(const CString& path, CZuSDL& model)
{
    std::ifstream in(path.GetString());
    if (!in) AfxThrowFileException(CFileException::fileNotFound, 2, path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind, arg;
        ls >> kind;
        std::getline(ls >> std::ws, arg);
        if (kind == "corrupt") AfxThrowArchiveException(CArchiveException::badSchema, path);
        if (kind == "include") model.m_Nodes.m_Includes.Add(CString(arg.c_str()));
        if (kind == "var") {
            std::istringstream as(arg);
            std::string name;
            DWORD flags = 0;
            as >> name >> flags;
            model.m_Nodes.m_UDVars.Add(Var(name.c_str(), flags));
        }
        if (kind == "proc") model.m_Nodes.m_ProcStarts.AddNewFresh()->m_Name = arg.c_str();
        if (kind == "text") model.m_Nodes.m_TextIncludes.Add(CZuTextInclude{arg.c_str(), "p.js"});
    }
}

// Two references to every procedure of a file.
int32_t FakeCountRefs(const CZuSDLNodes&, const CZuSDLNodeProcStart&)
{
    return 2;
}

struct Collected
{
    std::vector<CZuEngine::CEvent> events;
};
void Collect(void* data, const CZuEngine::CEvent& ev)
{
    static_cast<Collected*>(data)->events.push_back(ev);
}

class IncludesTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSDLFileHooks h;
        h.loadFlowchartFile = FakeLoad;
        h.countRefs = FakeCountRefs;
        m_old = ZuSetSDLFileHooks(h);
        m_ctx.log = Collect;
        m_ctx.logData = &m_log;
    }
    void TearDown() override
    {
        ZuSetSDLFileHooks(m_old);
        TempFolderTest::TearDown();
    }
    // Resolves the includes of the flowchart stored at a path inside the folder.
    int32_t Run(const std::string& main)
    {
        m_model = CZuSDL();
        FakeLoad(P(main).c_str(), m_model);
        m_log.events.clear();
        return ZuPreprocessIncludes(m_model, P(main).c_str(), m_ctx);
    }
    std::string Message() const
    {
        if (m_log.events.size() != 1) return "<" + std::to_string(m_log.events.size()) + " events>";
        return m_log.events[0].m_strText1.GetString();
    }
    std::string Source() const { return m_log.events.empty() ? "" : m_log.events[0].m_strSource.GetString(); }

    ZuSDLFileHooks m_old;
    ZuIncludeContext m_ctx;
    Collected m_log;
    CZuSDL m_model;
};

TEST_F(IncludesTest, RelativeNestedAndAbsoluteIncludesMerge)
{
    Write("lib/a.qdl", "var A\nproc PA\ninclude b.qdl\n");
    Write("lib/b.qdl", "var B\ntext t.txt\n");
    Write("abs.qdl", "var C\n");
    Write("main.qdl", "var M\nvar N\nproc PM\ntext x.txt\ninclude lib/a.qdl\ninclude " + P("abs.qdl") + "\n");
    ASSERT_EQ(Run("main.qdl"), 1) << Message();
    const CZuSDLVars& d = m_model.m_IncludeDefs;
    // The main flowchart's relative includes are entered as written; an include's own relative
    // include gets that file's table folder in front; an absolute one is entered as written.
    ASSERT_EQ(d.m_IncPaths.GetSize(), 3);
    EXPECT_EQ(d.m_IncPaths[0], CString("lib/a.qdl"));
    EXPECT_EQ(d.m_IncPaths[1], CString("lib/b.qdl"));
    EXPECT_EQ(d.m_IncPaths[2], CString(P("abs.qdl").c_str()));
    ASSERT_EQ(d.m_AllVars.GetCount(), 5);
    EXPECT_EQ(d.m_AllVars.GetAt(0).m_defSrc.m_nValue, -1);
    EXPECT_EQ(d.m_AllVars.GetAt(2).GetName(), CString("A"));
    EXPECT_EQ(d.m_AllVars.GetAt(2).m_defSrc.m_nValue, 0);
    EXPECT_EQ(d.m_AllVars.GetAt(3).m_defSrc.m_nValue, 1);
    EXPECT_EQ(d.m_AllVars.GetAt(4).m_defSrc.m_nValue, 2);
    // Groups: the main flowchart with 2 variables, b with 1.
    ASSERT_EQ(d.m_TextIncludeGroups.GetSize(), 2);
    EXPECT_EQ(d.m_TextIncludeGroups[0].m_nValue, -1);
    EXPECT_EQ(d.m_TextIncludeGroups[0].m_nValue2, 1);
    EXPECT_EQ(d.m_TextIncludeGroups[0].m_includes.GetSize(), 0);
    EXPECT_EQ(d.m_TextIncludeGroups[1].m_nValue2, 0);
    ASSERT_EQ(d.m_IncProcStarts.GetSize(), 2);
    EXPECT_EQ(d.m_IncProcStarts[1]->m_Name, CString("PA"));
    EXPECT_EQ(d.m_IncProcStarts[1]->m_DefSrc.m_nValue, 0);
    EXPECT_EQ(d.m_IncProcStarts[1]->m_LocalRefCount, 2);
    EXPECT_EQ(d.m_IncProcStarts[1]->m_RefCount, 2);
    EXPECT_EQ(d.m_IncProcStarts[0]->m_RefCount, 0);
    EXPECT_EQ(m_model.m_IncludedSDLs.GetSize(), 3);
    EXPECT_TRUE(m_log.events.empty());
}

TEST_F(IncludesTest, MessagesWordForWord)
{
    const std::string own = P("main.qdl");
    struct Case
    {
        const char* name;
        std::string main;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"missing",
         "include nope.qdl\n",
         {},
         "invalid path \"nope.qdl\" specified in QDL Includes; path shall be either absolute or relative to script's "
         "own directory or \"/x/a\" or \"/x/b\" directory",
         ""},
        {"drive letter",
         "include C:\\lib\\a.qdl\n",
         {},
         "invalid path \"C:\\lib\\a.qdl\" specified in QDL Includes; path shall be either absolute or relative to "
         "script's own directory or \"/x/a\" or \"/x/b\" directory",
         ""},
        {"self",
         "include main.qdl\n",
         {},
         "circular including via \"main.qdl\" - file directly or indirectly includes itself",
         ""},
        {"cycle via symlink",
         "include a.qdl\n",
         {{"a.qdl", "include link.qdl\n"}},
         "circular including via \"link.qdl\" - file directly or indirectly includes itself",
         "a.qdl"},
        {"variable",
         "var V 1\ninclude a.qdl\n",
         {{"a.qdl", "var V 4\n"}},
         "include \"a.qdl\" redefines variable \"V\" which was first defined with different properties",
         "a.qdl"},
        {"variable by include",
         "include a.qdl\ninclude b.qdl\n",
         {{"a.qdl", "var V 1\n"}, {"b.qdl", "var V 4\n"}},
         "include \"b.qdl\" redefines variable \"V\" which was first defined with different properties by include "
         "\"a.qdl\"",
         "b.qdl"},
        {"procedure",
         "proc P\ninclude a.qdl\n",
         {{"a.qdl", "proc P\n"}},
         "include \"a.qdl\" redefines procedure \"P\"",
         "a.qdl"},
        {"procedure by include",
         "include a.qdl\ninclude b.qdl\n",
         {{"a.qdl", "proc P\n"}, {"b.qdl", "proc P\n"}},
         "include \"b.qdl\" redefines procedure \"P\" already defined by include \"a.qdl\"",
         "b.qdl"},
        {"corrupt", "include a.qdl\n", {{"a.qdl", "corrupt\n"}}, "", ""},
    };
    m_ctx.includeDirs.Add("/x/a");
    m_ctx.includeDirs.Add("/x/b");
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        Write("main.qdl", c.main);
        for (const auto& [name, text] : c.files)
            Write(name, text);
        std::filesystem::create_symlink(P("main.qdl"), P("link.qdl"));
        EXPECT_EQ(Run("main.qdl"), 0) << c.name;
        ASSERT_EQ(m_log.events.size(), 1u) << c.name;
        const CZuEngine::CEvent& ev = m_log.events[0];
        EXPECT_EQ(ev.m_nKind, 15u);
        if (!c.message.empty())
            EXPECT_EQ(Message(), c.message + kNote) << c.name;
        else
            EXPECT_NE(Message().find(kNote), std::string::npos) << c.name;
        EXPECT_EQ(Source(), c.source.empty() ? "" : P(c.source)) << c.name;
        const std::string prefix = c.source.empty() ? "Error: " : "Error (in file \"" + P(c.source) + "\"): ";
        EXPECT_EQ(std::string(ev.m_text.GetText().GetString()), prefix + Message()) << c.name;
    }
}

TEST_F(IncludesTest, OneFileByTwoPathsIsMergedOnce)
{
    Write("lib/c.qdl", "var C\nproc PC\n");
    Write("lib/a.qdl", "include c.qdl\n");
    Write("b.qdl", "include lib/../lib/c.qdl\ninclude clink.qdl\n");
    std::filesystem::create_symlink(P("lib/c.qdl"), P("clink.qdl"));
    Write("main.qdl", "var C\ninclude lib/a.qdl\ninclude b.qdl\n");
    ASSERT_EQ(Run("main.qdl"), 1) << Message();
    const CZuSDLVars& d = m_model.m_IncludeDefs;
    ASSERT_EQ(d.m_IncPaths.GetSize(), 3);
    EXPECT_EQ(d.m_IncPaths[1], CString("lib/c.qdl"));
    EXPECT_EQ(d.m_AllVars.GetCount(), 1);
    // The identical definition in c adds c's index to the further sources.
    ASSERT_EQ(d.m_AllVars.GetAt(0).m_defSrcs.GetSize(), 1);
    EXPECT_EQ(d.m_AllVars.GetAt(0).m_defSrcs[0].m_nValue, 1);
    EXPECT_EQ(d.m_IncProcStarts.GetSize(), 1);
    EXPECT_EQ(m_model.m_IncludedSDLs.GetSize(), 3);
}

TEST_F(IncludesTest, NamesCompareCaseSensitively)
{
    Write("Lib.qdl", "var A\n");
    Write("lib.QDL", "var B\n");
    Write("main.qdl", "include Lib.qdl\ninclude lib.QDL\n");
    ASSERT_EQ(Run("main.qdl"), 1) << Message();
    EXPECT_EQ(m_model.m_IncludeDefs.m_IncPaths.GetSize(), 2);
}

TEST_F(IncludesTest, ReferenceCountsRecomputedAfterFailure)
{
    Write("a.qdl", "proc PA\ninclude missing.qdl\n");
    Write("main.qdl", "include a.qdl\n");
    m_model = CZuSDL();
    FakeLoad(P("main.qdl").c_str(), m_model);
    // A previous resolution left PA with 5 references, 2 of them in its own file.
    CZuSDLNodeProcStart* old = m_model.m_IncludeDefs.m_IncProcStarts.AddNewFresh();
    old->m_Name = "PA";
    old->m_RefCount = 5;
    old->m_LocalRefCount = 2;
    EXPECT_EQ(ZuPreprocessIncludes(m_model, P("main.qdl").c_str(), m_ctx), 0);
    ASSERT_EQ(m_model.m_IncludeDefs.m_IncProcStarts.GetSize(), 1);
    EXPECT_EQ(m_model.m_IncludeDefs.m_IncProcStarts[0]->m_RefCount, 3 + 2);
    EXPECT_EQ(Source(), P("a.qdl"));
}

// Same-file decisions agree with Python's os.path.realpath over a tree with links.
TEST_F(IncludesTest, FileIdentityAgreesWithRealpath)
{
    Write("d/x.qdl", "");
    Write("y.qdl", "");
    std::filesystem::create_symlink(P("d/x.qdl"), P("lx.qdl"));
    std::filesystem::create_directory_symlink(P("d"), P("ld"));
    const std::vector<std::string> paths = {P("d/x.qdl"),      P("lx.qdl"), P("ld/x.qdl"),
                                            P("d/../d/x.qdl"), P("y.qdl"),  P("ld/../y.qdl")};
    const std::string script = P("real.py");
    {
        std::ofstream py(script);
        py << "import os,sys\nfor p in sys.argv[1:]: print(os.path.realpath(p))\n";
    }
    std::string cmd = "/usr/bin/python3 " + script;
    for (const auto& p : paths)
        cmd += " '" + p + "'";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> real;
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) {
        std::string s(buf);
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        real.push_back(s);
    }
    ASSERT_EQ(pclose(f), 0);
    ASSERT_EQ(real.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = 0; j < paths.size(); ++j)
            EXPECT_EQ(ZuFileIdentity(paths[i].c_str()) == ZuFileIdentity(paths[j].c_str()), real[i] == real[j])
                << paths[i] << " / " << paths[j];
}

TEST_F(IncludesTest, ScriptPathsResolveAsPythonFindsTheFiles)
{
    // The referring file's folder, ten include folders, files in some of them.
    Write("main/main.qdl", "");
    Write("main/a.qdl", "");
    Write("main/sub/b.qdl", "");
    CArrayEx<CString> dirs;
    for (int i = 0; i < 10; ++i) {
        const std::string dir = "inc" + std::to_string(i);
        std::filesystem::create_directories(P(dir));
        dirs.Add(CString(P(dir).c_str()));
    }
    Write("inc3/c.qdl", "");
    Write("inc7/c.qdl", "");
    Write("inc9/d.qdl", "");
    Write("inc5/sub/e.qdl", "");
    Write("inc2/a.qdl", "");
    const std::vector<std::string> names = {"a.qdl",       "sub\\b.qdl",    "c.qdl",        " \"c.qdl\" ",
                                            "d.qdl",       "sub/e.qdl",     "missing.qdl",  P("inc5/sub/e.qdl"),
                                            P("nope.qdl"), "../inc9/d.qdl", "sub/../a.qdl", ""};
    const std::string script = P("resolve.py");
    {
        std::ofstream py(script);
        py << "import os,sys\n"
              "referrer,dirs,names=sys.argv[1],sys.argv[2].split('|'),sys.argv[3:]\n"
              "for n in names:\n"
              "    n=n.strip().rstrip('\"').lstrip('\"').strip().replace('\\\\','/')\n"
              "    found='-'\n"
              "    if n and os.path.isabs(n):\n"
              "        found=n if os.path.isfile(n) else '-'\n"
              "    elif n:\n"
              "        for d in [os.path.dirname(referrer)]+dirs:\n"
              "            if os.path.isfile(os.path.join(d,n)):\n"
              "                found=os.path.join(d,n); break\n"
              "    print(os.path.realpath(found) if found!='-' else '-')\n";
    }
    std::string joined;
    for (int32_t i = 0; i < dirs.GetSize(); ++i)
        joined += (i ? "|" : "") + std::string(dirs[i].GetString());
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + P("main/main.qdl") + "' '" + joined + "'";
    for (const auto& n : names)
        cmd += " '" + n + "'";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> expected;
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        expected.push_back(line);
    }
    ASSERT_EQ(pclose(f), 0);
    ASSERT_EQ(expected.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        CString path(names[i].c_str());
        const int32_t found = ResolveScriptPath(path, P("main/main.qdl").c_str(), dirs, nullptr, true);
        if (expected[i] == "-") {
            EXPECT_EQ(found, 0) << names[i] << " -> " << path.GetString();
            continue;
        }
        ASSERT_EQ(found, 1) << names[i];
        std::error_code ec;
        EXPECT_EQ(std::filesystem::canonical(path.GetString(), ec).string(), expected[i]) << names[i];
    }
}

TEST(ResolveScriptPathTest, Cases)
{
    CArrayEx<CString> dirs;
    int32_t next = 7;
    CString p = "  \"C:\\dir\\a.qdl\" ";
    EXPECT_EQ(ResolveScriptPath(p, "/tmp/main.qdl", dirs, &next, false), 0);
    EXPECT_EQ(p, CString("C:\\dir\\a.qdl"));
    EXPECT_EQ(next, 0);
    p = "sub\\x.qdl";
    EXPECT_EQ(ResolveScriptPath(p, "/nowhere/main.qdl", dirs, &next, false), 1);
    EXPECT_EQ(p, CString("/nowhere/sub/x.qdl"));
    EXPECT_EQ(next, 1);
    p = "sub\\x.qdl";
    EXPECT_EQ(ResolveScriptPath(p, "/nowhere/main.qdl", dirs, &next, true), 0);
    EXPECT_EQ(p, CString("sub\\x.qdl"));
}

} // namespace
