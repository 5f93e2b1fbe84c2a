// The Output pane's instance filter: the texts the commands make, the refill from the stored
// events with the caret kept on its line, the command states, and the detail-level refill.
#include "LogPaneFixture.h"
#include "operations/formula/FormulaNode.h"

namespace {

using panestest::CHeadlessPane;
using panestest::Event;

TEST(InstanceFilterText, CommandsMakeRangesOrEqualities)
{
    struct Case
    {
        std::vector<int32_t> numbers;
        const char* text;
    } cases[] = {
        {{3, 4, 5}, "Instance > 2 & Instance < 6"},
        {{3, 5}, "Instance == 3 | Instance == 5"},
        {{-1, 2, 3, 4}, "Instance == -1 | Instance > 1 & Instance < 5"},
        {{-1, 2, 3}, "Instance == -1 | Instance == 2 | Instance == 3"},
        {{7}, "Instance == 7"},
        {{1, 2}, "Instance == 1 | Instance == 2"},
        {{-1, 0, 1}, "Instance > -2 & Instance < 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeInstanceFilterText(c.numbers), c.text);
    EXPECT_EQ(MakeExcludeFilterText({2}, "Instance == 1 | Instance == 2"),
              "(Instance == 1 | Instance == 2) & ~(Instance == 2)");
    EXPECT_EQ(MakeExcludeFilterText({2, 3}, ""), "~(Instance == 2 | Instance == 3)");
}

TEST(InstanceFilterText, FormulasAcceptTheirInstances)
{
    ZuInstallFormulaFactory();
    struct Case
    {
        const char* text;
        std::vector<int32_t> accepted;
    } cases[] = {
        {"Instance > 2 & Instance < 6", {3, 4, 5}},
        {"Instance == -1 | Instance > 1 & Instance < 5", {-1, 2, 3, 4}},
        {"(Instance == 1 | Instance == 2) & ~(Instance == 2)", {1}},
        {"~(Instance == 2 | Instance == 3)", {-1, 0, 1, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        CZuInstanceFilter filter;
        ASSERT_TRUE(filter.Set(c.text)) << c.text;
        std::vector<int32_t> got;
        for (int32_t i = -1; i <= 6; ++i)
            if (filter.Accepts(i)) got.push_back(i);
        EXPECT_EQ(got, c.accepted) << c.text;
    }
    CZuInstanceFilter filter;
    ASSERT_TRUE(filter.Set("Instance == 4"));
    EXPECT_FALSE(filter.Set("Instance == ("));
    EXPECT_EQ(filter.GetText(), "Instance == 4");
}

class LogFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallFormulaFactory();
        pane.tree.Tree().m_sizeClient = {400, 60};
        pane.core.StartSession(true, "/tmp/f.qdl", true);
    }
    // Line n of instance inst.
    void Add(int32_t line, int32_t inst, DWORD kind = 5)
    {
        CZuLogEvent ev = Event(kind, ZuFormat("line %d", line).GetString());
        ev.m_nSeqNo = line;
        ev.m_pos.nIdx1 = inst;
        pane.core.AppendEvent(ev);
    }
    std::vector<int32_t> ShownLines()
    {
        std::vector<int32_t> out;
        for (HTREEITEM r : pane.TopRows())
            if (auto* e = pane.EventOf(r)) out.push_back(e->m_nSeqNo);
        return out;
    }
    HTREEITEM RowOfLine(int32_t line)
    {
        for (HTREEITEM r : pane.TopRows())
            if (auto* e = pane.EventOf(r); e && e->m_nSeqNo == line) return r;
        return nullptr;
    }
    void Select(std::initializer_list<int32_t> lines)
    {
        // The caret on the first, the others added to it.
        pane.tree.ClearSelection();
        pane.tree.SetCaretKeepSelection(RowOfLine(*lines.begin()));
        for (int32_t l : lines)
            if (l != *lines.begin()) pane.tree.AddToSelection(RowOfLine(l));
    }
    CHeadlessPane pane;
};

TEST_F(LogFilter, RefillShowsPassingEventsAndKeepsTheCaretLine)
{
    for (int32_t line = 1; line <= 12; ++line)
        Add(line, line % 3 + 1);
    // Caret on line 9 (instance 1), third row of the window.
    pane.tree.Tree().SetFirstVisibleRow(6);
    pane.tree.SetCaretKeepSelection(RowOfLine(9));
    const int place = pane.tree.Tree().GetRowOf(RowOfLine(9)) - pane.tree.Tree().GetFirstVisibleRow();
    int refilled = 0;
    pane.core.m_filterRefilled = [&](const CZuInstanceFilter&) { ++refilled; };
    ASSERT_TRUE(pane.core.ApplyFilter("Instance == 1", true));
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{3, 6, 9, 12}));
    ASSERT_EQ(pane.tree.Tree().GetCaret(), RowOfLine(9));
    EXPECT_EQ(pane.tree.Tree().GetRowOf(RowOfLine(9)) - pane.tree.Tree().GetFirstVisibleRow(), place);
    EXPECT_EQ(place, 2);
    EXPECT_EQ(pane.core.Events().size(), 12u);
    const int filterIcon = pane.Image(kZuIconFilter);
    EXPECT_EQ(pane.columns.m_header[static_cast<size_t>(pane.core.GetInstColumn())].image, filterIcon);
    // The same text again rebuilds nothing.
    HTREEITEM first = pane.TopRows()[0];
    EXPECT_FALSE(pane.core.ApplyFilter("Instance == 1", true));
    EXPECT_EQ(pane.TopRows()[0], first);
    EXPECT_EQ(refilled, 1);
    // A line the new filter hides leaves no caret; later events follow the filter.
    ASSERT_TRUE(pane.core.ApplyFilter("Instance == 2", true));
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 4, 7, 10}));
    EXPECT_EQ(pane.tree.Tree().GetCaret(), nullptr);
    Add(13, 2);
    Add(14, 1);
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 4, 7, 10, 13}));
    // A text that does not compile keeps the filter.
    EXPECT_FALSE(pane.core.ApplyFilter("Instance ==", true));
    EXPECT_EQ(pane.core.GetFilterText(), "Instance == 2");
    pane.core.RemoveFilter();
    EXPECT_EQ(ShownLines().size(), 14u);
    EXPECT_EQ(pane.columns.m_header[static_cast<size_t>(pane.core.GetInstColumn())].image, -1);
}

