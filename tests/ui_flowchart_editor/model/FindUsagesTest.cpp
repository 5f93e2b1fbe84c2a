// The usage search: numbered lines with file and cell, whole word and case, include-path lines
// numbered but not counted, named items, the usage line of a variable, an interrupted search;
// and the counts over a generated flowchart with ten includes against grep -c over the text
// exports of the same models.
#include "ui/flowchart_editor/model/FindUsages.h"

#include "flowchart/report/TextReport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Line
{
    CString text;
    int32_t type;
    CZuScriptPos pos;
    int32_t number;
    CString file;
};

class CRecorder : public IZuUsageOutput
{
public:
    void StartSearchSession(const CString& path) override { sessions.push_back(path); }
    void AddLine(const CString& text, int32_t type, const CZuScriptPos& pos, int32_t number,
                 const CString& file) override
    {
        lines.push_back({text, type, pos, number, file});
    }
    std::vector<CString> sessions;
    std::vector<Line> lines;
};

CTID Tid(uint32_t n)
{
    CTID t;
    t.Data1 = n;
    t.Data3 = 0x77;
    return t;
}

uint32_t g_next = 1;

CZuSDLCell* AddCell(CZuSDL& m, int32_t kind, int32_t col, int32_t row, const CTID& node = CTID())
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNew(Tid(g_next++));
    c->SetKind(kind);
    c->m_NodeTID = node;
    CZuSDLCellOnSheet* p = m.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = (col + 1) * CZuSDLSheet::kColWidth;
    p->m_Y = (row + 1) * CZuSDLSheet::kRowHeight;
    return c;
}

CZuSDLCell* AddNote(CZuSDL& m, const char* text, int32_t col, int32_t row)
{
    CZuSDLCell* c = AddCell(m, kZuCellNote, col, row);
    c->SetOwnText(text);
    return c;
}

void AddInclude(CZuSDL& main, const char* path, std::unique_ptr<CZuSDL> model)
{
    main.m_Nodes.m_Includes.Add(path);
    main.m_IncludeDefs.m_IncPaths.Add(path);
    main.m_IncludedSDLs.Add(std::move(model));
}

int32_t Search(CZuSDL& m, CRecorder& out, const char* text, bool matchCase, bool wholeWord,
               const ZuUsagePoll& poll = nullptr)
{
    CZuUsageQuery q;
    q.text = text;
    q.matchCase = matchCase;
    q.wholeWord = wholeWord;
    return ZuFindUsagesIn(m, "/work/doc.qdl", q, ZuUsageDescription(q, text), false, out, nullptr, poll);
}

TEST(FindUsagesTest, WholeWordAndLinesWithNumbersFilesAndCells)
{
    CZuSDL m;
    AddNote(m, "State", 2, 3);
    AddNote(m, "Sta and\r\nmore", 4, 1);
    auto inc = std::make_unique<CZuSDL>();
    AddNote(*inc, "Sta", 0, 0);
    AddInclude(m, "lib/inc.qdl", std::move(inc));

    CRecorder whole;
    EXPECT_EQ(Search(m, whole, "Sta", false, true), 2);
    ASSERT_EQ(whole.sessions, std::vector<CString>{"/work/doc.qdl"});
    ASSERT_EQ(whole.lines.size(), 5u);
    EXPECT_EQ(whole.lines[0].text, "Searching for text 'Sta'...");
    EXPECT_EQ(whole.lines[0].type, 2);
    EXPECT_EQ(whole.lines[0].number, -1);
    EXPECT_EQ(whole.lines[1].text, "Sta and more");
    EXPECT_EQ(whole.lines[1].number, 1);
    EXPECT_EQ(whole.lines[1].file, "");
    EXPECT_EQ(whole.lines[1].pos.coords, CZuSDLCellCoords(0, 4, 1));
    EXPECT_EQ(whole.lines[1].pos.defSrc.m_nValue, -1);
    EXPECT_EQ(whole.lines[2].text, "Sta");
    EXPECT_EQ(whole.lines[2].number, 2);
    EXPECT_EQ(whole.lines[2].file, "lib/inc.qdl");
    EXPECT_EQ(whole.lines[3].text, CString('-', 20));
    EXPECT_EQ(whole.lines[4].text, "2 occurrence(s) have been found");

    CRecorder part;
    EXPECT_EQ(Search(m, part, "Sta", false, false), 3);
    EXPECT_EQ(part.lines[1].text, "State");
    CRecorder cased;
    EXPECT_EQ(Search(m, cased, "sta", true, false), 0);
    EXPECT_EQ(cased.lines.back().text, "Cannot find text 'sta'");
}

