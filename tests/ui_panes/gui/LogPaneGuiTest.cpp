// The Output bar in a real frame on the test display, fed by a recorded stream of engine events;
// the rows are read back through the pane's own tree.
#include "GuiTestApp.h"
#include "tests/ui_panes/LogPaneFixture.h"
#include "ui/panes/LogPane.h"

#include <gtest/gtest.h>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <memory>

namespace {

class LogPaneGui : public GuiTest
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Output pane", wxPoint(0, 0), wxSize(800, 500));
        manager = std::make_unique<wxAuiManager>(frame);
        bar = ZuRegisterOutputBar(frame, *manager, false);
        ASSERT_NE(bar, nullptr);
        manager->Update();
        frame->Show();
        Settle();
    }
    void TearDown() override
    {
        manager->UnInit();
        manager.reset();
        frame->Destroy();
        Settle(50);
        GuiTest::TearDown();
    }

    // The types outlive the pane's copies of values.
    panestest::CLayerRegistry layers;
    wxFrame* frame = nullptr;
    std::unique_ptr<wxAuiManager> manager;
    CZuLogBar* bar = nullptr;
};

TEST_F(LogPaneGui, TheBarShowsRowsWithLoadedIconsAndTheirDetails)
{
    CZuLog* log = bar->GetLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(manager->GetPane(kZuOutputBarProfile).IsOk());
    EXPECT_EQ(std::string(manager->GetPane(kZuOutputBarProfile).caption.utf8_str()), "Output");
    for (UINT id : ZuLogImageIds())
        EXPECT_GE(log->Core().ImageOf(id), 0) << id;
    EXPECT_EQ(log->Core().DataTypeIcons().Get(ZuDataTypeIcon::Integer), log->Core().ImageOf(144));

    // The engine's callback shape carries the events in.
    CZuLogEvent start = panestest::Event(1, "Waiting for NTP.NTP...", -1, 1000);
    start.m_nSeqNo = 2;
    start.m_pos.coords = CZuSDLCellCoords(0, 1, 3);
    start.m_pos.nIdx1 = 0;
    ZuLogEventCallback(&log->Core(), start);
    auto* tree = new CZuObjectPDUTree(TRUE, layers.Value(layers.udp, 5));
    std::unique_ptr<CZuObjectPDUTree> owned(tree);
    tree->InsertChild(new CZuPDUNode(layers.Value(layers.ntp, 4)));
    CZuLogEvent got = panestest::Event(2, " received", 0, 0);
    got.m_nSeqNo = 2;
    got.m_pos = start.m_pos;
    got.m_nValue4 = reinterpret_cast<int64_t>(tree);
    log->AppendEvent(got);
    log->AppendEvent(panestest::Event(15, "Error: no answer"));
    Settle();

    CTreeViewEx* view = log->GetTreeView();
    HTREEITEM row = view->Tree().GetRootItem();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->text.GetString()), "Waiting for NTP.NTP... received");
    EXPECT_EQ(row->image, log->Core().ImageOf(133));
    EXPECT_TRUE(log->IsFlowchartLayout());
    EXPECT_EQ(std::string(log->GetColumnText(row, 0).GetString()), "2");
    EXPECT_EQ(std::string(log->GetColumnText(row, 3).GetString()), "S1:B-04");
    EXPECT_EQ(log->GetTextColor(row, 1, FALSE, FALSE), kZuLogGrey);
    // The error is the caret.
    EXPECT_EQ(view->Tree().GetCaret(), row->next);

    view->Tree().Expand(row, TVE_EXPAND);
    Settle();
    EXPECT_EQ(panestest::CHeadlessPane::Texts(row), (std::vector<std::string>{"NTP.NTP", "UDP.Datagram"}));
    EXPECT_EQ(std::string(log->GetColumnText(row->firstChild->firstChild, 5).GetString()), "4");
    EXPECT_TRUE(log->HasColumns(row->firstChild));
    // The layer rows show the received layer's state image left of their icon.
    ASSERT_NE(view->GetStateImageList(), nullptr);
    EXPECT_EQ(view->GetStateImageList()->GetImageCount(), 4);
    HTREEITEM layer = row->firstChild;
    EXPECT_EQ(layer->state & TVIS_STATEIMAGEMASK, 2u << 12);
    RECT rc{};
    ASSERT_TRUE(view->Tree().GetItemRect(layer, &rc, true));
    UINT flags = 0;
    const int stateX = view->Tree().GetImageLeft(layer) - view->Tree().m_nStateImageWidth + 8;
    EXPECT_EQ(view->Tree().HitTest(POINT{stateX, (rc.top + rc.bottom) / 2}, &flags), layer);
    EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);
}

