// The capture import with the program's windows on a real capture: tcpdump on "lo" records dig's
// queries to a python3 responder on 127.0.0.1 (dns_capture.py); the windows of the import are
// confirmed with OK; the Send and Receive steps of the flowchart, in their order, are the frames
// tshark reads, each in its direction (to the responder's port a Send, from it a Receive).
#include "app/core/ProtocolSetUp.h"
#include "capture/export/ImportFlow.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"
#include "tests/capture/PortMapSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/CaptureImportWindows.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Presses OK (by its button's command) in every dialog of the import that comes up.
class COkPresser : public wxTimer
{
public:
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsShown() || !dialog->IsModal()) continue;
            auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
            if (!ok || !ok->IsEnabled()) continue;
            titles.push_back(dialog->GetTitle().utf8_string());
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(ok);
            ok->ProcessWindowEvent(press);
        }
    }
    std::vector<std::string> titles;
};

// The import's windows, with the responder's port given to DNS in the settings the sheet shows.
class CMappedImportWindows : public CZuCaptureImportWindows
{
public:
    explicit CMappedImportWindows(std::string port) : CZuCaptureImportWindows(nullptr), m_port(std::move(port)) {}
    bool EditDecodingSettings(CCaptureImportSettings& settings) override
    {
        ZuTestMapPorts(settings.m_Decoding.m_IPPortMaps, IPP_DNS, IPT_UDP, m_port);
        return CZuCaptureImportWindows::EditDecodingSettings(settings);
    }

private:
    std::string m_port;
};

class CaptureCommandLiveGui : public TempFolderTest
{
};

TEST_F(CaptureCommandLiveGui, StepsOfADigCaptureFollowTsharksFrames)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string listing;
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {std::string(ZU_TEST_SOURCE_DIR) + "/dns_capture.py", m_dir}, "", listing);
    if (rc == 77) GTEST_SKIP() << "tcpdump, tshark, dig or root missing" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << listing;
    std::istringstream in(listing);
    std::string pcap, line;
    std::getline(in, pcap);
    // tshark's frames: number, then whether the frame goes to the responder.
    std::vector<std::string> frames;
    std::string serverPort;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string number, src, dst, sport, dport;
        f >> number >> src >> dst >> sport >> dport;
        if (serverPort.empty()) serverPort = dport;
        frames.push_back(dport == serverPort ? "Send" : "Receive");
    }
    ASSERT_EQ(frames.size(), 6u) << listing;

    ZuGuiTestApp();
    setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    CPr_NWK& set = ZuProtocolSetUp();
    ZuSetCurrentRegistry(&set.GetRegistry());
    const ZuMSActionServices old = ZuInstallMSActionServices();
    ZuInitCaptureExportOptions();
    COkPresser presser;
    presser.Start(200);
    CMappedImportWindows ui(serverPort);
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    const bool made = ZuImportCaptureToFlowchart(pcap.c_str(), ui, model, &outcome, &set.GetIP());
    presser.Stop();
    ZuSettleGuiEvents(100);
    ZuSetMSActionServices(old);
    ASSERT_TRUE(made) << outcome.m_Error.GetString();
    EXPECT_EQ(outcome.m_nSteps, frames.size());

    // The steps in the flowchart's order: sheet, column, row.
    std::vector<std::tuple<int64_t, int32_t, int32_t, std::string>> steps;
    for (int64_t s = 0; s < model.m_Sheets.GetSize(); ++s)
        for (int32_t i = 0; i < model.m_Sheets[s].m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet& place = *model.m_Sheets[s].m_CellsOnSheet[i];
            const CZuSDLCell* cell = model.m_Nodes.m_Cells.GetByTID(place.m_TID);
            if (cell && (cell->m_Type == 3 || cell->m_Type == 17))
                steps.emplace_back(s, place.m_X, place.m_Y, cell->m_Type == 3 ? "Send" : "Receive");
        }
    std::sort(steps.begin(), steps.end());
    std::vector<std::string> ours;
    for (const auto& t : steps)
        ours.push_back(std::get<3>(t));
    EXPECT_EQ(ours, frames) << listing;
    // Both windows of the import came up and were confirmed.
    EXPECT_EQ(presser.titles, (std::vector<std::string>{"Decoding Settings", "Import Options"}));
}

} // namespace
