// The flowchart template's rules: accepted files, the load check and its messages, the template
// New picks, the document-shown work in its order, and the save of read-only and new files.
#include "app/core/DocTemplate.h"
#include "app/core/NTPPollExample.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class DocTemplate : public TempFolderTest
{
};

TEST(DocTemplateRules, FilterStrings)
{
    EXPECT_STREQ(ZuFlowchartFilterName().GetString(), "QDL Flowcharts (*.qdl)");
    EXPECT_STREQ(kZuAllScriptsFilterName, "QDL Flowcharts and Scripts");
}

TEST(DocTemplateRules, OnlyFlowchartFilesStayForeignMatches)
{
    struct Case
    {
        int32_t base;
        const char* path;
        int32_t want;
    } cases[] = {
        {kZuMatchForeign, "/a/b.qdl", kZuMatchForeign}, {kZuMatchForeign, "/a/B.QDL", kZuMatchForeign},
        {kZuMatchForeign, "/a/b.Qdl", kZuMatchForeign}, {kZuMatchForeign, "/a/b.txt", kZuMatchNo},
        {kZuMatchForeign, "/a/b.qdl.bak", kZuMatchNo},  {kZuMatchForeign, "/a.qdl/b", kZuMatchNo},
        {kZuMatchForeign, "/a/qdl", kZuMatchNo},        {kZuMatchNative, "/a/b.txt", kZuMatchNative},
        {kZuMatchOpen, "/a/b.qdl", kZuMatchOpen},       {kZuMatchNo, "/a/b.qdl", kZuMatchNo},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuRefineFlowchartMatch(c.base, c.path), c.want) << c.path << " " << c.base;
}

TEST(DocTemplateRules, LoadCheckOnlyForAVisibleNamedFileWithAFrame)
{
    EXPECT_TRUE(ZuNeedsFlowchartLoadCheck(true, "/x.qdl", true));
    EXPECT_FALSE(ZuNeedsFlowchartLoadCheck(false, "/x.qdl", true));
    EXPECT_FALSE(ZuNeedsFlowchartLoadCheck(true, "", true));
    EXPECT_FALSE(ZuNeedsFlowchartLoadCheck(true, nullptr, true));
    EXPECT_FALSE(ZuNeedsFlowchartLoadCheck(true, "/x.qdl", false));
}

TEST(DocTemplateRules, NewPicksTheTemplateByKind)
{
    EXPECT_EQ(ZuPickNewDocumentTemplate(0, {false, true, true}), 1);
    EXPECT_EQ(ZuPickNewDocumentTemplate(2, {true, false, false}), 1);
    EXPECT_EQ(ZuPickNewDocumentTemplate(1, {true}), -1);
    EXPECT_EQ(ZuPickNewDocumentTemplate(0, {}), -1);
}

