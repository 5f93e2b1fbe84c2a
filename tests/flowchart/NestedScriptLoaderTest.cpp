// The script loader of nested runs: a parent run executes a script named as a user writes it; the
// loader finds it next to the calling script, in the include directories or at its absolute path,
// loads the flowchart file, compiles it when its compiled part is missing and runs it on the nested
// kernel, whose Stop hands its value back as the result. Scripts that cannot be found, read,
// compiled or started end the nested run with -2 and one error event that says why. A stale
// compiled part (an include newer than the script, or gone) is compiled again.
#include "../engine/CompiledBuilder.h"
#include "../engine/EngineTestStack.h"
#include "../support/TempFolder.h"

#include "datatypes/model/DTDKinds.h"

#include "engine/nested/NestedRun.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "foundation/script/VariantConv.h"
#include "platform/File.h"
#include "stack/provider/ProviderState.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

using namespace kerneltest;

namespace {

// What the stand-in compile step makes of a file: a flowchart whose one Operations block stops
// with the value given for the file's path (0xFFFF as initial state: a flowchart that cannot start).
struct CFakeCompiles
{
    std::map<std::string, int> values;
    // Files whose flowchart runs r := Execute <script>, then stops with r + 10.
    std::map<std::string, std::string> executes;
    std::vector<std::string> compiled;
    bool fail = false;
    bool noInitialState = false;
};
CFakeCompiles g_compiles;

int32_t FakeCompile(CZuSDLNodes&, CZuSDLVars&, const CArrayEx<CString>&, CArrayEx<CZuSDLSheet>&,
                    const ZuIncludeContext&, CZuSDL& model, const CString& documentPath, const CString&)
{
    g_compiles.compiled.push_back(documentPath.GetString());
    if (g_compiles.fail) return 0;
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle");
    const uint16_t start = b.StateCell(idle);
    const uint16_t ops = b.Cell(38, 0, "Stop");
    b.Link(start, {ops});
    CZuSDLCompiled& c = model.m_Compiled;
    c.states = b.defs.states;
    c.cells = b.defs.cells;
    c.nInitialState = g_compiles.noInitialState ? 0xFFFF : idle;
    CZuEngine::CUDVarOps list;
    CZuEngine::CUDVarOp stop;
    stop.m_nKind = 13;
    const auto nested = g_compiles.executes.find(documentPath.GetString());
    if (nested != g_compiles.executes.end()) {
        CZuEngine::CUDVar r;
        r.m_ident = CZuIdentified(CString("r"), CString(), CString(), CZuDocReference());
        r.m_pDTD = CZuDTDInteger::Default();
        c.vars.Add(r);
        CZuEngine::CUDVarOp execute;
        execute.m_nKind = 5;
        execute.m_strX = "r";
        execute.m_strY = nested->second.c_str();
        list.Add(execute);
        stop.m_strY = "r + 10";
    } else {
        const auto it = g_compiles.values.find(documentPath.GetString());
        stop.m_strY.Format("%d", it == g_compiles.values.end() ? -1000 : it->second);
    }
    list.Add(stop);
    c.operations.RemoveAll();
    c.operations.Add(list);
    c.bCompiledPresent = 1;
    return 1;
}

void SaveModel(const std::string& path, CZuSDL& model)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    CArchive ar(&file, CArchive::store);
    model.Serialize(ar);
    ar.Close();
}