TEST_F(LogFilter, SelectionCommandsFilterAndToggle)
{
    for (int32_t line = 1; line <= 6; ++line)
        Add(line, line <= 3 ? line + 2 : -1);
    // Lines 1..3: instances 3, 4, 5; lines 4..6: no instance.
    Select({1, 2, 3});
    EXPECT_TRUE(pane.core.LeaveOnlyState().enabled);
    EXPECT_EQ(pane.core.LeaveOnlyState().text, "Leave Only Lines with Selected Instance(s)");
    std::vector<int32_t> list;
    int32_t lo = 0, hi = 0;
    EXPECT_EQ(pane.core.CollectSelectedInstances(&list, &lo, &hi, -1), 3);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 5);
    pane.core.LeaveOnlySelected();
    EXPECT_EQ(pane.core.GetFilterText(), "Instance > 2 & Instance < 6");
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 2, 3}));

    pane.core.RemoveFilter();
    Select({5});
    EXPECT_EQ(pane.core.LeaveOnlyState().text, "Leave only lines without Instance ID");
    EXPECT_EQ(pane.core.ExcludeState().text, "Exclude lines without Instance ID");
    Select({2});
    EXPECT_EQ(pane.core.LeaveOnlyState().text, "Leave only lines with Instance == 4");
    pane.core.LeaveOnlySelected();
    Select({2});
    // One instance whose text is the current filter: nothing to do.
    EXPECT_FALSE(pane.core.LeaveOnlyState().enabled);
    EXPECT_TRUE(pane.core.ExcludeState().enabled);

    // The double-click in "Inst." toggles: a filter set is removed, none set filters on the selection.
    pane.core.ToggleFilterOnSelection();
    EXPECT_FALSE(pane.core.HasFilter());
    Select({1, 3});
    pane.core.ToggleFilterOnSelection();
    EXPECT_EQ(pane.core.GetFilterText(), "Instance == 3 | Instance == 5");
    Select({3});
    pane.core.ExcludeSelected();
    EXPECT_EQ(pane.core.GetFilterText(), "(Instance == 3 | Instance == 5) & ~(Instance == 5)");
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1}));
}

