// The workbench with its windows: start-up, the message loop and shut-down of the application
// object. The marlowin program starts it when a display is there.
#include "app/core/CmdLineInfo.h"
#include "app/core/ProductInfo.h"
#include "app/core/ProfileLayout.h"
#include "app/core/ProgramStart.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/Settings.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/LineLogPane.h"
#include "ui/app/ObjectsPane.h"
#include "ui/app/OutputPane.h"
#include "ui/app/SplashScreenEx.h"
#include "ui/app/WaitDialog.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogRunOutput.h"

#include "ui/widgets/app/WxText.h"

#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

int g_argc = 0;
char** g_argv = nullptr;

class CZuGuiApp : public CZuApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    void OpenDocument(const CString& path);
    void StartRunAfterDelay(int32_t seconds);
    int32_t RunExitCode() const;

    CZuCmdLineInfo m_info;
    CZuSettings m_settings;
    CZuPDUWizardProfile m_wizard;
    std::unique_ptr<CZuSDL> m_pModel;
    CZuRunDocument m_doc;
    CZuMainFrame* m_pFrame = nullptr;
    CSplashScreenEx* m_pSplash = nullptr;
    wxTimer m_runTimer;
    bool m_bStarted = false;
    int32_t m_nLogErrors = 0;
};

bool CZuGuiApp::OnInit()
{
    // The settings record, the command line and the profile values, in this order.
    m_settings.LoadOrDefaults();
    SetSettings(&m_settings);
    for (int i = 1; i < g_argc; ++i) {
        const char* a = g_argv[i];
        if ((a[0] == '-' || a[0] == '/') &&
            (strcasecmp(a + 1, "Embedding") == 0 || strcasecmp(a + 1, "Automation") == 0)) {
            std::fprintf(stderr, "We're not an OLE server!!!\n");
            return false;
        }
    }
    CString message;
    if (!m_info.ParseCommandLine(g_argc, g_argv, message)) {
        std::fprintf(stderr, "%s: %s\n", ZuGetProductInfo().programBaseName.GetString(), message.GetString());
        return false;
    }
    ZuInstallShellMessages();
    const CString programDir = ZuGetProgramDir();
    ApplyCommandLine(m_info, programDir);
    m_wizard.Read();
    GetDriver().GetRunStateRecord().EnableLock();
    SetRunState(kZuRunIdle);

    if (!m_info.m_bNoSplash) {
        m_pSplash = new CSplashScreenEx();
        m_pSplash->CreateForProduct();
        m_pSplash->Show();
        // The splash is painted before the protocol set-up keeps this thread busy.
        for (int i = 0; i < 20 && !m_pSplash->IsShownOnScreen(); ++i) {
            wxYield();
            wxMilliSleep(5);
        }
        m_pSplash->Update();
        wxYield();
    }
    // The protocol set is built once, before the first document reads its type names.
    ZuProtocolSetUp();

    // A file named on the command line (or the first recent one with "recent") is opened; only
    // without one the example flowchart is.
    CString path = m_info.m_strFileName;
    if (path.IsEmpty() && m_info.m_bRecent) path = GetRecentFile(0);
    if (path.IsEmpty()) path = ZuGetDefaultExample(programDir);

    // The Output bar holds the Output pane.
    ZuRegisterOutputPane();
    ZuRegisterObjectsPane();
    m_pFrame = new CZuMainFrame(ZuGetProductInfo().productName, 1);
    SetTopWindow(m_pFrame);
    SetRunOutput(&m_pFrame->GetRunOutput());
    // The exit code of a run with "exit" counts the log's error events, taken before the frame
    // goes (this handler runs before the frame's own).
    m_pFrame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (auto* pane = dynamic_cast<CZuLogRunOutput*>(&m_pFrame->GetRunOutput()))
            m_nLogErrors = pane->GetErrorCount();
        else if (CZuLineLogPane* log = m_pFrame->GetLineLog())
            m_nLogErrors = log->GetErrorCount();
        e.Skip();
    });
    OpenDocument(path);
    // New, Open and the recent files (the application runs them outside a run).
    m_openDocument = [this](const CString& file) { OpenDocument(file); };
    m_openFile = [this] {
        wxFileDialog dlg(m_pFrame, "Open", ZuWx(ZuGetExamplesFolder(ZuGetProgramDir())), wxEmptyString,
                         "Flowchart (*.qdl)|*.qdl;*.QDL|All files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() == wxID_OK) OpenDocument(ZuText(dlg.GetPath()));
    };
    m_newDocument = [this] { OpenDocument(CString()); };
    m_pFrame->ShowWithPlacement();
    if (m_pSplash) m_pSplash->CloseAfter(500);

    if (m_info.m_bRun) StartRunAfterDelay(m_info.m_nDelay);
    return true;
}

void CZuGuiApp::OpenDocument(const CString& path)
{
    auto model = std::make_unique<CZuSDL>();
    CString docPath = path;
    if (!path.IsEmpty()) {
        try {
            ZuLoadSDLFile(path, *model);
        } catch (const CException& e) {
            CString text;
            text.Format("Cannot open the flowchart \"%s\": %s", path.GetString(), ZuGetExceptionText(e).GetString());
            ZuMessageBox(text, MB_OK | MB_ICONERROR, IDOK);
            model = std::make_unique<CZuSDL>();
            docPath.Empty();
        }
    }
    // The driver lets go of the old document before it is replaced.
    SetDocument(nullptr);
    m_pModel = std::move(model);
    m_doc = CZuRunDocument();
    m_doc.model = m_pModel.get();
    m_doc.path = docPath;
    SetDocument(&m_doc);
    ZuReloadObjectsPane(m_pFrame);
    if (docPath.IsEmpty()) {
        m_pFrame->UpdateCaption("", "Untitled", false);
        return;
    }
    GetDriver().TakeIncludeTimes();
    const std::string name = std::filesystem::path(docPath.GetString()).stem().string();
    m_pFrame->UpdateCaption(docPath, name.c_str(), false);
}

void CZuGuiApp::StartRunAfterDelay(int32_t seconds)
{
    m_bStarted = true;
    m_runTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ZuCmd::Run)); });
    m_runTimer.StartOnce(seconds > 0 ? seconds * 1000 : 1);
}

int32_t CZuGuiApp::RunExitCode() const
{
    const CZuRunDriver::CRunOutcome& last = const_cast<CZuGuiApp*>(this)->GetDriver().GetLastRun();
    if (!last.started || last.compileFailed) return 1;
    if (last.saveFailed) return 2;
    if (!last.executed || last.raised || last.runFailed || m_nLogErrors) return 1;
    return 0;
}

int CZuGuiApp::OnRun()
{
    int rc = CZuApp::OnRun();
    if (m_info.m_bRun && m_info.m_bExit) rc = RunExitCode();
    return rc;
}

int CZuGuiApp::OnExit()
{
    ZuWriteExitProfile(GetVerbosity(), m_wizard);
    SetDocument(nullptr);
    SetRunOutput(nullptr);
    return CZuApp::OnExit();
}

} // namespace

int main(int argc, char** argv)
{
    ZuInstallProgramHooks();
    g_argc = argc;
    g_argv = argv;
    wxApp::SetInstance(new CZuGuiApp);
    return wxEntry(argc, argv);
}
