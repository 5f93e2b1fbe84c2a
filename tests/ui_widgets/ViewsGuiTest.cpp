#include "GuiTestApp.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

class ViewsGui : public GuiTest
{
};

namespace {
class CountingZoom : public CZoomView
{
public:
    using CZoomView::CZoomView;
    void ZoomIn(wxPoint& anchor, double step) override { record(+1, anchor, step); }
    void ZoomOut(wxPoint& anchor, double step) override { record(-1, anchor, step); }
    void record(int dir, const wxPoint&, double step)
    {
        zooms.push_back(dir);
        lastStep = step;
    }
    std::vector<int> zooms;
    double lastStep = 0;
};

wxMouseEvent Wheel(int rotation, bool ctrl, bool shift)
{
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.m_linesPerAction = 3;
    e.SetControlDown(ctrl);
    e.SetShiftDown(shift);
    e.SetPosition(wxPoint(-500, -500)); // not used: the cursor is read anew
    return e;
}
} // namespace

TEST_F(ViewsGui, WheelZoomsWithCtrlOnlyAndShiftAloneDoesNothing)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "zoom");
    auto* view = new CountingZoom(frame);
    view->SetScrollbars(10, 10, 100, 100);
    for (auto [rot, ctrl, shift] : std::initializer_list<std::tuple<int, bool, bool>>{
             {120, true, false}, {-120, true, false}, {120, false, true}, {120, true, true}}) {
        wxMouseEvent e = Wheel(rot, ctrl, shift);
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
    }
    EXPECT_EQ(view->zooms, (std::vector<int>{1, -1}));
    EXPECT_DOUBLE_EQ(view->lastStep, 0.2);
    frame->Destroy();
}

TEST_F(ViewsGui, SplitterChangePosMovesEdges)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "splitter");
    auto* panel = new wxPanel(frame);
    new wxButton(panel, 40, "x", wxPoint(20, 10), wxSize(50, 20));
    auto* bar = new CSplitterControl;
    bar->CreateOverPlaceholder(wxBORDER_NONE, wxRect(100, 0, 6, 200), panel, 41, 1, 0x787878);
    bar->ChangePos(40, 3, 10);
    EXPECT_EQ(panel->FindWindow(40)->GetRect(), wxRect(30, 10, 50, 20));
    bar->ChangePos(40, 2, 10);
    EXPECT_EQ(panel->FindWindow(40)->GetRect(), wxRect(30, 10, 60, 20));
    bar->ChangePos(999, 3, 10);
    // The range query lets the parent narrow the range.
    panel->Bind(ZU_EVT_SPLITTER_NOTIFY, [](CSplitterNotifyEvent& e) {
        if (e.m_nCode == kZuSplitterRangeQuery) {
            e.m_nMin = 50;
            e.m_nMax = 150;
        }
    });
    int mx = 0, mn = 0;
    bar->GetMoveRange(&mx, &mn);
    EXPECT_EQ(mx, 150);
    EXPECT_EQ(mn, 50);
    frame->Destroy();
}

TEST_F(ViewsGui, PagedFrameWithoutPagesAndWithPages)
{
    auto* empty = new CMultiPaged;
    ASSERT_TRUE(empty->Create(nullptr, wxID_ANY, "empty"));
    empty->SetSize(300, 200);
    empty->SendSizeEvent();
    EXPECT_EQ(empty->GetActivePage(), nullptr);
    empty->Destroy();

    auto* paged = new CMultiPaged;
    auto* holder = new wxFrame(nullptr, wxID_ANY, "holder");
    auto* a = new wxPanel(holder, wxID_ANY);
    a->SetLabel("First");
    auto* b = new wxPanel(holder, wxID_ANY);
    b->SetLabel("Second");
    paged->m_pages = {a, b};
    ASSERT_TRUE(paged->Create(nullptr, wxID_ANY, "paged"));
    EXPECT_EQ(paged->GetActivePage(), a);
    paged->SelectPage(b);
    EXPECT_EQ(paged->GetActivePage(), b);
    paged->SelectPage(holder);
    EXPECT_EQ(paged->GetActivePage(), b);
    EXPECT_EQ(paged->m_tab->GetPageText(1), "Second");
    paged->Destroy();
    holder->Destroy();
}

