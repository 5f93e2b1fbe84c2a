// The capture import's windows on a display: the "Decoding Settings" sheet and the export options
// window come up in turn and are answered with real clicks on their OK buttons (the options window
// photographed first, its effect text read), and the import ends in a flowchart with the captured
// Send and Receive that compiles.
#include "app/core/ProtocolSetUp.h"
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportFlow.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/CaptureImportWindows.h"
#include "ui/decoding_settings/FilterSheet.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace exportframes;

// Clicks OK in whichever of the two windows is up, once each; the options window is
// photographed and its effect text kept before.
class CWindowAnswerer : public wxTimer
{
public:
    explicit CWindowAnswerer(std::string shot) : m_shot(std::move(shot)) {}
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            if (!w->IsShown()) continue;
            if (dynamic_cast<CFilterSheet*>(w) && !m_sheet) {
                m_sheetTitle = w->GetLabel().utf8_str().data();
                m_sheet = Click(*w);
            } else if (w->GetName() == "marlowin-export-options" && !m_options) {
                m_optionsTitle = w->GetLabel().utf8_str().data();
                if (auto* effect = dynamic_cast<wxStaticText*>(w->FindWindow(CLog2VRKExportDlg::idEffect)))
                    m_effect = effect->GetLabel().utf8_str().data();
                const wxRect r = w->GetScreenRect();
                const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                                         std::to_string(r.x) + "+" + std::to_string(r.y);
                m_shotSaved = std::system(("import -window root -crop " + crop + " '" + m_shot + "'").c_str()) == 0;
                m_options = Click(*w);
            }
        }
    }
    bool Click(wxWindow& w)
    {
        wxWindow* ok = w.FindWindow(wxID_OK);
        if (!ok || !ok->IsShownOnScreen()) return false;
        const wxSize s = ok->GetSize();
        wxUIActionSimulator sim;
        sim.MouseMove(ok->ClientToScreen(wxPoint(s.x / 2, s.y / 2)));
        sim.MouseClick();
        return true;
    }

    std::string m_shot, m_sheetTitle, m_optionsTitle, m_effect;
    bool m_sheet = false, m_options = false, m_shotSaved = false;
};

} // namespace

TEST(CaptureImportGui, SheetAndOptionsAnsweredWithClicksMakeAFlowchartThatCompiles)
{
    ZuGuiTestApp();
    CPr_NWK& set = ZuProtocolSetUp();
    ZuSetCurrentRegistry(&set.GetRegistry());
    const ZuMSActionServices old = ZuInstallMSActionServices();
    const fs::path dir = fs::temp_directory_path() / ("marlowin-capture-import-gui-" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    CTestPcap pcap(0xA1B2C3D4, 1);
    pcap.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    pcap.Record(100, 200000, DnsFrame(kB, 53, kA, 5000, 1));
    const std::string capture = (dir / "dns.pcap").string();
    std::ofstream(capture, std::ios::binary) << pcap.Bytes();
    fs::create_directories(ZU_IMPORT_SHOTS);

    ZuInitCaptureExportOptions();
    CWindowAnswerer answerer(std::string(ZU_IMPORT_SHOTS) + "/export-options.png");
    answerer.Start(300);
    CZuCaptureImportWindows ui(nullptr);
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    const bool made = ZuImportCaptureToFlowchart(capture.c_str(), ui, model, &outcome, &set.GetIP());
    answerer.Stop();
    ZuSettleGuiEvents(100);

    EXPECT_TRUE(made) << outcome.m_Error.GetString();
    EXPECT_TRUE(answerer.m_sheet);
    EXPECT_EQ("Decoding Settings", answerer.m_sheetTitle);
    EXPECT_TRUE(answerer.m_options);
    EXPECT_EQ("Import Options", answerer.m_optionsTitle);
    EXPECT_EQ("IP packet from 10.0.0.1:5000 => 'Send' step;\nIP packet to 10.0.0.1:5000 => 'Receive' step;\n",
              answerer.m_effect);
    EXPECT_TRUE(answerer.m_shotSaved);
    EXPECT_EQ(2u, outcome.m_nSteps);
    EXPECT_EQ(1, model.m_Nodes.m_Sends.GetSize());
    EXPECT_EQ(1, model.m_Nodes.m_Receives.GetSize());
    ZuIncludeContext ctx;
    EXPECT_EQ(1, CompileFlowchart(model, ctx, (dir / "dns.qdl").string().c_str(), false, nullptr));
    EXPECT_TRUE(fs::exists(dir / "Tessvar/Marlowin/decoding.conf"));
    ZuSetMSActionServices(old);
    fs::remove_all(dir);
}