TEST(FindUsagesTest, IncludePathLinesAreNumberedButNotCounted)
{
    CZuSDL m;
    AddNote(m, "nothing here", 0, 0);
    m.m_Nodes.m_Includes.Add("proto/xyz.qdl");
    m.m_Nodes.m_TextIncludes.Add(CZuTextInclude{"defs/xyz.txt", "parse.qdl"});
    CRecorder out;
    EXPECT_EQ(Search(m, out, "xyz", false, false), 0);
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[1].text, "proto/xyz.qdl (path to QDL Include)");
    EXPECT_EQ(out.lines[1].number, 1);
    EXPECT_TRUE(out.lines[1].pos.IsNull());
    EXPECT_EQ(out.lines[2].text, "defs/xyz.txt (path to Text file in 'Variables' -> 'Textual definition files')");
    EXPECT_EQ(out.lines[2].number, 2);
    EXPECT_EQ(out.lines[3].text, "Cannot find text 'xyz'");
}

TEST(FindUsagesTest, NamedItemsAreFoundByIdentifier)
{
    CZuSDL m;
    CZuSDLNodeInt* t = m.m_Nodes.m_Timers.AddNew(Tid(900));
    t->m_Name = "T101";
    CZuSDLNodeInt* other = m.m_Nodes.m_Timers.AddNew(Tid(901));
    other->m_Name = "T102";
    AddCell(m, kZuCellStartTimer, 0, 0, t->m_TID);
    AddCell(m, kZuCellTimeout, 0, 1, t->m_TID);
    AddCell(m, kZuCellStopTimer, 0, 2, t->m_TID);
    AddCell(m, kZuCellStartTimer, 0, 3, other->m_TID);
    AddNote(m, "T101 is mentioned", 1, 0);
    CRecorder out;
    CZuUsageQuery q;
    q.text = "T101";
    const CTID id = t->m_TID;
    q.node = &id;
    q.nodeKind = kZuCellTimeout;
    EXPECT_EQ(ZuFindUsagesIn(m, "", q, ZuUsageDescription(q, "T101"), false, out, nullptr), 3);
    EXPECT_EQ(out.lines[0].text, "Searching for 'T101'...");
    EXPECT_EQ(out.lines[1].text, "Start T101");
    EXPECT_EQ(out.lines[2].text, "Timeout T101");
    EXPECT_EQ(out.lines[3].text, "Stop T101");
}

TEST(FindUsagesTest, AnInterruptedSearchSaysSoAndCountsNothing)
{
    CZuSDL m;
    for (int i = 0; i < 5; ++i)
        AddNote(m, "hit", 0, i);
    auto inc = std::make_unique<CZuSDL>();
    for (int i = 0; i < 5; ++i)
        AddNote(*inc, "hit", 0, i);
    AddInclude(m, "inc.qdl", std::move(inc));
    int calls = 0;
    CRecorder out;
    // The first model is searched and listed, the include is stopped.
    EXPECT_EQ(Search(m, out, "hit", false, false, [&](int32_t, int32_t) { return ++calls > 12 ? 2 : 0; }), -1);
    EXPECT_EQ(out.lines.back().text, "Search interrupted");
    for (const Line& l : out.lines)
        EXPECT_EQ(l.text.Find("occurrence"), -1) << l.text.GetString();
}

TEST(FindUsagesTest, TheUsageLineOfAVariable)
{
    struct Case
    {
        const char* name;
        int32_t count;
        bool scripts;
        const char* line;
    } cases[] = {
        {"abc", 2, false, "abc........................... 2 occurrence(s)"},
        {"abc", 0, false, "abc........................... Not used"},
        {"abc", 1, true, "abc........................... 1 occurrence(s). May be also used in child non-QDL scripts"},
        {"abc", 0, true,
         "abc........................... Not used. May be used in child non-QDL scripts, check them before deletion"},
        {"a_name_of_exactly_thirty_chars", 3, false, "a_name_of_exactly_thirty_chars 3 occurrence(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuItemUsageLine(c.name, c.count, c.scripts), c.line);
    CZuSDL m;
    CRecorder out;
    EXPECT_EQ(ZuReportItemUsageIn(m, "abc", false, out, nullptr), 0);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].type, 2);
    EXPECT_EQ(out.lines[0].text, "abc........................... Not used");
}

