// The way from an Output line to its script over a recording application: Open Script's state
// and text, its error for a path that does not resolve, the line's cell shown only in the open
// flowchart, F4 opening the line's file, Find Next going from block hit to block hit, and the
// double-click on an error (asks first) and a located message (opens at once); other rows are not
// consumed.
#include "ui/panes/model/LogNavigation.h"
#include "LogPaneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class CRecordingApp : public IZuLogNavigator
{
public:
    CString OpenFlowchartPath() override { return open; }
    bool OpenDocument(const CString& path) override
    {
        calls.push_back("open " + std::string(path.GetString()));
        if (openFails) return false;
        open = path;
        return true;
    }
    void ShowCell(const CZuSDLCellCoords& cell) override { calls.push_back("cell " + std::string(cell.Format())); }
    bool IsFlowchartProgram() override { return flowchart; }
    CArrayEx<CString> IncludeDirs() override { return dirs; }
    bool AskYesNo(const CString& text) override
    {
        calls.push_back("ask " + std::string(text.GetString()));
        return answer;
    }
    void ShowError(const CString& text) override { calls.push_back("error " + std::string(text.GetString())); }

    CString open;
    bool openFails = false;
    bool flowchart = true;
    bool answer = true;
    CArrayEx<CString> dirs;
    std::vector<std::string> calls;
};

class LogNavigation : public ::testing::Test
{
protected:
    LogNavigation() : nav(pane.core, app)
    {
        char tmpl[] = "/tmp/lognavXXXXXX";
        folder = mkdtemp(tmpl);
        main = folder + "/main.qdl";
        part = folder + "/Part.qdl";
        for (const std::string& f : {main, part})
            std::ofstream(f) << "x";
        pane.core.StartSession(true, main.c_str(), true);
        app.open = main.c_str();
    }
    ~LogNavigation() override
    {
        std::remove(main.c_str());
        std::remove(part.c_str());
        rmdir(folder.c_str());
    }
    // An error of an included file at S1:B-03, line 4 (kind 15), and a located message (16).
    HTREEITEM AddError(const std::string& source)
    {
        CZuLogEvent error = panestest::Event(15, "Error: undefined x", 4, 7);
        error.m_nValue3 = -1;
        error.m_pos.coords = CZuSDLCellCoords(0, 1, 2);
        error.m_strSource = source.c_str();
        pane.core.AppendEvent(error);
        return pane.TopRows().back();
    }
    HTREEITEM AddMessage(bool located, const std::string& source)
    {
        CZuLogEvent message = panestest::Event(16, "see here");
        message.m_nValue3 = 11;
        message.m_nValue5 = located ? 0 : -1;
        message.m_pos.coords = CZuSDLCellCoords(1, 3, 4);
        message.m_strSource = source.c_str();
        pane.core.AppendEvent(message);
        return pane.TopRows().back();
    }

    std::string folder, main, part;
    panestest::CHeadlessPane pane;
    CRecordingApp app;
    CZuLogNavigation nav;
};

TEST_F(LogNavigation, OpenScriptNamesAnotherFileItsCellAndLine)
{
    // No caret: disabled, the bare text.
    EXPECT_FALSE(nav.OpenScriptState().enabled);
    EXPECT_EQ(nav.OpenScriptState().text, "Open script");
    HTREEITEM row = AddError(part);
    pane.tree.SetCaretKeepSelection(row);
    const CZuLogCore::CCommandState st = nav.OpenScriptState();
    EXPECT_TRUE(st.enabled);
    EXPECT_EQ(std::string(st.text), "Open script \"" + part + "\" and go to S1:B-03 and go to line 5");
    nav.OpenScript();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"open " + part, "cell S1:B-03"}));
    // Now it is the open flowchart: nothing to open.
    EXPECT_FALSE(nav.OpenScriptState().enabled);
}