TEST_F(LogFilter, NoFilterOutsideTheFlowchartLayoutOrWithTheSwitchOff)
{
    pane.core.StartSession(true, "/tmp/f.qdl", false);
    ASSERT_TRUE(pane.core.ApplyFilter("Instance == 1", false));
    Add(1, 2);
    EXPECT_EQ(ShownLines().size(), 1u);
    Select({1});
    pane.core.StartSession(false, "/tmp/f.txt", true);
    pane.core.SetupColumns(false);
    EXPECT_EQ(pane.core.CollectSelectedInstances(nullptr, nullptr, nullptr, -1), 0);
    // The filter outlives the new log.
    EXPECT_EQ(pane.core.GetFilterText(), "Instance == 1");
}

TEST(DetailLevels, KindsShownPerLevel)
{
    // Rows: levels -1..9; columns: kinds 0, 1, 2, 15, 16 (flowchart), 16 (other), 3, -5.
    const char* expected[] = {
        "...Y....", // -1
        "...YYY..", // 0
        "YYYYYYYY", // 1
        "YYYYYYYY", // 2
        "YYYY.Y..", // 3
        "YYYY.Y..", // 4
        "YYYYYYYY", // 5
        "YYYYYY..", // 6
        "...YYY..", // 7
        "YYYYYY..", // 8
        "YYYYYYYY", // 9
    };
    for (int32_t level = -1; level <= 9; ++level) {
        std::string got;
        const std::pair<int64_t, bool> kinds[] = {{0, true},  {1, true},   {2, true}, {15, true},
                                                  {16, true}, {16, false}, {3, true}, {-5, true}};
        for (auto [kind, flowchart] : kinds)
            got += ZuKindVisibleAtLevel(kind, level, flowchart) ? 'Y' : '.';
        EXPECT_EQ(got, expected[level + 1]) << "level " << level;
    }
}

