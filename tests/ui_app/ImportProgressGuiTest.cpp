// The capture import under the workbench's wait dialog on a display: the dialog shows "Loading"
// with the time line, its bar advances as the capture is read, and a real click on its Cancel
// button ends the import with "Canceled" and no store left behind. A screenshot of the dialog is
// kept in the build tree.
#include "app/core/ProtocolSetUp.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/ImportProgress.h"
#include "ui/app/WaitDialog.h"
#include "ui/widgets/controls/ProgressDlg.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// An Ethernet frame of an ether type nobody decodes.
std::string Frame(int index)
{
    std::string f(14, '\x02');
    f[12] = '\x88';
    f[13] = '\xB5';
    return f + std::to_string(index) + std::string(40, 'x');
}

CProgressDlg* ShownDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CProgressDlg*>(w); dlg && dlg->IsShown()) return dlg;
    return nullptr;
}

// The wait dialog of the import, watched from its own steps: once it has been up a while and its
// bar has moved, the dialog is photographed and its Cancel button clicked with the real mouse.
class CWatchedProgress : public CZuImportProgressWindow
{
public:
    explicit CWatchedProgress(std::string shot) : m_shot(std::move(shot)) {}
    void Show(const CString& text, int range, const CString& format) override
    {
        CZuImportProgressWindow::Show(text, range, format);
        m_watch.Start();
    }
    void Step(int position) override
    {
        CZuImportProgressWindow::Step(position);
        CProgressDlg* dlg = ShownDialog();
        if (!dlg) return;
        m_title = dlg->GetTitle().utf8_str().data();
        m_message = dlg->GetMessageText().GetString();
        if (!dlg->GetTimeText().IsEmpty()) m_time = dlg->GetTimeText().GetString();
        if (dlg->GetBar()) {
            // The bar stands at the import's percentage until the dialog has heard its Cancel
            // button: from then on it stays where it was while the import winds down.
            m_bar = std::max(m_bar, dlg->GetBar()->GetValue());
            if (!ZuIsWaitDialogCancelled() && dlg->GetBar()->GetValue() != position) ++m_barMismatches;
        }
        // Cancel once the bar has moved and the time line has had its first second.
        if (m_clicked || m_bar < 1 || (m_time.empty() && m_watch.Time() < 20000)) return;
        Photograph(*dlg);
        wxWindow* cancel = dlg->FindWindow(IDCANCEL);
        if (!cancel) return;
        const wxSize s = cancel->GetSize();
        wxUIActionSimulator sim;
        sim.MouseMove(cancel->ClientToScreen(wxPoint(s.x / 2, s.y / 2)));
        sim.MouseClick();
        m_clicked = true;
    }
    // The display's own pixels of the dialog (ImageMagick's import reads the X server).
    void Photograph(wxWindow& dlg)
    {
        const wxRect r = dlg.GetScreenRect();
        const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
                                 "+" + std::to_string(r.y);
        m_shotSaved = std::system(("import -window root -crop " + crop + " '" + m_shot + "'").c_str()) == 0;
    }

    std::string m_shot, m_title, m_message, m_time;
    wxStopWatch m_watch;
    int m_bar = -1;
    int m_barMismatches = 0;
    bool m_clicked = false;
    bool m_shotSaved = false;
};

} // namespace

TEST(ImportProgressGui, TheDialogAdvancesAndItsCancelButtonEndsTheImport)
{
    ZuGuiTestApp();
    // The program's protocol set, as the workbench builds it at start-up.
    CPr_NWK& set = ZuProtocolSetUp();
    ZuSetCurrentRegistry(&set.GetRegistry());
    const fs::path dir = fs::temp_directory_path() / ("marlowin-import-gui-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The capture goes with the test however it ends.
    struct CRemove
    {
        fs::path dir;
        ~CRemove()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove{dir};
    CTestPcap pcap(0xA1B2C3D4, 1);
    for (int i = 0; i < 100000; ++i)
        pcap.Record(5000 + i / 100, 250, Frame(i));
    const std::string capture = (dir / "c.pcap").string();
    std::ofstream(capture, std::ios::binary) << pcap.Bytes();
    fs::create_directories(ZU_IMPORT_SHOTS);

    CCaptureFile file;
    ASSERT_EQ("", std::string(file.Open(capture.c_str())));
    CCaptureImportSettings settings;
    CWatchedProgress progress(std::string(ZU_IMPORT_SHOTS) + "/import-progress.png");
    std::string folder;
    CString result;
    uint32_t stored = 0;
    {
        CTraceCreator creator(file, settings, &set.GetIP());
        result = creator.Create(nullptr, false, &progress);
        stored = creator.GetStore().GetMessageCount();
        ASSERT_NE(creator.GetFolder(), nullptr);
        folder = creator.GetFolder()->GetPath().GetString();
        EXPECT_TRUE(fs::exists(folder));
    }
    ZuSettleGuiEvents(100);
    EXPECT_EQ(std::string(CTraceCreator::kCanceled), std::string(result));
    EXPECT_TRUE(progress.m_clicked);
    EXPECT_TRUE(progress.m_shotSaved);
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, 100000u) << "the click ended the import early";
    EXPECT_GE(progress.m_bar, 1);
    EXPECT_EQ(0, progress.m_barMismatches);
    EXPECT_EQ("Please Wait", progress.m_title);
    EXPECT_EQ("Loading", progress.m_message);
    EXPECT_EQ(0u, progress.m_time.find("Elapsed: ")) << progress.m_time;
    EXPECT_FALSE(ZuIsWaitDialogShown()) << "the dialog closes with the import";
    EXPECT_EQ(nullptr, ShownDialog());
    EXPECT_FALSE(fs::exists(folder)) << "the cancelled import's store goes with it";
    ZuSetCurrentRegistry(nullptr);
}
