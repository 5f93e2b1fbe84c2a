// The workbench with its windows: start-up, the message loop and shut-down of the application
// object. The marlowin program starts it when a display is there.
#include "app/core/CmdLineInfo.h"
#include "app/core/DocTemplate.h"
#include "app/core/IncludePaths.h"
#include "app/core/ProductInfo.h"
#include "app/core/ProfileLayout.h"
#include "app/core/ProgramStart.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/Settings.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/AppCommands.h"
#include "ui/app/CaptureImportWindows.h"
#include "ui/app/ForeignOwner.h"
#include "ui/app/ImportCommands.h"
#include "ui/app/LineLogPane.h"
#include "ui/app/ObjectsPane.h"
#include "ui/app/OutputPane.h"
#include "ui/app/SplashScreenEx.h"
#include "ui/app/StencilPane.h"
#include "ui/app/UsageOutput.h"
#include "ui/app/WaitDialog.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/flowchart_editor/FindUsagesOutput.h"
#include "ui/flowchart_editor/IncludesEditor.h"
#include "ui/flowchart_editor/NodeChooser.h"
#include "ui/flowchart_editor/SDLChoose6.h"
#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/step_editors/MsgSeqProcess.h"
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/MsgSeqVars.h"
#include "ui/step_editors/MulLaEditor.h"
#include "ui/step_editors/StepEditorHooks.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/pdu_wizard/DVEditor.h"

#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <wx/init.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int g_argc = 0;
char** g_argv = nullptr;
// Start-up ended because the flowchart named on the command line could not be opened.
bool g_bStartFailed = false;

