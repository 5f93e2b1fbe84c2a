// The Output pane's rows from a recorded stream of engine events: line continuation, the pending
// line, wrapping, errors into view, messages, the column layout and the column texts.
#include "LogPaneFixture.h"
#include "operations/formula/FormulaNode.h"

namespace {

using panestest::CHeadlessPane;
using panestest::Event;

// A recording event source: the stream plays into whatever attached.
class CRecordedSource : public IZuLogEventSource
{
public:
    void Attach(void (*callback)(void*, const CZuLogEvent&), void* data) override
    {
        m_callback = callback;
        m_data = data;
    }
    void Play(const std::vector<CZuLogEvent>& events)
    {
        for (const CZuLogEvent& ev : events)
            m_callback(m_data, ev);
    }

private:
    void (*m_callback)(void*, const CZuLogEvent&) = nullptr;
    void* m_data = nullptr;
};

TEST(OutputPane, AReceiveBlinksAndItsOutcomeContinuesTheRow)
{
    CHeadlessPane pane;
    CRecordedSource source;
    source.Attach(&ZuLogEventCallback, &pane.core);
    source.Play({Event(1, "Waiting for NTP.Response...", -1, 2000)});
    ASSERT_EQ(pane.TopRows().size(), 1u);
    HTREEITEM row = pane.TopRows()[0];
    EXPECT_EQ(row->image, pane.Image(132));
    EXPECT_TRUE(pane.core.IsPending());

    // At most every 250 ms.
    pane.now += 249;
    EXPECT_FALSE(pane.core.BlinkPendingLine());
    EXPECT_EQ(row->image, pane.Image(132));
    pane.now += 1;
    EXPECT_TRUE(pane.core.BlinkPendingLine());
    EXPECT_EQ(row->image, pane.Image(277));
    pane.now += 100;
    EXPECT_FALSE(pane.core.BlinkPendingLine());
    pane.now += 150;
    EXPECT_TRUE(pane.core.BlinkPendingLine());
    EXPECT_EQ(row->image, pane.Image(132));
    pane.now += 250;
    pane.core.BlinkPendingLine();
    EXPECT_EQ(row->image, pane.Image(277));

    CZuLogEvent received = Event(2, " received", 0, 0);
    source.Play({received});
    ASSERT_EQ(pane.TopRows().size(), 1u);
    EXPECT_EQ(std::string(row->text.GetString()), "Waiting for NTP.Response... received");
    EXPECT_EQ(row->image, pane.Image(133));
    EXPECT_FALSE(pane.core.IsPending());
    ASSERT_NE(pane.EventOf(row), nullptr);
    EXPECT_EQ(pane.EventOf(row)->m_nKind, 2u);
    EXPECT_EQ(pane.core.Events().size(), 2u);
    pane.now += 1000;
    EXPECT_FALSE(pane.core.BlinkPendingLine());
}

TEST(OutputPane, StopBlinkingPutsTheFirstImageBack)
{
    CHeadlessPane pane;
    pane.core.AppendEvent(Event(3, "Sleeping for 100 ms...", 100));
    HTREEITEM row = pane.TopRows()[0];
    pane.now += 300;
    ASSERT_TRUE(pane.core.BlinkPendingLine());
    EXPECT_EQ(row->image, pane.Image(279));
    pane.core.StopBlinking();
    EXPECT_EQ(row->image, pane.Image(278));

    pane.core.AppendEvent(Event(4, "woke", -1, 0));
    ASSERT_EQ(pane.TopRows().size(), 1u);
    EXPECT_EQ(std::string(row->text.GetString()), "Sleeping for 100 ms...woke");
    EXPECT_EQ(row->image, pane.Image(185));
    EXPECT_EQ(pane.EventOf(row)->m_Number, -1);
    EXPECT_EQ(pane.core.Events()[0]->m_Number, 100);
}

TEST(OutputPane, AContinuingEventAfterClearStartsARow)
{
    CHeadlessPane pane;
    pane.core.AppendEvent(Event(5, "transition"));
    pane.core.Clear();
    EXPECT_TRUE(pane.core.Events().empty());
    EXPECT_TRUE(pane.core.IsEmpty());
    pane.core.AppendEvent(Event(4, "woke", -1, 0));
    ASSERT_EQ(pane.TopRows().size(), 1u);
    EXPECT_EQ(std::string(pane.TopRows()[0]->text.GetString()), "woke");
}

TEST(OutputPane, WrappedTextsBecomeSeveralRows)
{
    struct
    {
        const char* name;
        std::string text;
        int wrap;
        std::vector<std::string> rows;
    } cases[] = {
        {"450 characters with blanks",
         std::string(150, 'x') + " " + std::string(148, 'y') + " " + std::string(150, 'z'),
         1,
         {std::string(150, 'x') + " " + std::string(49, 'y') + " ...",
          "..." + std::string(99, 'y') + " " + std::string(100, 'z') + " ...", "..." + std::string(50, 'z')}},
        {"wrapping off", "first\r\nsecond", 0, {"first\r\nsecond"}},
        {"CR LF with wrapping on", "first\r\nsecond", 1, {"first", "second"}},
    };
    for (const auto& c : cases) {
        CHeadlessPane pane;
        CZuLogEvent ev = Event(9, c.text.c_str());
        ev.m_bWrapLines = c.wrap;
        pane.core.AppendEvent(ev);
        std::vector<std::string> rows;
        for (HTREEITEM r : pane.TopRows())
            rows.push_back(r->text.GetString());
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(pane.TopRows()[0]->image, pane.Image(272)) << c.name;
        for (size_t i = 1; i < pane.TopRows().size(); ++i)
            EXPECT_EQ(pane.TopRows()[i]->image, pane.Image(148)) << c.name;
        EXPECT_EQ(pane.core.GetCurrentLine(), pane.TopRows().back()) << c.name;
    }
}

TEST(OutputPane, AnErrorComesIntoViewWithAutoScrollOff)
{
    CHeadlessPane pane;
    pane.core.AppendEvent(Event(5, "first"));
    pane.core.SetAutoScroll(false);
    pane.tree.Tree().SelectItem(nullptr);
    pane.core.AppendEvent(Event(5, "second"));
    EXPECT_EQ(pane.tree.Tree().GetCaret(), nullptr);
    pane.core.AppendEvent(Event(15, "Error: no route"));
    EXPECT_EQ(pane.tree.Tree().GetCaret(), pane.TopRows().back());
    EXPECT_EQ(pane.TopRows().back()->image, pane.Image(140));
    // Switching auto-scroll on again moves the caret to the current line.
    pane.core.AppendEvent(Event(5, "third"));
    EXPECT_NE(pane.tree.Tree().GetCaret(), pane.TopRows().back());
    pane.core.SetAutoScroll(true);
    EXPECT_EQ(pane.tree.Tree().GetCaret(), pane.TopRows().back());
}

TEST(OutputPane, AMessageShowsAllItsRowsAtOnce)
{
    CHeadlessPane pane;
    CZuLogEvent ev = Event(16, "compiled with 1 error", -1);
    CZuFormatted sub("see line 3");
    sub.Add(CZuFormatted("deeper"));
    ev.m_text.Add(sub);
    pane.core.AppendEvent(ev);
    HTREEITEM row = pane.TopRows()[0];
    EXPECT_EQ(row->image, pane.Image(159));
    ASSERT_NE(row->firstChild, nullptr);
    EXPECT_EQ(std::string(row->firstChild->text.GetString()), "see line 3");
    EXPECT_EQ(row->firstChild->image, pane.Image(141));
    EXPECT_EQ(std::string(row->firstChild->firstChild->text.GetString()), "deeper");
    EXPECT_EQ(pane.EventOf(row)->m_bDeferredChildren, 0);

    // AddMessage: a kind-16 record with the columns packed into value D.
    CZuScriptPos pos;
    pane.core.AddMessage("line 3: unknown name", 2, pos, 7, "/tmp/a.qdl", true, true, 3, 5, 9);
    const CZuLogItemDataEvent& msg = *pane.core.Events().back();
    EXPECT_EQ(msg.m_nKind, 16u);
    EXPECT_EQ(msg.m_nSeqNo, 7);
    EXPECT_EQ(msg.m_nValue1, -1);
    EXPECT_EQ(msg.m_nValue3, 3);
    EXPECT_EQ(msg.m_nValue4, (9 << 16) | 5);
    EXPECT_EQ(msg.m_nValue5, 0);
    EXPECT_EQ(std::string(msg.m_strSource.GetString()), "/tmp/a.qdl");
    pane.core.AddMessage(" continued", 1, pos, 7, CString(), false, false, -1, -1, 4);
    EXPECT_EQ(pane.core.Events().back()->m_nValue4, -1);
    EXPECT_EQ(pane.core.Events().back()->m_nValue5, -1);
    EXPECT_EQ(std::string(pane.TopRows().back()->text.GetString()), "line 3: unknown name continued");
}

TEST(OutputPane, APositionedEventSwitchesToTheFlowchartLayout)
{
    CHeadlessPane pane;
    auto titles = [&] {
        std::vector<std::string> t;
        for (const CHeaderItem& h : pane.columns.m_header)
            t.push_back(h.text.GetString());
        return t;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"N", "Time", "Event", "Value"}));
    pane.core.AppendEvent(Event(5, "no position"));
    EXPECT_FALSE(pane.core.IsFlowchartLayout());
    CZuLogEvent ev = Event(0, "Sent NTP.Request");
    ev.m_nSeqNo = 12;
    ev.m_pos.coords = CZuSDLCellCoords(0, 1, 4);
    ev.m_pos.nIdx1 = 3;
    ev.m_pos.nIdx2 = 1;
    ev.m_nTimeSec = 0xFFFFFFFF;
    pane.core.AppendEvent(ev);
    EXPECT_EQ(titles(), (std::vector<std::string>{"N", "Time", "Inst.", "Cell", "Event", "Value"}));
    EXPECT_EQ(pane.columns.GetTreeColumn(), 4);

    HTREEITEM row = pane.TopRows().back();
    const std::vector<std::string> expected = {"12", "", "3", "S1:B-05", "Sent NTP.Request", ""};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(std::string(pane.core.GetColumnText(row, c).GetString()), expected[static_cast<size_t>(c)]) << c;
    EXPECT_EQ(pane.core.GetColumnImage(row, 2, FALSE), pane.Image(273));
    EXPECT_EQ(pane.core.GetColumnImage(row, 2, TRUE), -1);
    EXPECT_FALSE(pane.core.HasColumns(row));
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(pane.core.IsGreyColumn(c), c < 4) << c;

    pane.core.MarkCurrentCell(CZuSDLCellCoords(0, 1, 4));
    EXPECT_EQ(pane.core.GetColumnImage(row, 3, TRUE), pane.Image(305));

    // Only a new layout request goes back to four columns.
    pane.core.AppendEvent(Event(5, "again no position"));
    EXPECT_TRUE(pane.core.IsFlowchartLayout());
    pane.core.StartSession(false, "/tmp/x.qdl", false);
    EXPECT_EQ(titles().size(), 4u);
    EXPECT_TRUE(pane.core.Events().empty());
}

