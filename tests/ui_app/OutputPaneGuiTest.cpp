// The Output pane in the main frame's Output bar on a display: a run of the application object
// puts its sent and received events into the pane's rows with their line numbers, the pending line
// blinks from the run's polls, the pane follows a run longer than it is high, an error event brings
// a hidden bar back, and the saved log holds the lines the run without a display writes.
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/FrameIds.h"
#include "ui/app/OutputPane.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/app/ZuToolBar.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/images/EnBitmap.h"

#include "app/core/MenuIconRules.h"

#include "app/core/HeadlessRun.h"
#include "flowchart/model/SDL.h"
#include "platform/MessageBoxStyles.h"

#include "ui/panes/model/SavedLogText.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

CZuApp* g_app = nullptr;

int AnswerOK(const char*, UINT, int)
{
    return IDOK;
}

CZuEngine::CEvent Event(DWORD kind, int32_t line, const char* text, int64_t value1 = -1, int64_t value2 = -1)
{
    CZuEngine::CEvent ev;
    ev.m_nKind = kind;
    ev.m_nSeqNo = line;
    ev.m_text = CZuFormatted(text);
    ev.m_nValue1 = value1;
    ev.m_nValue2 = value2;
    ev.m_pos.coords = CZuSDLCellCoords(0, 1, 3);
    return ev;
}

// An engine whose run sends and receives: the events come through the driver's callback, the
// wait between them polls as the engine does while it waits.
class CExchangeEngine : public IZuRunEngine
{
public:
    int32_t GetLanguageKind() override { return 0; }
    void ResetEventCounter() override {}
    int32_t Compile(CZuSDL&, const CString&, const CArrayEx<CString>&, CZuEngine::CEventCallback,
                    CZuEngine::CPollCallback, void*, int32_t&) override
    {
        return 1;
    }
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override
    {
        for (const CZuEngine::CEvent& ev : events) {
            args.event(args.context, ev);
            if (ev.m_nKind != 1) continue;
            wxStopWatch watch;
            while (watch.Time() < 700) {
                args.poll(args.context, CZuEngine::pollWait, nullptr);
                if (whileWaiting) whileWaiting();
                wxMilliSleep(10);
            }
        }
        return 1;
    }
    bool IsRunFailed() override { return false; }
    void* GetCurrentInstance(int32_t& where) override
    {
        where = 0;
        return nullptr;
    }

    std::vector<CZuEngine::CEvent> events;
    std::function<void()> whileWaiting;
};

class OutputPaneGui : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_app = ZuGuiTestApp(); }

protected:
    void SetUp() override
    {
        ZuRegisterOutputPane();
        g_app->SetRunState(kZuRunIdle);
        m_frame = new CZuMainFrame("Marlowin", 1);
        g_app->SetTopWindow(m_frame);
        m_frame->Show();
        g_app->SetEngine(&m_engine);
        g_app->SetRunOutput(&m_frame->GetRunOutput());
        m_model.m_Nodes.m_Cells.AddNew();
        m_doc.model = &m_model;
        m_doc.compiled = true;
        g_app->SetDocument(&m_doc);
        ZuSetMessageBoxHook(&AnswerOK);
        Pump();
    }
    void TearDown() override
    {
        g_app->SetDocument(nullptr);
        g_app->SetEngine(nullptr);
        g_app->SetRunOutput(nullptr);
        if (wxTopLevelWindows.Find(m_frame)) m_frame->Destroy();
        g_app->SetTopWindow(nullptr);
        ZuRegisterPane(EZuPane::Output, {});
        Pump();
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            g_app->ProcessIdle();
            wxEventLoopBase::GetActive()->DispatchTimeout(10);
        }
    }
    CZuLog* Log() const
    {
        auto* bar = dynamic_cast<CZuLogBar*>(m_frame->GetDockManager().GetPane("Output").window);
        return bar ? bar->GetLog() : nullptr;
    }
    static std::string Text(const CString& s) { return s.GetString(); }

    CZuMainFrame* m_frame = nullptr;
    CExchangeEngine m_engine;
    CZuSDL m_model;
    CZuRunDocument m_doc;
};