class CZuGuiApp : public CZuApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    void OpenDocument(const CString& path);
    void OpenWithPrompt();
    // Takes down what start-up built before it failed; answers false (start-up ends).
    bool EndFailedStart();
    void StartRunAfterDelay(int32_t seconds);
    int32_t RunExitCode() const;

    CZuCmdLineInfo m_info;
    CZuSettings m_settings;
    CZuPDUWizardProfile m_wizard;
    CZuDocManager* m_pDocManager = nullptr;
    CZuSingleDocTemplate* m_pTemplate = nullptr;
    CZuMainFrame* m_pFrame = nullptr;
    wxTimer m_runTimer;
    // Wakes the idle time once a second, so the include check runs while nobody touches the
    // program.
    wxTimer m_idleTimer;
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
            ZuMessageBox("We're not an OLE server!!!", MB_OK | MB_ICONERROR, IDOK);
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
    ZuPDUWizardOptions() =
        CZuPDUWizardOptions{m_wizard.addressDec, m_wizard.highlightChildren != FALSE, m_wizard.toolTips != FALSE};
    GetDriver().GetRunStateRecord().EnableLock();
    SetRunState(kZuRunIdle);

    if (!m_info.m_bNoSplash) {
        // Painted before Show returns: the protocol set-up below keeps this thread busy.
        auto* splash = new CSplashScreenEx();
        splash->CreateForProduct();
        splash->Show();
    }
    // The protocol set is built by the first document (under the wait cursor, with its status
    // text), before it reads its type names.
    // The step editors reach the open flowchart's variables; block edits open them.
    ZuStepEditorServices editorServices;
    editorServices.flowchartVars = ZuGetFlowchartVars;
    editorServices.flowchartAllVars = ZuGetFlowchartAllVars;
    editorServices.flowchartModel = ZuGetFlowchartModel;
    editorServices.includeFolders = [](CZuIncludeFolders& folders) {
        CZuApp* app = ZuGetApp();
        if (!app) return false;
        if (app->GetDocSDL()) folders.documentPath = app->GetDocSDL()->path;
        folders.includeDirs.Copy(app->GetIncludeDirs());
        return true;
    };
    editorServices.isBusy = [] { return ZuGetApp() && ZuGetApp()->IsBusy(); };
    editorServices.editVariables = ZuEditFlowchartVariables;
    editorServices.pickField = ZuPDUWizardPickField;
    editorServices.showProcedures = [] {
        CZuViewSDLSheet* view = CZuViewSDLSheet::GetActiveView();
        if (CZuDocSDL* doc = view ? view->GetDocument() : nullptr) ZuShowProcedures(*doc);
    };
    ZuSetStepEditorServices(editorServices);
    // The flowchart editor's dialogs first: its content dialog answers for blocks whose step
    // editor is not there.
    ZuInstallFlowchartEditorHooks();
    // This edition's procedures have no soft-stop option.
    ZuEnableSoftStopOption(false);
    ZuInstallUsageOutput();
    ZuInstallStepEditorHooks();
    ZuRegisterOperationEditors();
    // The sheet view's Variables List: the Variables dialog on the flowchart; its renames reach
    // every step, and edits or deletions adjust the steps again.
    ZuGetSheetCommandHooks().variablesList = [](CZuDocSDL& doc, bool) {
        const CArrayEx<CString> earlier = doc.m_SDL.m_IncludeDefs.m_IncPaths;
        CZuMSChanges changes;
        const int32_t bits = ZuEditFlowchartVariables(ZuGetMainFrame(), changes);
        if (!bits) return false;
        doc.m_SDL.PropagateEdit(&earlier, (bits & (kZuVarsChanged | kZuVarsDeleted)) != 0, nullptr, changes, 0, -1);
        return true;
    };
    // The lists of states, timers and procedures, the include list and the find dialog's usage
    // search. An include the user asked to open becomes the open document (its own question
    // about unsaved edits comes from the document manager).
    ZuSheetCommandHooks& sheetHooks = ZuGetSheetCommandHooks();
    sheetHooks.statesList = [](CZuDocSDL& doc, bool) { return ZuEditStates(doc); };
    sheetHooks.timersList = [](CZuDocSDL& doc, bool) { return ZuEditTimers(doc); };
    sheetHooks.proceduresList = ZuShowProcedures;
    sheetHooks.includes = [](CZuDocSDL& doc, bool readOnly) {
        int32_t open = -1;
        const bool changed = ZuEditIncludes(doc, open, readOnly);
        if (changed)
            if (const auto resolve = ZuGetSheetEditHooks().resolveIncludes) resolve(doc.m_SDL);
        CZuApp* app = ZuGetApp();
        if (open >= 0 && open < doc.m_SDL.m_Nodes.m_Includes.GetSize() && app && app->m_openDocument) {
            CZuIncludeFolders folders;
            if (app->GetDocSDL()) folders.documentPath = app->GetDocSDL()->path;
            folders.includeDirs.Copy(app->GetIncludeDirs());
            const CString path = ZuResolveIncludePath(doc.m_SDL.m_Nodes.m_Includes[open], folders);
            // Opening replaces this document: the list's change is recorded first.
            app->CallAfter([app, path] { app->m_openDocument(path); });
        }
        return changed;
    };
    sheetHooks.findUsages = [](CZuViewSDLSheet& view, const CString& text, bool matchCase, bool wholeWord) {
        if (CZuDocSDL* doc = view.GetDocument()) ZuFindUsages(*doc, text, matchCase, wholeWord);
    };
    ZuRegisterStepEditor(ZuContentDialog::Receive, ZuEditReceiveStep);
    ZuRegisterStepEditor(ZuContentDialog::Send, ZuEditSendStep);
    ZuInstallReceiveSendAssignmentEditor();

    // The document manager with its recent-file list, and the flowchart template.
    ZuInstallDocumentHooks();
    m_pDocManager = new CZuDocManager(ZuGetExamplesFolder(programDir));
    m_pTemplate = new CZuSingleDocTemplate(m_pDocManager, m_info.m_nOwnerWindow);
    if (auto* recent = dynamic_cast<CRecentFileListWithFullPaths*>(m_pDocManager->GetFileHistory())) {
        recent->ReadList();
        m_pRecentFileList = recent;
    }

    // A file named on the command line (or the first recent one with "recent") is opened; only
    // without one the example flowchart is.
    CString path = m_info.m_strFileName;
    if (path.IsEmpty() && m_info.m_bRecent) path = GetRecentFile(0);
    // A capture (named, or the recent entry) is imported into a new flowchart once the window
    // shows; until then a new document stands in its place.
    CString capture;
    if (ZuIsCaptureToImport(path)) std::swap(capture, path);
    const bool example = path.IsEmpty() && capture.IsEmpty();
    if (example) path = ZuGetDefaultExample(programDir);

    // The Output bar holds the Output pane; the Elements bar the block palette.
    ZuRegisterOutputPane();
    ZuRegisterStencilPane();
    ZuRegisterObjectsPane();
    m_pFrame = new CZuMainFrame(ZuGetProductInfo().productName, 1);
    SetTopWindow(m_pFrame);
    // A shown document fills the object browser while its "Types" page is empty (the reload
    // checks that itself).
    m_objectBrowserEmpty = [] { return true; };
    m_fillObjectBrowser = [this] { ZuReloadObjectsPane(m_pFrame); };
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
    if (m_pRecentFileList) m_pRecentFileList->UseMenu(m_pFrame->GetFileMenu());
    // "save" never rewrites the installed example.
    const BOOL saveAfterLoad = m_bSaveAfterLoad;
    if (example) m_bSaveAfterLoad = FALSE;
    OpenDocument(path);
    m_bSaveAfterLoad = saveAfterLoad;
    if (!ZuGetFlowchartDocument()) {
        // A file the user named that cannot be opened ends start-up (the open path has said why);
        // a missing example leaves a new document.
        if (!example) {
            g_bStartFailed = true;
            return EndFailedStart();
        }
        NewDocument(GetEngineKind());
    }
    // New, Open and the recent files (the application runs them outside a run).
    m_openDocument = [this](const CString& file) { OpenDocument(file); };
    m_openFile = [this] { OpenWithPrompt(); };
    m_newDocument = [this] { m_pDocManager->FileNew(); };
    ZuInstallCaptureImport(*this, m_pFrame);
    ZuInstallShellCommands(*this, *m_pFrame);
    ZuInstallAppCommands(*this, *m_pFrame);
    m_pFrame->TrimMenusToEdition();
    // The window that "hwndowner" names owns the frame from its first showing on.
    if (m_pTemplate->m_nOwnerWindow) ZuSetForeignOwner(*m_pFrame, static_cast<uint32_t>(m_pTemplate->m_nOwnerWindow));
    // Dropped files open as File > Open's choice does (outside a run).
    m_pFrame->AcceptDroppedFiles(
        [this](const CString& file) { GetDriver().DoOutsideRun([this, file] { OpenDocument(file); }); });
    m_pFrame->ShowWithPlacement();
    m_idleTimer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
    m_idleTimer.Start(1000);
    // A message box of start-up may have ended the splash already.
    if (CSplashScreenEx* splash = ZuGetSplash()) splash->CloseAfter(500);

    if (!capture.IsEmpty())
        CallAfter([this, capture] { GetDriver().DoOutsideRun([this, capture] { m_importCapture(capture); }); });
    if (m_info.m_bRun) StartRunAfterDelay(m_info.m_nDelay);
    // The acceptance suite's trace learns when the program takes input.
    CallAfter([] { ZuUiTrace("ready", {}); });
    return true;
}