TEST(OutputPane, EventsWithoutAWindowOrFilteredOutAreStoredWithoutRows)
{
    CHeadlessPane pane;
    pane.core.m_bHasWindow = false;
    pane.core.AppendEvent(Event(5, "early"));
    EXPECT_TRUE(pane.core.IsEmpty());
    pane.core.m_bHasWindow = true;
    pane.core.StartSession(true, "/tmp/x.qdl", true);
    ZuInstallFormulaFactory();
    ASSERT_TRUE(pane.core.ApplyFilter("Instance == 1", false));
    CZuLogEvent ev = Event(5, "instance 2");
    ev.m_pos.nIdx1 = 2;
    pane.core.AppendEvent(ev);
    ev.m_pos.nIdx1 = 1;
    pane.core.AppendEvent(ev);
    EXPECT_EQ(pane.TopRows().size(), 1u);
    ASSERT_EQ(pane.core.Events().size(), 2u);
    EXPECT_EQ(pane.core.Events()[1]->m_Index, 1);
}

} // namespace

// Auto-scroll goes off on a click on a row's icon or text, on a row about to expand and on a caret
// the user moves, never on the pane's own caret moves; End switches it on again and the caret
// goes to the current line. The window's check box hears each switch once.
TEST(OutputPane, UserActionsStopAutoScrollAndEndResumesIt)
{
    CHeadlessPane pane;
    std::vector<bool> switches;
    pane.core.m_autoScrollChanged = [&](bool on) { switches.push_back(on); };
    CZuLogEvent withDetails = Event(16, "compiled");
    withDetails.m_text.Add(CZuFormatted("see line 3"));
    pane.core.AppendEvent(withDetails);
    pane.core.AppendEvent(Event(5, "second"));
    pane.core.AppendEvent(Event(5, "third"));
    EXPECT_TRUE(pane.core.GetAutoScroll()) << "the pane's own caret moves keep it on";
    EXPECT_TRUE(switches.empty());
    EXPECT_EQ(pane.tree.Tree().GetCaret(), pane.TopRows().back());

    struct Click
    {
        UINT flags;
        bool off;
    };
    for (const Click c :
         {Click{TVHT_ONITEMBUTTON, false}, Click{TVHT_ONITEMINDENT, false}, Click{TVHT_ONITEMRIGHT, false},
          Click{TVHT_ONITEMICON, true}, Click{TVHT_ONITEMLABEL, true}}) {
        pane.core.OnRowClick(c.flags);
        EXPECT_EQ(!c.off, pane.core.GetAutoScroll()) << c.flags;
        if (c.off) {
            EXPECT_TRUE(pane.core.OnEndKey());
            EXPECT_TRUE(pane.core.GetAutoScroll());
        }
    }
    EXPECT_EQ((std::vector<bool>{false, true, false, true}), switches);
    EXPECT_FALSE(pane.core.OnEndKey()) << "End with auto-scroll on is the tree's own key";

    // The user moves the caret: the next event leaves it where the user put it.
    HTREEITEM first = pane.TopRows().front();
    pane.tree.Tree().SelectItem(first);
    EXPECT_FALSE(pane.core.GetAutoScroll());
    pane.core.AppendEvent(Event(5, "fourth"));
    EXPECT_EQ(pane.tree.Tree().GetCaret(), first);
    EXPECT_TRUE(pane.core.OnEndKey());
    EXPECT_EQ(pane.tree.Tree().GetCaret(), pane.TopRows().back());

    // Expanding a row.
    ASSERT_NE(first->firstChild, nullptr);
    EXPECT_TRUE(pane.tree.Tree().Expand(first, TVE_TOGGLE));
    EXPECT_FALSE(pane.core.GetAutoScroll());
    EXPECT_EQ((std::vector<bool>{false, true, false, true, false, true, false}), switches);
}