TEST_F(OutputPaneGui, ARunShowsItsRowsInTheOutputPaneAndSavesThemAsText)
{
    CZuLog* log = Log();
    ASSERT_NE(log, nullptr);
    auto* output = dynamic_cast<CZuLogRunOutput*>(&m_frame->GetRunOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(m_frame->GetLineLog(), nullptr);
    // Rows of an earlier session go when the run starts.
    output->AddMessage("left over", 2);

    m_engine.events = {Event(0, 4, "Sent NTP.NTP to 127.0.0.1:123"), Event(1, 6, "Waiting for NTP.NTP...", -1, 1000),
                       Event(2, 6, " Received NTP.NTP from 127.0.0.1:123", 0, 0)};
    std::set<int> images;
    m_engine.whileWaiting = [&] {
        if (HTREEITEM row = log->GetTreeView()->Tree().GetRootItem())
            if (row->next) images.insert(row->next->image);
    };
    wxCommandEvent run(wxEVT_MENU, ZuCmd::Run);
    g_app->ProcessEvent(run);
    Pump();

    const int n = log->Core().GetColumnIndex("N");
    std::vector<std::string> lines, texts;
    for (HTREEITEM row = log->GetTreeView()->Tree().GetRootItem(); row; row = row->next) {
        lines.push_back(Text(log->GetColumnText(row, n)));
        texts.push_back(Text(row->text));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"4", "6"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Sent NTP.NTP to 127.0.0.1:123",
                                               "Waiting for NTP.NTP... Received NTP.NTP from 127.0.0.1:123"}));
    EXPECT_EQ(log->Core().Events().size(), 3u);
    // The pending line blinked between two images while the engine waited, and ends still.
    EXPECT_EQ(images.size(), 2u);
    EXPECT_FALSE(log->Core().IsPending());

    const std::string path = testing::TempDir() + "output-pane.log";
    CString why;
    ASSERT_TRUE(m_frame->GetRunOutput().SaveToFile(path.c_str(), why)) << why.GetString();
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    // The rows shown, each line with its prefix; the outcome continues the waiting line.
    const auto& evs = m_engine.events;
    const std::string expected = "\n" + Text(ZuLogPrefix(evs[0]) + evs[0].m_text.GetText()) + "\n" +
                                 Text(ZuLogPrefix(evs[1]) + evs[1].m_text.GetText() + evs[2].m_text.GetText());
    EXPECT_EQ(saved.str(), expected);
    EXPECT_FALSE(m_frame->GetRunOutput().SaveToFile("/nonexistent-dir/x.log", why));
    EXPECT_FALSE(why.IsEmpty());
}

TEST_F(OutputPaneGui, AnErrorBringsTheHiddenBarBackAndIsCounted)
{
    m_frame->ShowBar(ZuFrameCmd::OutputBar, false);
    Pump();
    ASSERT_FALSE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    m_engine.events = {Event(15, 2, "Error: no answer")};
    wxCommandEvent run(wxEVT_MENU, ZuCmd::Run);
    g_app->ProcessEvent(run);
    Pump();
    EXPECT_TRUE(m_frame->IsBarShown(ZuFrameCmd::OutputBar));
    auto* output = dynamic_cast<CZuLogRunOutput*>(&m_frame->GetRunOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetErrorCount(), 1);
    ASSERT_NE(Log()->GetTreeView()->Tree().GetRootItem(), nullptr);
    EXPECT_EQ(Text(Log()->GetTreeView()->Tree().GetRootItem()->text), "Error: no answer");
    // A driver's message is a row without a line number.
    output->AddMessage("Compilation succeeded", 1);
    HTREEITEM last = Log()->GetTreeView()->Tree().GetRootItem()->next;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Text(last->text), "Compilation succeeded");
    EXPECT_EQ(Text(Log()->GetColumnText(last, Log()->Core().GetColumnIndex("N"))), "");
}

TEST_F(OutputPaneGui, TheLastRowOfARunLongerThanThePaneIsInView)
{
    for (int32_t line = 1; line <= 60; ++line)
        m_engine.events.push_back(Event(0, line, "Sent NTP.NTP Regular Message"));
    wxCommandEvent run(wxEVT_MENU, ZuCmd::Run);
    g_app->ProcessEvent(run);
    Pump();
    CTreeItems& rows = Log()->GetTreeView()->Tree();
    ASSERT_GT(rows.GetVisibleCount(), 0);
    ASSERT_LT(rows.GetVisibleCount(), 60);
    HTREEITEM last = rows.GetRootItem();
    while (last->next)
        last = last->next;
    const int row = rows.GetRowOf(last);
    EXPECT_GE(row, rows.GetFirstVisibleRow());
    EXPECT_LT(row, rows.GetFirstVisibleRow() + rows.GetVisibleCount());
}

} // namespace

// The Output button shows the detail level's image and, while the pane's instance filter is set,
// the filter variant of it; removing the filter brings the plain level image back.
TEST_F(OutputPaneGui, TheOutputButtonFollowsTheDetailLevelAndTheInstanceFilter)
{
    CZuToolBar* toolbar = m_frame->GetZuToolBar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(Log(), nullptr);
    auto pixels = [](const wxBitmap& bmp) {
        const wxImage image = bmp.ConvertToImage();
        return std::string(reinterpret_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 3);
    };
    auto shown = [&] { return pixels(toolbar->FindById(ZuToWxId(ZuFrameCmd::OutputBar))->GetNormalBitmap()); };
    auto expected = [&](int32_t index) {
        return pixels(LoadIconOfSize(ZuToolbarStateIcon(index), toolbar->GetToolBitmapSize()));
    };
    const int32_t level = g_app->GetVerbosity();
    toolbar->UpdateWindowUI();
    EXPECT_EQ(toolbar->GetOutputStateIndex(), level + 1);
    EXPECT_EQ(shown(), expected(level + 1));
    ASSERT_TRUE(Log()->Core().ApplyFilter("Instance == 1", true));
    toolbar->UpdateWindowUI();
    EXPECT_EQ(toolbar->GetOutputStateIndex(), level + 11);
    EXPECT_EQ(shown(), expected(level + 11));
    EXPECT_NE(expected(level + 1), expected(level + 11));
    Log()->Core().RemoveFilter();
    Pump();
    EXPECT_EQ(toolbar->GetOutputStateIndex(), level + 1);
}