TEST_F(LogPaneGui, ThePendingLineBlinksFromThePollAndTheCheckBoxFollowsAutoScroll)
{
    CZuLog* log = bar->GetLog();
    log->AppendEvent(panestest::Event(3, "Sleeping for 600 ms...", 600));
    HTREEITEM row = log->GetTreeView()->Tree().GetRootItem();
    const int first = log->Core().ImageOf(278), second = log->Core().ImageOf(279);
    EXPECT_EQ(row->image, first);
    wxStopWatch watch;
    int changes = 0, last = row->image;
    while (watch.Time() < 600) {
        log->BlinkPendingLine();
        if (row->image != last) {
            ++changes;
            last = row->image;
        }
        Settle(10);
    }
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 3);
    log->StopBlinking();
    EXPECT_EQ(row->image, first);
    EXPECT_NE(first, second);

    ASSERT_NE(log->GetScrollCheckBox(), nullptr);
    EXPECT_TRUE(log->GetScrollCheckBox()->GetValue());
    log->SetAutoScroll(false);
    EXPECT_FALSE(log->GetScrollCheckBox()->GetValue());
    log->Clear();
    EXPECT_TRUE(log->IsEmpty());
    EXPECT_TRUE(log->Core().Events().empty());
}

// Real input on the display: a click on a row's text clears "scroll" and the next events leave
// the caret where the click put it; End checks it again and the caret goes to the last line.
TEST_F(LogPaneGui, AClickOnARowStopsFollowingTheLogAndEndResumes)
{
    CZuLog* log = bar->GetLog();
    for (const char* text : {"first", "second", "third"})
        log->AppendEvent(panestest::Event(5, text));
    Settle();
    CTreeViewEx* view = log->GetTreeView();
    HTREEITEM first = view->Tree().GetRootItem();
    ASSERT_TRUE(log->GetScrollCheckBox()->GetValue());
    RECT rc{};
    ASSERT_TRUE(view->Tree().GetItemRect(first, &rc, true));
    const int left = view->m_pHost ? view->m_pHost->GetTreeColumnLeft() : 0;
    wxUIActionSimulator sim;
    sim.MouseMove(view->ClientToScreen(wxPoint(rc.left + left + 3, (rc.top + rc.bottom) / 2)));
    Settle();
    sim.MouseClick();
    Settle(100);
    EXPECT_EQ(view->Tree().GetCaret(), first);
    EXPECT_FALSE(log->GetScrollCheckBox()->GetValue());
    EXPECT_FALSE(log->Core().GetAutoScroll());
    log->AppendEvent(panestest::Event(5, "fourth"));
    Settle();
    EXPECT_EQ(view->Tree().GetCaret(), first);

    sim.Char(WXK_END);
    Settle(100);
    EXPECT_TRUE(log->GetScrollCheckBox()->GetValue());
    EXPECT_TRUE(log->Core().GetAutoScroll());
    HTREEITEM last = first;
    while (last->next)
        last = last->next;
    EXPECT_EQ(view->Tree().GetCaret(), last);
    log->AppendEvent(panestest::Event(5, "fifth"));
    Settle();
    EXPECT_EQ(view->Tree().GetCaret(), last->next) << "following the log again";
}

} // namespace