void SetModified(const std::string& path, time_t at)
{
    struct timespec times[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class NestedScriptLoaderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
        ZuInstallFlowchartKernelSeams();
        ZuInstallNestedScriptLoader();
        ZuCompileHooks hooks;
        hooks.compile = &FakeCompile;
        m_oldCompile = ZuSetCompileHooks(hooks);
        g_compiles = CFakeCompiles();
    }
    void TearDown() override
    {
        ZuSetCompileHooks(m_oldCompile);
        ZuSetNestedScriptLoader(nullptr);
        ZuResetStepSeams();
        ZuSetCurrentRegistry(m_oldRegistry);
        TempFolderTest::TearDown();
    }

    // A flowchart file without a compiled part whose run stops with value.
    void Script(const std::string& relative, int value)
    {
        Write(relative, "");
        CZuSDL model;
        SaveModel(P(relative), model);
        g_compiles.values[P(relative)] = value;
    }

    // A parent run of the main script (in the temporary folder) that executes the script as the
    // operation names it; the nested result.
    int Run(const std::string& script, std::vector<std::string> includeDirs = {}, const std::string& main = "main.qdl")
    {
        s_script = script;
        s_result = -12345;
        m_events.clear();
        CZuKernel parent;
        parent.SetProvider(enginetest::Stack().provider);
        CZuEngine::CExecuteArgs args;
        args.docPath = P(main).c_str();
        for (const std::string& d : includeDirs)
            args.includeDirs.Add(CString(d.c_str()));
        args.event = [](void* data, const CZuEngine::CEvent& ev) {
            static_cast<std::vector<std::string>*>(data)->push_back(ev.m_text.GetText().GetString());
        };
        args.context = &m_events;
        args.native = [](CZuEngine* engine) {
            VARIANT result;
            VariantInit(&result);
            ZuRunNestedScript(engine, CString(s_script.c_str()), nullptr, 2, {}, nullptr, -1, &result);
            s_result = result.vt == VT_EMPTY ? -9999 : static_cast<int>(ZuVariantToInt(result));
            VariantClear(&result);
        };
        parent.Execute(args);
        return s_result;
    }
    std::string Events() const
    {
        std::string all;
        for (const std::string& e : m_events)
            all += e + "\n";
        return all;
    }

    static inline std::string s_script;
    static inline int s_result = 0;
    std::vector<std::string> m_events;
    CZuDataTypeRegistry* m_oldRegistry = nullptr;
    ZuCompileHooks m_oldCompile;
};

TEST_F(NestedScriptLoaderTest, ScriptsAreFoundWhereUsersNameThem)
{
    Script("child.qdl", 1);
    Script("inc1/child.qdl", 2);
    Script("inc2/only.qdl", 3);
    Script("inc1/sub/deep.qdl", 4);
    Script("abs/child.qdl", 5);
    struct Case
    {
        std::string script;
        int result;
    } cases[] = {
        // Next to the calling script before any include directory.
        {"child.qdl", 1},
        // Typed with blanks and quotes around it.
        {"  \"child.qdl\" ", 1},
        {"only.qdl", 3},
        {"sub/deep.qdl", 4},
        {"sub\\deep.qdl", 4},
        {P("abs/child.qdl"), 5},
        {"\"" + P("abs/child.qdl") + "\"", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.script, {P("inc1"), P("inc2")}), c.result) << c.script << "\n" << Events();
        EXPECT_EQ(Events().find("error"), std::string::npos) << Events();
    }
}

TEST_F(NestedScriptLoaderTest, ANestedScriptNamesItsOwnScriptsRelativeToItself)
{
    // lib/outer.qdl runs r := Execute inner.qdl, then stops with r + 10: its "inner.qdl" is the one
    // next to it, not the one next to main.qdl.
    Script("inner.qdl", 1);
    Script("lib/inner.qdl", 2);
    Script("lib/outer.qdl", 0);
    g_compiles.executes[P("lib/outer.qdl")] = "inner.qdl";
    EXPECT_EQ(Run("lib/outer.qdl"), 12) << Events();
    EXPECT_EQ(g_compiles.compiled, (std::vector<std::string>{P("lib/outer.qdl"), P("lib/inner.qdl")}));
}