TEST_F(ViewsGui, TabViewShowsOneContentInTheSelectedTab)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs");
    CTabViewEx::s_pContentViewClass = [](wxWindow* parent) { return new wxPanel(parent, 1); };
    auto* view = new CTabViewEx;
    ASSERT_TRUE(view->Create(frame));
    view->InsertTab(0, "Sheet 1");
    view->InsertTab(1, "Sheet 2");
    ASSERT_TRUE(view->m_pContentView);
    EXPECT_EQ(view->m_pContentView->GetParent(), view->GetTabControl()->GetPage(0));
    view->SetCurSel(1);
    Settle();
    EXPECT_EQ(view->m_pContentView->GetParent(), view->GetTabControl()->GetPage(1));
    view->DeleteTab(1);
    EXPECT_EQ(view->m_pContentView->GetParent(), view->GetTabControl()->GetPage(0));
    CTabViewEx::s_pContentViewClass = nullptr;
    frame->Destroy();
}

TEST_F(ViewsGui, DataSizeOfOfferedAndMissingFormats)
{
    wxTextDataObject text("hello");
    EXPECT_GT(GetDataSize(&text, wxDataFormat(wxDF_UNICODETEXT)), 0u);
    EXPECT_EQ(GetDataSize(&text, wxDataFormat("BinaryData-358349")), 0u);
    EXPECT_EQ(GetDataSize(nullptr, wxDataFormat(wxDF_TEXT)), 0u);
}

TEST_F(ViewsGui, ProportionalSplitterKeepsTheLastRowsHeight)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rows", wxPoint(0, 0), wxSize(400, 500));
    auto* splitter = new CSplitterWndProportional;
    ASSERT_TRUE(splitter->Create(frame));
    auto* top = new wxPanel(splitter);
    auto* bottom = new wxPanel(splitter);
    splitter->SplitHorizontally(top, bottom, 300);
    frame->Show();
    Settle(200);
    const int lastRow = bottom->GetSize().y;
    EXPECT_GT(GetRowIdealHeight(splitter, 1), 0);
    frame->SetSize(400, 700);
    Settle(200);
    EXPECT_NEAR(bottom->GetSize().y, lastRow, 2);
    EXPECT_GT(top->GetSize().y, 300);
    // Very small: the upper row keeps at least a fifth.
    frame->SetSize(400, 200);
    Settle(200);
    EXPECT_GE(top->GetSize().y, splitter->GetClientSize().y / 5 - 2);
    frame->Destroy();
}

namespace {
class CountingTabs : public CTabViewEx
{
public:
    void OnTabChanged(int) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST_F(ViewsGui, RightClickSelectsATabWithoutTellingTheParent)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(0, 0), wxSize(400, 300));
    CTabViewEx::s_pContentViewClass = [](wxWindow* parent) { return new wxPanel(parent, 1); };
    auto* view = new CountingTabs;
    ASSERT_TRUE(view->Create(frame));
    view->InsertTab(0, "Sheet 1");
    view->InsertTab(1, "Sheet 2");
    frame->Show();
    wxNotebook* tabs = view->GetTabControl();
    wxPoint onSecond(-1, -1);
    // The tabs are laid out once the frame is on screen, which takes a while on a busy machine.
    for (int wait = 0; wait < 100 && onSecond.x < 0; ++wait) {
        Settle(50);
        for (int y = 2; y < 40 && onSecond.x < 0; y += 2)
            for (int x = 2; x < 390 && onSecond.x < 0; x += 2)
                if (tabs->HitTest(wxPoint(x, y)) == 1) onSecond = wxPoint(x, y);
    }
    ASSERT_GE(onSecond.x, 0) << "no point on the second tab";
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetPosition(onSecond);
    click.SetEventObject(tabs);
    tabs->GetEventHandler()->ProcessEvent(click);
    Settle();
    EXPECT_EQ(view->GetCurSel(), 1);
    EXPECT_EQ(view->changes, 0);
    EXPECT_EQ(view->m_pContentView->GetParent(), tabs->GetPage(1));
    CTabViewEx::s_pContentViewClass = nullptr;
    frame->Destroy();
}
