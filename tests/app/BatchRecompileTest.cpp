// The batch recompile over real flowchart files with the program's compiler: unchanged files,
// a stale compiled part rewritten (through a temporary file), a write-protected file kept intact,
// an unreadable file, Stop between files, and non-flowcharts skipped.
#include "app/core/BatchRecompile.h"
#include "app/core/KernelEngine.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class Listing : public IZuFindOutput
{
public:
    void AddLine(const CZuFindLine& line) override
    {
        texts.push_back(line.text.GetString());
        if (onLine) onLine(line);
    }
    std::vector<std::string> texts;
    std::function<void(const CZuFindLine&)> onLine;
};

class BatchRecompile : public TempFolderTest
{
protected:
    BatchRecompile() : m_driver(m_engine, m_output, m_host) {}

    std::string Example() const
    {
        return std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/../../../Examples/NTP-Time-Poll.qdl";
    }
    // A flowchart whose compiled part is missing, as an older compiler's file may differ.
    void WriteStale(const std::string& name)
    {
        CZuSDL model;
        ZuLoadSDLFile(Example().c_str(), model);
        model.m_Compiled = CZuSDLCompiled();
        CString reason;
        ASSERT_TRUE(ZuWriteFlowchartReplacing(model, P(name).c_str(), reason)) << reason.GetString();
    }
    CZuRecompileResult Run(const std::vector<std::string>& names)
    {
        CArrayEx<CString> paths;
        for (const auto& n : names)
            paths.Add(P(n).c_str());
        list.texts.clear();
        return ZuRecompileFiles(paths, m_driver, m_engine, list);
    }
    CZuKernelRunEngine m_engine;
    IZuRunOutput m_output;
    IZuRunHost m_host;
    CZuRunDriver m_driver;
    Listing list;
};

TEST_F(BatchRecompile, StaleFilesAreRewrittenThenUnchanged)
{
    ZuProtocolSetUp();
    WriteStale("a.qdl");
    WriteStale("b.qdl");
    Write("notes.txt", "not a flowchart");
    const std::string before = Read("a.qdl");
    auto r = Run({"a.qdl", "notes.txt", "b.qdl"});
    EXPECT_TRUE(r.allWell);
    EXPECT_EQ(r.processed, 2);
    EXPECT_EQ(r.rewritten, 2);
    ASSERT_EQ(list.texts.size(), 6u);
    EXPECT_EQ(list.texts[0], "Recompiling '" + P("a.qdl") + "'...");
    EXPECT_EQ(list.texts[1], "recompiled (or compiled part otherwise binary changed), file rewritten");
    EXPECT_EQ(list.texts[5], "2 files successfully processed, 2 files rewritten");
    EXPECT_NE(Read("a.qdl"), before);
    EXPECT_EQ(m_driver.GetRunState(), 3);
    // No temporary file is left beside them.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3);

    // The folder now holds two up-to-date flowcharts and a text file.
    const auto all = ZuListFilesToRecompile((m_dir + "/").c_str());
    EXPECT_EQ(all.GetSize(), 3);
    list.texts.clear();
    r = ZuRecompileFiles(all, m_driver, m_engine, list);
    EXPECT_EQ(r.rewritten, 0);
    std::vector<std::string> expected;
    std::vector<std::string> recompiling;
    for (const auto& t : list.texts)
        if (t.rfind("Recompiling", 0) == 0) recompiling.push_back(t);
    EXPECT_EQ(recompiling.size(), 2u);
    EXPECT_EQ(std::count(list.texts.begin(), list.texts.end(), "unchanged"), 2);
    EXPECT_EQ(list.texts.back(), "2 files successfully processed, 0 files rewritten");
    EXPECT_EQ(list.texts[list.texts.size() - 2], "--------------------");
    for (const auto& t : list.texts)
        EXPECT_EQ(t.find("notes.txt"), std::string::npos);
}

TEST_F(BatchRecompile, AWriteProtectedFileIsKeptAndTheSummaryNamesTheError)
{
    ZuProtocolSetUp();
    WriteStale("ro.qdl");
    Write("broken.qdl", "garbage");
    chmod(P("ro.qdl").c_str(), 0444);
    const std::string before = Read("ro.qdl");
    const auto r = Run({"ro.qdl", "broken.qdl"});
    EXPECT_FALSE(r.allWell);
    EXPECT_EQ(Read("ro.qdl"), before);
    ASSERT_GE(list.texts.size(), 4u);
    EXPECT_EQ(list.texts[1],
              "Error (in file \"" + P("ro.qdl") + "\"): cannot write file \"" + P("ro.qdl") + "\", Permission denied");
    EXPECT_EQ(list.texts[3].rfind(
                  "Error (in file \"" + P("broken.qdl") + "\"): cannot read file \"" + P("broken.qdl") + "\", ", 0),
              0u)
        << list.texts[3];
    EXPECT_EQ(list.texts.back(),
              "Attempted to recompile 2 files, 0 files successfully rewritten. Error(s) encountered");
}

TEST_F(BatchRecompile, StopEndsTheBatchBeforeTheNextFile)
{
    ZuProtocolSetUp();
    WriteStale("a.qdl");
    WriteStale("b.qdl");
    list.onLine = [&](const CZuFindLine& line) {
        if (line.text.Find("file rewritten") >= 0) m_driver.SetRunState(6);
    };
    const auto r = Run({"a.qdl", "b.qdl"});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.processed, 1);
    EXPECT_EQ(list.texts.back(), "1 files successfully processed, 1 files rewritten");
    EXPECT_EQ(m_driver.GetRunState(), 3);
}

} // namespace