void CZuGuiApp::OpenDocument(const CString& path)
{
    if (path.IsEmpty()) {
        NewDocument(GetEngineKind());
        return;
    }
    // A capture is imported into a new flowchart, as its recent-file entry is.
    if (ZuIsCaptureToImport(path) && m_importCapture) {
        m_importCapture(path);
        return;
    }
    // The template that accepts the file opens it; with none the framework's message.
    wxDocTemplate* chosen = nullptr;
    for (wxObject* o : m_pDocManager->GetTemplates())
        if (static_cast<wxDocTemplate*>(o)->FileMatchesTemplate(ZuWx(path))) {
            chosen = static_cast<wxDocTemplate*>(o);
            break;
        }
    auto* own = dynamic_cast<CSingleDocTemplateSDIsInSameFrame*>(chosen);
    if (!own) {
        // No template takes the file: the framework's text, with the file and why.
        CString message;
        message.Format("Failed to open document.\n\"%s\" is not a QDL flowchart (*%s).", path.GetString(),
                       kZuFlowchartExt);
        ZuMessageBox(message, MB_OK | MB_ICONERROR, IDOK);
        return;
    }
    own->OpenDocumentFile(path, TRUE, TRUE);
}

bool CZuGuiApp::EndFailedStart()
{
    if (CSplashScreenEx* splash = ZuGetSplash()) splash->CloseNow();
    SetRunOutput(nullptr);
    if (m_pFrame) {
        m_pFrame->Destroy();
        m_pFrame = nullptr;
    }
    // The windows go before the documents' manager: the frame's bars still reach the document.
    DeletePendingObjects();
    m_pRecentFileList = nullptr;
    SetDocument(nullptr);
    delete m_pDocManager;
    m_pDocManager = nullptr;
    return false;
}

void CZuGuiApp::OpenWithPrompt()
{
    CString path;
    if (m_pDocManager->DoPromptFileName(path, "Open", CFileDialogXL::OFN_FILEMUSTEXIST, TRUE, nullptr))
        OpenDocument(path);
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
    m_idleTimer.Stop();
    m_wizard.addressDec = ZuPDUWizardOptions().addressDec;
    m_wizard.highlightChildren = ZuPDUWizardOptions().highlightChildren ? TRUE : FALSE;
    m_wizard.toolTips = ZuPDUWizardOptions().toolTips ? TRUE : FALSE;
    ZuWriteExitProfile(GetVerbosity(), m_wizard);
    // The recent-file list last, then the documents go with their manager.
    if (m_pRecentFileList) {
        CArrayEx<CString> files;
        for (size_t i = 0; i < m_pRecentFileList->GetCount(); ++i)
            files.Add(ZuText(m_pRecentFileList->GetHistoryFile(i)));
        ZuSaveRecentFileList(files);
        m_pRecentFileList = nullptr;
    }
    SetDocument(nullptr);
    delete m_pDocManager;
    m_pDocManager = nullptr;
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
    const int rc = wxEntry(argc, argv);
    return g_bStartFailed ? 1 : rc;
}
