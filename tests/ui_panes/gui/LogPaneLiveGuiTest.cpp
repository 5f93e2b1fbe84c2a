// The Output bar fed by a real run of the example flowchart against a test-started chronyd on
// loopback: the send and receive rows, and the NTP layer of the receive row beside tshark's
// decoding of the same exchange captured on lo.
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

#include <gtest/gtest.h>

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

// What the run's callbacks reach: the pane and the run's time limit.
struct CRunTarget
{
    CZuLog* log = nullptr;
    std::chrono::steady_clock::time_point giveUp;
};

void OnEvent(void* data, const CZuLogEvent& ev)
{
    static_cast<CRunTarget*>(data)->log->AppendEvent(ev);
}

int32_t OnPoll(void* data, int32_t, const CZuScriptPos*)
{
    auto* target = static_cast<CRunTarget*>(data);
    target->log->BlinkPendingLine();
    return std::chrono::steady_clock::now() < target->giveUp ? 0 : 2;
}

HTREEITEM FindChild(HTREEITEM parent, const std::string& prefix)
{
    for (HTREEITEM c = parent->firstChild; c; c = c->next)
        if (std::string(c->text.GetString()).rfind(prefix, 0) == 0) return c;
    return nullptr;
}

class LogPaneLiveGui : public GuiTest
{
};

TEST_F(LogPaneLiveGui, AnExampleRunAgainstChronydShowsTheExchangeAsTsharkDecodesIt)
{
    ZU_REQUIRE_TOOL("tshark");
    ZU_REQUIRE_TOOL("tcpdump");
    if (access("/usr/sbin/chronyd", X_OK) != 0) GTEST_SKIP() << "chronyd is not installed";
    const std::string dir = std::filesystem::temp_directory_path() / ("panes-live-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const int port = ZuFreeUdpPortFrom(23150);
    ASSERT_NE(port, 0);
    CPeerProcess chronyd, dump;
    ASSERT_TRUE(panestest::StartTestChronyd(chronyd, dir, port));
    const std::string pcap = dir + "/ntp.pcap";
    ASSERT_TRUE(dump.Start(
        {"tcpdump", "-i", "lo", "--immediate-mode", "-U", "-s", "0", "-w", pcap, "udp", "port", std::to_string(port)},
        dir + "/tcpdump.log"));
    ASSERT_TRUE(dump.WaitForOutput("listening", 5000)) << dump.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Output pane", wxPoint(0, 0), wxSize(900, 500));
    wxAuiManager manager(frame);
    CZuLogBar* bar = ZuRegisterOutputBar(frame, manager, true);
    ASSERT_NE(bar, nullptr);
    manager.Update();
    frame->Show();
    Settle(100);
    CZuLog* log = bar->GetLog();

    CPr_NWK& provider = ZuProtocolSetUp();
    CZuSDL model;
    ZuBuildNTPPollExample(model, provider);
    CRunTarget target{log, std::chrono::steady_clock::now() + std::chrono::seconds(20)};
    log->StartSession(true, "NTP-Time-Poll.qdl", true);
    ZuIncludeContext ctx;
    ctx.log = &OnEvent;
    ctx.logData = &target;
    ctx.poll = &OnPoll;
    ctx.pollData = &target;
    ASSERT_EQ(CompileFlowchart(model, ctx, "NTP-Time-Poll.qdl", true, nullptr), 1);
    CZuKernel kernel;
    kernel.SetProvider(&provider);
    const CZuEngine::CExecuteArgs args = panestest::ExampleRunArgs(model, port, &OnPoll, &OnEvent, &target);
    EXPECT_EQ(kernel.Execute(args), 1);
    log->StopBlinking();
    Settle(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    dump.Stop();

    // The send and receive rows with their line numbers, instance and cell.
    HTREEITEM sent = nullptr, received = nullptr;
    for (HTREEITEM r = log->GetTreeView()->Tree().GetRootItem(); r; r = r->next) {
        auto* ev = dynamic_cast<CZuLogItemDataEvent*>(log->GetTreeView()->GetItemData(r));
        if (!ev) continue;
        if (ev->m_nKind == kZuEventSent && !sent) sent = r;
        if (ev->m_nKind == kZuEventReceived && !ev->m_PDUTree.IsEmptyTree()) received = r;
    }
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(received, nullptr) << "no received packet";
    for (HTREEITEM r : {sent, received}) {
        EXPECT_FALSE(log->GetColumnText(r, 0).IsEmpty());
        EXPECT_FALSE(log->GetColumnText(r, 2).IsEmpty());
        EXPECT_FALSE(log->GetColumnText(r, 3).IsEmpty());
    }
    log->GetTreeView()->Tree().Expand(received, TVE_EXPAND);
    Settle(100);
    std::string layers;
    for (HTREEITEM c = received->firstChild; c; c = c->next)
        layers += std::string(c->text.GetString()) + "|";
    HTREEITEM ntp = FindChild(received, "NTP.");
    ASSERT_NE(ntp, nullptr) << layers;
    EXPECT_NE(FindChild(received, "TCP/IP Control."), nullptr) << layers;
    HTREEITEM stratum = FindChild(ntp, "Stratum");
    ASSERT_NE(stratum, nullptr);
    const int valueColumn = log->Core().GetColumnIndex("Value");
    const std::string paneStratum = log->GetColumnText(stratum, valueColumn).GetString();
    // A picture of the bar with the unfolded receive row, for the eye (no pixel comparison).
    if (ZuTestToolAvailable("import")) {
        std::filesystem::create_directories(ZU_PANES_ARTEFACTS);
        const std::string shot = std::string(ZU_PANES_ARTEFACTS) + "/output-pane.png";
        std::string ignored;
        EXPECT_EQ(ZuTestRunTool("import", {"-window", "root", shot}, "", ignored), 0);
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }

    std::string out;
    ASSERT_EQ(ZuTestRunTool("tshark",
                            {"-r", pcap, "-d", "udp.port==" + std::to_string(port) + ",ntp", "-T", "fields", "-e",
                             "ntp.stratum", "-Y", "ntp.flags.mode == 4"},
                            "", out),
              0);
    std::istringstream lines(out);
    std::string tsharkStratum;
    std::getline(lines, tsharkStratum);
    ASSERT_FALSE(tsharkStratum.empty()) << "no answer captured";
    EXPECT_NE(paneStratum.find(tsharkStratum), std::string::npos)
        << "pane " << paneStratum << " tshark " << tsharkStratum;

    manager.UnInit();
    frame->Destroy();
    Settle(50);
    std::filesystem::remove_all(dir);
}

} // namespace