TEST_F(LogNavigation, APathThatDoesNotResolveIsAnError)
{
    HTREEITEM row = AddError(folder + "/gone.qdl");
    pane.tree.SetCaretKeepSelection(row);
    EXPECT_FALSE(nav.OpenScriptState().enabled);
    nav.OpenScript();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"error Invalid path: " + folder + "/gone.qdl"}));
    // F4's navigation and the double-click do nothing with it (the click is still consumed).
    app.calls.clear();
    nav.GoToRow(row);
    EXPECT_TRUE(nav.OnDoubleClick(row));
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(LogNavigation, ALineShowsItsCellOnlyInTheOpenFlowchart)
{
    HTREEITEM mine = AddMessage(true, std::string());
    HTREEITEM other = AddError(part);
    nav.ShowLineInSheet(mine);
    nav.ShowLineInSheet(other);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"cell S2:D-05"}));
    // Not for another program kind.
    app.calls.clear();
    app.flowchart = false;
    nav.ShowLineInSheet(mine);
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(LogNavigation, DoubleClicksOnErrorsAskAndOnLocatedMessagesOpen)
{
    HTREEITEM error = AddError(part);
    app.answer = false;
    EXPECT_TRUE(nav.OnDoubleClick(error));
    const std::string question = "ask The code causing the error is actually located in included file \"" + part +
                                 "\".\nDo you want to open it?";
    EXPECT_EQ(app.calls, (std::vector<std::string>{question}));
    app.calls.clear();
    app.answer = true;
    EXPECT_TRUE(nav.OnDoubleClick(error));
    EXPECT_EQ(app.calls, (std::vector<std::string>{question, "open " + part, "cell S1:B-03"}));

    // A located message of another file opens without asking; an unlocated one is not consumed.
    app.open = main.c_str();
    app.calls.clear();
    HTREEITEM located = AddMessage(true, part);
    EXPECT_TRUE(nav.OnDoubleClick(located));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"open " + part, "cell S2:D-05"}));
    app.calls.clear();
    HTREEITEM unlocated = AddMessage(false, part);
    EXPECT_FALSE(nav.OnDoubleClick(unlocated));
    pane.core.AppendEvent(panestest::Event(3, "Delay 10 ms"));
    EXPECT_FALSE(nav.OnDoubleClick(pane.TopRows().back()));
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(LogNavigation, NextTraceLineOpensTheLinesFileUnlessOpeningFails)
{
    HTREEITEM row = AddError(part);
    app.openFails = true;
    nav.GoToRow(row);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"open " + part}));
    app.openFails = false;
    app.calls.clear();
    nav.GoToRow(row);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"open " + part, "cell S1:B-03"}));
}

TEST_F(LogNavigation, FindNextGoesFromBlockHitToBlockHitAndShowsEach)
{
    // A search's listing: a heading, two hits in the open flowchart (no file of their own), one
    // in another flowchart, the result line; none of them has a script line.
    pane.core.AddMessage("Searching for text 'Idle'...", 2, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);
    pane.core.AddMessage("Idle", 0, CZuScriptPos(CZuSDLCellCoords(0, 0, 0), -1), 1, CString(), true, false, -1, -1, -1);
    pane.core.AddMessage("Idle again", 0, CZuScriptPos(CZuSDLCellCoords(0, 0, 7), -1), 2, CString(), true, false, -1,
                         -1, -1);
    pane.core.AddMessage("Idle", 0, CZuScriptPos(CZuSDLCellCoords(1, 3, 4), -1), 3, part.c_str(), true, true, -1, -1,
                         -1);
    pane.core.AddMessage("3 occurrence(s) have been found", 0, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);
    const std::vector<HTREEITEM> rows = pane.TopRows();
    ASSERT_EQ(rows.size(), 5u);
    // F4's rule finds no script line here.
    EXPECT_EQ(pane.core.GoToNextTraceLine(), nullptr);
    std::vector<HTREEITEM> visited;
    for (int i = 0; i < 4; ++i) {
        HTREEITEM row = pane.core.GoToNextLocatedLine();
        visited.push_back(row);
        EXPECT_EQ(pane.tree.Tree().GetCaret(), row);
        nav.GoToLocatedRow(row);
    }
    EXPECT_EQ(visited, (std::vector<HTREEITEM>{rows[1], rows[2], rows[3], rows[1]}));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"cell S1:A-01", "cell S1:A-08", "open " + part, "cell S2:D-05",
                                                   "open " + main, "cell S1:A-01"}));
    // From a line the user chose the next hit follows it.
    pane.tree.SetCaretKeepSelection(rows[2]);
    EXPECT_EQ(pane.core.GoToNextLocatedLine(), rows[3]);
}

TEST_F(LogNavigation, FindNextInAFlowchartWithoutAFileShowsItsOwnBlocks)
{
    pane.core.StartSession(true, CString(), false);
    app.open = CString();
    pane.core.AddMessage("Idle", 0, CZuScriptPos(CZuSDLCellCoords(0, 0, 0), -1), 1, CString(), true, false, -1, -1, -1);
    nav.GoToLocatedRow(pane.core.GoToNextLocatedLine());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"cell S1:A-01"}));
    // Without a block hit the selection goes and nothing is shown.
    pane.core.Clear();
    pane.core.AddMessage("Cannot find text 'x'", 0, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);
    app.calls.clear();
    EXPECT_EQ(pane.core.GoToNextLocatedLine(), nullptr);
    nav.GoToLocatedRow(nullptr);
    EXPECT_TRUE(app.calls.empty());
}

} // namespace