TEST_F(DocTemplate, LoadCheckReadsTheFileAndGivesTheReadersMessage)
{
    const std::string good = P("good.qdl");
    CString failure;
    ASSERT_EQ(ZuWriteNTPPollExample(good.c_str(), failure), 1) << failure.GetString();
    CString message;
    EXPECT_TRUE(ZuCheckFlowchartLoad(good.c_str(), message)) << message.GetString();

    // A cut file: the reader's own text followed by ".".
    const std::string whole = ReadAll(good);
    Write("cut.qdl", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(ZuCheckFlowchartLoad(P("cut.qdl").c_str(), message));
    ASSERT_FALSE(message.IsEmpty());
    EXPECT_EQ(message[message.GetLength() - 1], '.');
    EXPECT_NE(message.Right(2), "..") << message.GetString();

    // A missing file and a folder fail too; the original file is left as it was.
    EXPECT_FALSE(ZuCheckFlowchartLoad(P("missing.qdl").c_str(), message));
    EXPECT_EQ(message[message.GetLength() - 1], '.');
    EXPECT_FALSE(ZuCheckFlowchartLoad(P("").c_str(), message));
    EXPECT_EQ(ReadAll(good), whole);
}

TEST_F(DocTemplate, ReadOnlyFiles)
{
    Write("rw.qdl", "x");
    Write("ro.qdl", "x");
    ASSERT_EQ(::chmod(P("ro.qdl").c_str(), 0444), 0);
    EXPECT_FALSE(ZuIsReadOnlyFile(P("rw.qdl").c_str()));
    EXPECT_TRUE(ZuIsReadOnlyFile(P("ro.qdl").c_str()));
    EXPECT_FALSE(ZuIsReadOnlyFile(P("missing.qdl").c_str()));
    EXPECT_FALSE(ZuIsReadOnlyFile(""));
}

struct SaveRecorder
{
    std::vector<std::string> saves;
    std::vector<std::string> scriptPaths;
    bool answer = true;
    CString pathAfter;
    CZuSaveServices Services()
    {
        CZuSaveServices s;
        s.frameworkSave = [this](const CString& p) {
            saves.emplace_back(p.GetString());
            return answer;
        };
        s.documentPath = [this] { return pathAfter; };
        s.setScriptPath = [this](const CString& p) { scriptPaths.emplace_back(p.GetString()); };
        return s;
    }
};

TEST_F(DocTemplate, SaveAsksForANameForReadOnlyAndNewFiles)
{
    Write("rw.qdl", "x");
    Write("ro.qdl", "x");
    ASSERT_EQ(::chmod(P("ro.qdl").c_str(), 0444), 0);

    SaveRecorder writable;
    EXPECT_TRUE(ZuSaveDocument(P("rw.qdl").c_str(), writable.Services()));
    EXPECT_EQ(writable.saves, std::vector<std::string>{P("rw.qdl")});
    EXPECT_TRUE(writable.scriptPaths.empty());

    // The read-only file: save as; a cancelled one answers false.
    SaveRecorder readOnly;
    readOnly.answer = false;
    EXPECT_FALSE(ZuSaveDocument(P("ro.qdl").c_str(), readOnly.Services()));
    EXPECT_EQ(readOnly.saves, std::vector<std::string>{""});
    EXPECT_TRUE(readOnly.scriptPaths.empty());

    // A new document gives the Output pane its first path, only when the save succeeded.
    SaveRecorder fresh;
    fresh.pathAfter = P("new.qdl").c_str();
    EXPECT_TRUE(ZuSaveDocument(CString(), fresh.Services()));
    EXPECT_EQ(fresh.saves, std::vector<std::string>{""});
    EXPECT_EQ(fresh.scriptPaths, std::vector<std::string>{P("new.qdl")});
    SaveRecorder cancelled;
    cancelled.answer = false;
    EXPECT_FALSE(ZuSaveDocument(CString(), cancelled.Services()));
    EXPECT_TRUE(cancelled.scriptPaths.empty());
}

TEST(DocTemplateRules, DocumentShownWorkInOrderAndTheFirstLayoutOnce)
{
    std::vector<std::string> calls;
    bool empty = true;
    CZuDocumentShownServices s;
    s.objectBrowserEmpty = [&] { return empty; };
    s.fillObjectBrowser = [&] {
        calls.push_back("fill");
        empty = false;
    };
    s.showPaletteBar = [&](bool show) { calls.push_back(show ? "palette on" : "palette off"); };
    s.importClipboardSequence = [&] { calls.push_back("clipboard"); };
    s.saveDocument = [&] {
        calls.push_back("save");
        return true;
    };
    s.setOutputLayout = [&](bool flowchart) { calls.push_back(flowchart ? "layout flowchart" : "layout text"); };

    ZuSetFirstFrameUpdatePending(true);
    ZuOnDocumentShown(s, true, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"fill", "palette on", "clipboard", "layout flowchart"}));
    EXPECT_FALSE(ZuIsFirstFrameUpdatePending());

    calls.clear();
    ZuOnDocumentShown(s, true, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"palette on", "clipboard", "save"}));

    // Another kind: no clipboard import, the palette hidden; the first layout for a text script.
    calls.clear();
    empty = true;
    ZuSetFirstFrameUpdatePending(true);
    ZuOnDocumentShown(s, false, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"fill", "palette off", "save", "layout text"}));
}

} // namespace