TEST(FindUsagesTest, VariablesAreFoundInTheBlocksThatUseThem)
{
    CZuSDL m;
    for (int i = 0; i < 3; ++i) {
        CZuSDLNodeOperations* ops = m.m_Nodes.m_Operations.AddNew(Tid(800 + i));
        CZuEngineRecords::CUDVarOp op;
        op.m_nKind = 0;
        op.m_strX = i == 2 ? "other" : "abc";
        op.m_strY = "1";
        ops->m_Action.m_Ops.Add(op);
        AddCell(m, kZuCellOperations, 3, i, ops->m_TID);
    }
    CRecorder out;
    EXPECT_EQ(ZuReportItemUsageIn(m, "abc", false, out, nullptr), 2);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].text, "abc" + CString('.', 27) + " 2 occurrence(s)");
    CArrayEx<CString> names;
    names.Add("abc");
    CZuUsageQuery q;
    q.variables = &names;
    CRecorder found;
    EXPECT_EQ(ZuFindUsagesIn(m, "", q, "variable 'abc'", true, found, nullptr), 2);
    EXPECT_EQ(found.lines[0].text, "Searching for variable 'abc'...");
    EXPECT_EQ(found.lines.back().text, "2 occurrence(s) have been found. May be also used in child non-QDL scripts");
    names[0] = "nobody";
    CRecorder none;
    EXPECT_EQ(ZuFindUsagesIn(m, "", q, "variable 'nobody'", true, none, nullptr), 0);
    EXPECT_EQ(none.lines.back().text, "Cannot find variable 'nobody'. May be used in child non-QDL scripts");
}

TEST(FindUsagesTest, ExecuteScriptStepsAreFound)
{
    CZuSDL m;
    CZuSDLNodeOperations* ops = m.m_Nodes.m_Operations.AddNew(Tid(700));
    CZuEngineRecords::CUDVarOp op;
    op.m_nKind = 1;
    ops->m_Action.m_Ops.Add(op);
    AddCell(m, kZuCellOperations, 0, 0, ops->m_TID);
    EXPECT_FALSE(ZuHasExecuteScriptStepWithIncludes(m));
    auto inc = std::make_unique<CZuSDL>();
    CZuSDLNodeOnProcess* p = inc->m_Nodes.m_Processes.AddNew(Tid(701));
    op.m_nKind = 5;
    p->m_Action.m_Ops.Add(op);
    AddCell(*inc, kZuCellTrigger, 0, 0, p->m_TID);
    EXPECT_TRUE(ZuHasExecuteScriptStep(*inc, nullptr));
    EXPECT_FALSE(ZuHasExecuteScriptStep(*inc, [](int32_t, int32_t) { return 2; }));
    AddInclude(m, "inc.qdl", std::move(inc));
    EXPECT_TRUE(ZuHasExecuteScriptStepWithIncludes(m));
}

class FindUsagesGrepTest : public TempFolderTest
{
};

// grep -c counts the lines that hold the text; every block is one line of the export's table,
// and the words never occur elsewhere in it.
TEST_F(FindUsagesGrepTest, CountsOverAFlowchartAndItsIncludesMatchGrep)
{
    ZU_REQUIRE_TOOL("grep");
    std::mt19937 rng(72);
    const std::vector<std::string> words = {"kiwi",  "Kiwi", "KIWI", "kiwis", "kiwi_pie",
                                            "xkiwi", "plum", "Plum", "fig"};
    std::vector<std::string> files;
    CZuSDL main;
    const auto fill = [&](CZuSDL& m, int blocks) {
        for (int i = 0; i < blocks; ++i) {
            std::string text = words[rng() % words.size()];
            if (rng() % 2) text += " and " + words[rng() % words.size()];
            if (rng() % 3 == 0) text = "(" + text + ")";
            AddNote(m, text.c_str(), i % 100, i / 100);
        }
    };
    fill(main, 300);
    for (int k = 0; k < 10; ++k) {
        auto inc = std::make_unique<CZuSDL>();
        fill(*inc, 50 + k * 7);
        const std::string path = P("inc" + std::to_string(k) + ".txt");
        ASSERT_TRUE(ZuExportFlowchartText(*inc, path.c_str()));
        files.push_back(path);
        AddInclude(main, ("inc" + std::to_string(k) + ".qdl").c_str(), std::move(inc));
    }
    ASSERT_TRUE(ZuExportFlowchartText(main, P("main.txt").c_str()));
    files.push_back(P("main.txt"));

    struct Case
    {
        const char* text;
        bool matchCase;
        bool wholeWord;
    } cases[] = {{"kiwi", true, false}, {"kiwi", false, false}, {"kiwi", true, true}, {"kiwi", false, true},
                 {"Plum", true, false}, {"plum", false, true},  {"fig", true, true},  {"kiwi_pie", false, true}};
    for (const Case& c : cases) {
        int64_t expected = 0;
        for (const std::string& f : files) {
            std::vector<std::string> args = {"LC_ALL=C", "grep", "-c", "-F"};
            if (!c.matchCase) args.push_back("-i");
            if (c.wholeWord) args.push_back("-w");
            args.push_back(c.text);
            args.push_back(f);
            std::string output;
            ZuTestRunTool("env", args, "", output);
            expected += std::stoll(output);
        }
        EXPECT_GT(expected, 0) << c.text;
        CRecorder out;
        EXPECT_EQ(Search(main, out, c.text, c.matchCase, c.wholeWord), expected)
            << c.text << " case " << c.matchCase << " word " << c.wholeWord;
    }
}

} // namespace