TEST_F(LogFilter, DetailLevelRefillIgnoresTheInstanceFilter)
{
    pane.core.m_bFlowchartProgram = true;
    Add(1, 1, 0);
    Add(2, 1, 16);
    Add(3, 2, 3);
    Add(4, 2, 15);
    Add(5, 1, 2);
    pane.core.ApplyFilter("Instance == 1", true);
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 2, 5}));
    pane.core.RefillForDetailLevel(3);
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 4, 5}));
    pane.core.RefillForDetailLevel(2);
    EXPECT_EQ(ShownLines(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// Console input: queued only while a script runs, Escape never; the first question gives the
// tree the focus once per log; Clear empties the queue.
TEST(LogConsoleInput, TypedCharactersWhileRunning)
{
    CHeadlessPane pane;
    bool running = false;
    int focus = 0;
    pane.core.m_isRunning = [&] { return running; };
    pane.core.m_giveFocus = [&] { ++focus; };
    EXPECT_FALSE(pane.core.OnTypedChar('a'));
    running = true;
    EXPECT_TRUE(pane.core.OnTypedChar('h'));
    EXPECT_FALSE(pane.core.OnTypedChar(27));
    EXPECT_TRUE(pane.core.OnTypedChar('i'));
    EXPECT_TRUE(pane.core.IsInputAvailable());
    EXPECT_TRUE(pane.core.IsInputAvailable());
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(pane.core.ReadInputChar(), 'h');
    EXPECT_EQ(pane.core.ReadInputChar(), 'i');
    EXPECT_EQ(pane.core.ReadInputChar(), -1);
    pane.core.OnTypedChar('x');
    pane.core.Clear();
    EXPECT_FALSE(pane.core.IsInputAvailable());
    EXPECT_EQ(focus, 2);
}

} // namespace

#include "ui/panes/model/LogContextMenu.h"

namespace {

TEST(LogContextMenu, OpensWithSaveCopyAndFindOnly)
{
    std::vector<std::string> texts;
    for (const CZuLogMenuItem& item : ZuLogContextMenu())
        texts.push_back(item.id ? item.text.GetString() : "-");
    EXPECT_EQ(texts, (std::vector<std::string>{"&Save...", "-", "&Copy\tCtrl+C", "&Find...\tCtrl+F"}));
    // Separators first, last and doubled go.
    const std::vector<CZuLogMenuItem> trimmed =
        ZuTrimMenu({{0, ""}, {1, "a"}, {0, ""}, {2, "b"}, {0, ""}, {0, ""}, {3, "c"}, {0, ""}}, {2});
    ASSERT_EQ(trimmed.size(), 3u);
    EXPECT_EQ(trimmed[0].id, 1u);
    EXPECT_EQ(trimmed[1].id, 0u);
    EXPECT_EQ(trimmed[2].id, 3u);
}

} // namespace

namespace {

// The script place of a row: errors and located messages give their line and columns, the path
// is the event's own .qdl source or the log's script, a detail row naming a cell gives that cell
// of its event's script.
TEST(LogSourceLocation, RowsGiveTheirScriptPlace)
{
    CHeadlessPane pane;
    pane.core.StartSession(true, "/work/main.qdl", true);
    EXPECT_TRUE(pane.core.GetSourceLocation(nullptr).IsEmpty());
    CZuLogEvent error = Event(15, "Error: undefined x", 4, 7);
    error.m_nValue3 = -1;
    error.m_pos.coords = CZuSDLCellCoords(0, 1, 2);
    error.m_strSource = "/work/inc/Part.QDL";
    pane.core.AppendEvent(error);
    CZuLogEvent message = Event(16, "see here");
    message.m_nValue3 = 11;
    message.m_nValue4 = (9 << 16) | 3;
    message.m_nValue5 = 0;
    message.m_strSource = "notes.txt";
    message.m_text.Add(CZuFormatted("in cell S1:B-03, line 2"));
    pane.core.AppendEvent(message);
    const std::vector<HTREEITEM> rows = pane.TopRows();
    ASSERT_EQ(rows.size(), 2u);

    const CZuScriptLocation e = pane.core.GetSourceLocation(rows[0]);
    EXPECT_EQ(e.path, "/work/inc/Part.QDL");
    EXPECT_EQ(e.line, 4);
    EXPECT_EQ(e.firstColumn, 7);
    EXPECT_EQ(e.cell.Format(), "S1:B-03");

    const CZuScriptLocation m = pane.core.GetSourceLocation(rows[1]);
    EXPECT_EQ(m.path, "/work/main.qdl");
    EXPECT_EQ(m.line, 11);
    EXPECT_EQ(m.firstColumn, 3);
    EXPECT_EQ(m.lastColumn, 9);

    pane.tree.Tree().Expand(rows[1], TVE_EXPAND);
    ASSERT_TRUE(rows[1]->firstChild);
    const CZuScriptLocation d = pane.core.GetSourceLocation(rows[1]->firstChild);
    EXPECT_EQ(d.cell.Format(), "S1:B-03");
    EXPECT_EQ(d.line, 11);
    // The caret row without an argument.
    pane.tree.SetCaretKeepSelection(rows[0]);
    EXPECT_EQ(pane.core.GetSourceLocation(nullptr).line, 4);

    // F4 goes to the next row with a script line, wrapping; without one it clears the selection.
    EXPECT_EQ(pane.core.GoToNextTraceLine(), rows[1]);
    EXPECT_EQ(pane.core.GoToNextTraceLine(), rows[0]);
    pane.core.Clear();
    pane.core.AppendEvent(Event(5, "no line"));
    EXPECT_EQ(pane.core.GoToNextTraceLine(), nullptr);
    EXPECT_EQ(pane.tree.Tree().GetCaret(), nullptr);
}

} // namespace
