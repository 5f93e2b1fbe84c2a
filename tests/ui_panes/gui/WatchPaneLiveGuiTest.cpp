// The Watch bar beside the Output bar, fed step by step by a real run of the example flowchart
// against a test-started chronyd on loopback, as the run driver feeds it: the chosen variables get
// rows for the run's instance, a variable the script writes shows red at the step that wrote it
// (a picture of that step is kept), the rows follow the Output pane's instance filter, and the
// header controls of both panes stay in view.
#include "ExampleRun.h"
#include "GuiTestApp.h"
#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "engine/instances/Kernel.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/model/SDL.h"
#include "protocols/ip/IPFamily.h"
#include "tests/support/ExternalTool.h"
#include "tests/transport/LivePeers.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/WatchPane.h"
#include "ui/panes/model/HeaderControls.h"
#include "ui/panes/model/LogContextMenu.h"

#include <gtest/gtest.h>

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <unistd.h>

namespace {

struct CRunTarget
{
    CZuLog* log = nullptr;
    CZuWatch* watch = nullptr;
    CZuKernel* kernel = nullptr;
    std::chrono::steady_clock::time_point giveUp;
    // The colour of each watched row's value at each step, and whether a red step was pictured.
    std::map<std::string, std::vector<COLORREF>> colours;
    bool pictured = false;
};

void OnEvent(void* data, const CZuLogEvent& ev)
{
    static_cast<CRunTarget*>(data)->log->AppendEvent(ev);
}

int32_t OnPoll(void* data, int32_t code, const CZuScriptPos*)
{
    auto* t = static_cast<CRunTarget*>(data);
    t->log->BlinkPendingLine();
    // A step of the flowchart: the Watch pane as the run driver updates it.
    if ((code & 0xF) == 3 && t->watch->HasVariables()) {
        if (CZuEngine::CSDLProcessState* instance = t->kernel->GetCurrentInstance()) {
            t->watch->Step(instance->m_nNumber, 0);
            for (HTREEITEM r = t->watch->GetTreeView()->Tree().GetRootItem(); r; r = r->next) {
                const COLORREF c = t->watch->Core().GetValueColor(r);
                t->colours[r->text.GetString()].push_back(c);
                if (c == kZuWatchChanged && !t->pictured && ZuTestToolAvailable("import")) {
                    GuiTest::Settle(150);
                    std::filesystem::create_directories(ZU_PANES_ARTEFACTS);
                    std::string ignored;
                    ZuTestRunTool("import", {"-window", "root", std::string(ZU_PANES_ARTEFACTS) + "/watch-red.png"}, "",
                                  ignored);
                    t->pictured = true;
                }
            }
        }
    }
    return std::chrono::steady_clock::now() < t->giveUp ? 0 : 2;
}

std::vector<std::string> Column(CZuWatch& watch, int column)
{
    std::vector<std::string> out;
    for (HTREEITEM r = watch.GetTreeView()->Tree().GetRootItem(); r; r = r->next)
        out.push_back(column == 1 ? std::string(r->text.GetString()) : watch.GetColumnText(r, column).GetString());
    return out;
}

// A header control lies inside its pane.
bool InView(wxWindow* control)
{
    const wxRect r = control->GetRect();
    return r.GetLeft() >= 0 && r.GetRight() < control->GetParent()->GetClientSize().x;
}

class WatchPaneLiveGui : public GuiTest
{
};

TEST_F(WatchPaneLiveGui, AnExampleRunMarksTheVariablesItWritesAndFollowsTheOutputFilter)
{
    if (access("/usr/sbin/chronyd", X_OK) != 0) GTEST_SKIP() << "chronyd is not installed";
    const std::string dir = std::filesystem::temp_directory_path() / ("watch-live-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const int port = ZuFreeUdpPortFrom(23350);
    ASSERT_NE(port, 0);
    CPeerProcess chronyd;
    ASSERT_TRUE(panestest::StartTestChronyd(chronyd, dir, port));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Watch pane", wxPoint(0, 0), wxSize(1000, 520));
    wxAuiManager manager(frame);
    CZuLogBar* bar = ZuRegisterOutputBar(frame, manager, true);
    ASSERT_NE(bar, nullptr);
    CZuWatchBar* watchBar = ZuCreateWatchBar(frame, bar->GetLog());
    ASSERT_NE(watchBar, nullptr);
    manager.AddPane(watchBar,
                    wxAuiPaneInfo().Name("Watch").Caption("Watch").Bottom().Row(0).Position(1).BestSize(450, 300));
    manager.Update();
    frame->Show();
    Settle(100);
    CZuLog* log = bar->GetLog();
    CZuWatch* watch = watchBar->GetWatch();

    CPr_NWK& provider = ZuProtocolSetUp();
    CZuSDL model;
    ZuBuildNTPPollExample(model, provider);
    CZuKernel kernel;
    kernel.SetProvider(&provider);
    bool running = false;
    watch->Source().m_engine = [&kernel]() -> CZuEngine* { return &kernel; };
    watch->Source().m_runActive = [&running] { return running; };

    // Chosen between runs: a row per variable for instance -1, "N/A".
    CZuWatch::SetVariablesChooser([](wxWindow*, std::vector<CZuWatch::CVarDef>& chosen) {
        chosen = {{"port", 0}, {"sent", 0}, {"answer", 0}};
        return true;
    });
    watch->OnAddRemoveVariables();
    EXPECT_EQ(Column(*watch, 0), (std::vector<std::string>{"N/A", "N/A", "N/A"}));
    EXPECT_EQ(Column(*watch, 2), (std::vector<std::string>{"N/A", "N/A", "N/A"}));

    CRunTarget target{log, watch, &kernel, std::chrono::steady_clock::now() + std::chrono::seconds(20), {}, false};
    log->StartSession(true, "NTP-Time-Poll.qdl", true);
    ZuIncludeContext ctx;
    ctx.log = &OnEvent;
    ctx.logData = &target;
    ctx.poll = &OnPoll;
    ctx.pollData = &target;
    ASSERT_EQ(CompileFlowchart(model, ctx, "NTP-Time-Poll.qdl", true, nullptr), 1);
    watch->ResetForRun();
    EXPECT_EQ(watch->GetTreeView()->Tree().GetRootItem(), nullptr);
    const CZuEngine::CExecuteArgs args = panestest::ExampleRunArgs(model, port, &OnPoll, &OnEvent, &target);
    running = true;
    const int32_t ran = kernel.Execute(args);
    running = false;
    std::string rows;
    for (HTREEITEM r = log->GetTreeView()->Tree().GetRootItem(); r; r = r->next)
        rows += std::string(r->text.GetString()) + "\n";
    EXPECT_EQ(ran, 1) << rows;
    log->StopBlinking();
    Settle(200);

    // The run's instance got its rows; port holds chronyd's port, answer the received message.
    const std::vector<std::string> names = Column(*watch, 1);
    ASSERT_EQ(names, (std::vector<std::string>{"port", "sent", "answer"}));
    const std::vector<std::string> instances = Column(*watch, 0);
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_NE(instances[0], "N/A");
    EXPECT_EQ(instances[0], instances[2]);
    EXPECT_EQ(Column(*watch, 2)[0], std::to_string(port));
    HTREEITEM answer = watch->GetTreeView()->Tree().GetRootItem()->next->next;
    EXPECT_NE(answer->firstChild, nullptr) << "the received message's members are child rows";

    // "sent" is written by the script (the clock at the request): red at the step that wrote it,
    // base colour again at a later step.
    const std::vector<COLORREF>& sent = target.colours["sent"];
    auto red = std::find(sent.begin(), sent.end(), kZuWatchChanged);
    ASSERT_NE(red, sent.end()) << "sent never changed";
    EXPECT_NE(std::find(red, sent.end(), kZuWatchBaseColor), sent.end());
    EXPECT_TRUE(target.pictured || !ZuTestToolAvailable("import"));
    EXPECT_NE(std::find(target.colours["answer"].begin(), target.colours["answer"].end(), kZuWatchChanged),
              target.colours["answer"].end());

    // The Output filter on the run's instance keeps its rows; on another one it would leave no
    // row at all, and then the rows stay as they are.
    const int32_t shown = std::stoi(instances[0]);
    EXPECT_TRUE(log->Core().ApplyFilter(CString(("Instance == " + std::to_string(shown)).c_str()), true));
    Settle(50);
    EXPECT_EQ(Column(*watch, 1), names);
    EXPECT_TRUE(log->Core().ApplyFilter(CString(("Instance == " + std::to_string(shown + 1)).c_str()), true));
    Settle(50);
    EXPECT_EQ(Column(*watch, 1), names);
    log->RunFilterCommand(kZuCmdRemoveFilter);
    Settle(50);
    EXPECT_FALSE(log->Core().HasFilter());
    EXPECT_EQ(Column(*watch, 1), names);

    // The header controls: at the right end of the visible header, never left of the columns'
    // extent, where the last column counts with its sample's width; scrolled fully to the right
    // the Output pane's box is in view, and with room for its columns the Watch pane's are.
    frame->SetSize(wxSize(1800, 520));
    Settle(300);
    EXPECT_EQ(
        log->GetScrollCheckBox()->GetRect().x,
        ZuHeaderControlLeft(log->GetClientSize().x, log->GetScrollCheckBox()->GetSize().x, ZuColumnsExtent(*log)));
    log->OnHScroll(SB_RIGHT, 0);
    Settle(100);
    EXPECT_TRUE(InView(log->GetScrollCheckBox()))
        << log->GetScrollCheckBox()->GetRect().x << " of " << log->GetClientSize().x;
    for (wxWindow* w :
         {static_cast<wxWindow*>(watch->GetAddRemoveButton()), static_cast<wxWindow*>(watch->GetClearButton()),
          static_cast<wxWindow*>(watch->GetScrollCheckBox())})
        EXPECT_TRUE(InView(w)) << w->GetLabel() << " at " << w->GetRect().x << " of " << watch->GetClientSize().x;
    if (ZuTestToolAvailable("import")) {
        std::string ignored;
        ZuTestRunTool("import", {"-window", "root", std::string(ZU_PANES_ARTEFACTS) + "/watch-after-run.png"}, "",
                      ignored);
    }

    // Clear: no variables, no rows.
    watch->OnClear();
    EXPECT_FALSE(watch->HasVariables());
    EXPECT_EQ(watch->GetTreeView()->Tree().GetRootItem(), nullptr);

    CZuWatch::SetVariablesChooser(nullptr);
    manager.UnInit();
    frame->Destroy();
    Settle(50);
    std::filesystem::remove_all(dir);
}

} // namespace