TEST_F(NestedScriptLoaderTest, FailuresGiveMinusTwoAndSayWhy)
{
    Script("child.qdl", 1);
    Write("damaged.qdl", std::string("\x05\x00\x00\x00garbage", 11));
    Write("folder.qdl/x", "");
    struct Case
    {
        const char* name;
        std::string script;
        std::vector<std::string> dirs;
        bool compileFails, noInitialState;
        std::string text;
    } cases[] = {
        {"missing",
         "absent.qdl",
         {},
         false,
         false,
         "cannot run the script 'absent.qdl': no such file next to the calling script"},
        {"missing with dirs",
         "\"absent.qdl\"",
         {P("a"), P("b")},
         false,
         false,
         "cannot run the script 'absent.qdl': no such file next to the calling script or in the include "
         "directories \"" +
             P("a") + "\" or \"" + P("b") + "\""},
        {"a folder",
         "folder.qdl",
         {},
         false,
         false,
         "cannot run the script 'folder.qdl': no such file next to the calling script"},
        {"drive letter",
         "C:\\scripts\\child.qdl",
         {},
         false,
         false,
         "cannot run the script 'C:\\scripts\\child.qdl': no such file next to the calling script"},
        {"damaged", "damaged.qdl", {}, false, false, "Failed to open \"" + P("damaged.qdl") + "\".\n"},
        {"compile",
         "child.qdl",
         {},
         true,
         false,
         "cannot run the script '" + P("child.qdl") + "': its compilation failed"},
        {"start", "child.qdl", {}, false, true, "Default state is invalid or not defined"},
    };
    for (const Case& c : cases) {
        g_compiles.fail = c.compileFails;
        g_compiles.noInitialState = c.noInitialState;
        EXPECT_EQ(Run(c.script, c.dirs), -2) << c.name;
        ASSERT_EQ(m_events.size(), 1u) << c.name << "\n" << Events();
        EXPECT_EQ(m_events[0].rfind("Error: " + c.text, 0), 0u) << c.name << "\n" << m_events[0];
    }
}

TEST_F(NestedScriptLoaderTest, EachRunLoadsTheFileAgainAndCompilesItWhenItHasNoCompiledPart)
{
    Script("child.qdl", 6);
    EXPECT_EQ(Run("child.qdl"), 6);
    EXPECT_EQ(Run("child.qdl"), 6);
    EXPECT_EQ(g_compiles.compiled, (std::vector<std::string>{P("child.qdl"), P("child.qdl")}));
    // The file on disk is left as it was: never compiled into, never rewritten.
    CZuSDL back;
    CFile file;
    ASSERT_TRUE(file.Open(P("child.qdl").c_str(), CFile::modeRead | CFile::typeBinary));
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.m_Compiled.bCompiledPresent, 0);
}

TEST_F(NestedScriptLoaderTest, ACompiledPartIsStaleWhenAnIncludeIsNewerOrGone)
{
    Write("main.qdl", "m");
    Write("lib.qdl", "l");
    Write("inc/shared.qdl", "s");
    CZuSDL model;
    model.m_Compiled.bCompiledPresent = 1;
    model.m_Compiled.includeNames.Add("lib.qdl");
    model.m_Compiled.includeNames.Add("shared.qdl");
    CArrayEx<CString> dirs;
    dirs.Add(P("inc").c_str());
    struct Case
    {
        const char* name;
        time_t main, lib, shared;
        bool present, stale;
    } cases[] = {
        {"older includes", 2000, 1000, 1500, true, false},
        {"same time", 2000, 2000, 2000, true, false},
        {"newer include next to it", 2000, 2001, 1500, true, true},
        {"newer include in a directory", 2000, 1000, 3000, true, true},
        {"no compiled part", 2000, 1000, 1000, false, true},
    };
    for (const Case& c : cases) {
        SetModified(P("main.qdl"), c.main);
        SetModified(P("lib.qdl"), c.lib);
        SetModified(P("inc/shared.qdl"), c.shared);
        model.m_Compiled.bCompiledPresent = c.present ? 1 : 0;
        EXPECT_EQ(ZuIsCompiledPartStale(model, P("main.qdl").c_str(), dirs), c.stale) << c.name;
    }
    // An include that cannot be found any more.
    model.m_Compiled.bCompiledPresent = 1;
    SetModified(P("main.qdl"), 5000);
    std::remove(P("lib.qdl").c_str());
    EXPECT_TRUE(ZuIsCompiledPartStale(model, P("main.qdl").c_str(), dirs));
    // Without includes only the compiled mark counts.
    model.m_Compiled.includeNames.RemoveAll();
    EXPECT_FALSE(ZuIsCompiledPartStale(model, P("main.qdl").c_str(), dirs));
}

TEST_F(NestedScriptLoaderTest, WithoutTheLoaderEveryNestedScriptFails)
{
    Script("child.qdl", 1);
    ZuSetNestedScriptLoader(nullptr);
    EXPECT_EQ(Run("child.qdl"), -2);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0], "Error: cannot run the script 'child.qdl': no script loader");
}

} // namespace
