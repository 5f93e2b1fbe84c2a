// The workbench's application object: the run driver of app/core with the toolkit's services
// behind it (message pump, threads, wait cursor, the main frame's command routing), the
// run-control commands with their update handlers, and the New, Open and recent-file routing
// that never replaces the document under a running engine.
#pragma once

#include "app/core/RunDriver.h"
#include "ui/widgets/app/WinAppEx2.h"

#include <functional>
#include <memory>
#include <string>

class CZuCmdLineInfo;
class CZuFlowchartDocument;
class CZuSettings;
class wxFrame;
class wxCloseEvent;
class wxCommandEvent;
class wxUpdateUIEvent;

class CZuApp : public CWinAppEx2
{
public:
    CZuApp();
    ~CZuApp() override;

    // The engine (the kernel over the protocol set unless a test gives another) and the Output
    // and Watch panes; neither is owned.
    void SetEngine(IZuRunEngine* engine);
    void SetRunOutput(IZuRunOutput* output);
    CZuRunDriver& GetDriver() { return *m_pDriver; }

    // The run state and the questions other windows ask before they change the flowchart.
    int32_t GetRunState() const { return m_pDriver->GetRunState(); }
    void SetRunState(int32_t state) { m_pDriver->SetRunState(state); }
    BOOL GetStepFlag() { return m_pDriver->GetRunStateRecord().GetStepFlag(); }
    void SetStepFlag(BOOL step) { m_pDriver->GetRunStateRecord().SetStepFlag(step); }
    bool IsBusy() const { return m_pDriver->IsBusy(); }
    bool IsCompiling() const { return m_pDriver->IsCompiling(); }
    BOOL IsPaused() override { return m_pDriver->IsPaused() ? TRUE : FALSE; }
    // The main frame's menu-icon painter, none without a main frame.
    CMenuIconizer* GetMenuIconizer() override;
    bool IsRunningOrPaused() const { return m_pDriver->IsRunningOrPaused(); }
    bool ConfirmStopScript() { return m_pDriver->ConfirmStopScript(); }
    void StopScript() { m_pDriver->StopScript(); }
    bool CompileFlowchart(bool resultFlag) { return m_pDriver->CompileFlowchart(resultFlag); }
    void RunScript() { m_pDriver->RunScript(); }

    // The open flowchart document (none: null) and the settings record.
    void SetDocument(CZuRunDocument* document) { m_pDriver->SetDocument(document); }
    CZuRunDocument* GetDocSDL() const { return m_pDriver->GetDocument(); }
    CZuSettings* GetSettings() const { return m_pSettings; }
    void SetSettings(CZuSettings* settings) { m_pSettings = settings; }
    const CArrayEx<CString>& GetIncludeDirs() const { return m_pDriver->m_aIncludeDirs; }
    int32_t GetVerbosity() const { return m_pDriver->m_nVerbosity; }

    // Where New, Open and a recent file go: a new document, a flowchart file, a capture to
    // import into a new flowchart. The document template and the capture import install them.
    std::function<void()> m_newDocument;
    std::function<void()> m_openFile;
    std::function<void(const CString&)> m_openDocument;
    std::function<void(const CString&)> m_importCapture;

    // The documents: New for a language kind through the first fitting template, the save of a
    // document (a read-only file asks for a new name), and the work each time the frame shows a
    // new or opened document.
    void NewDocument(int32_t kind);
    bool SaveDocument(CZuFlowchartDocument* doc);
    void OnDocumentShown(CZuFlowchartDocument* doc);
    // What the document-shown work reaches of other parts, installed by them: the object browser
    // (empty, fill) and the import of a message sequence from the clipboard.
    std::function<bool()> m_objectBrowserEmpty;
    std::function<void()> m_fillObjectBrowser;
    std::function<void()> m_importClipboardSequence;

    // The command line's values for the session (the stored detail level when it names none).
    void ApplyCommandLine(const CZuCmdLineInfo& info, const CString& programDir);

    // Session values of the command line.
    BOOL m_bSaveAfterLoad = FALSE;
    BOOL m_bPreserveClipboard = FALSE;
    // The engine's language kind (0: flowchart).
    int32_t GetEngineKind() const { return m_pDriver->GetEngineKind(); }

    // Idle work: unless the count is -1 or no main frame exists, the include change check, then
    // the framework's idle processing.
    BOOL OnIdle(LONG count) override;
    void IdleIncludeCheck();

    // An error of any kind that an event handler let escape ends in the box of its text
    // (ZuReportCurrentException) and the program goes on: in the handlers the toolkit calls, in
    // the calls queued for later (CallAfter, queued events) and in the program's own pump. One
    // that escapes the loop itself is reported before the program ends.
    bool OnExceptionInMainLoop() override;
    void ProcessPendingEvents() override;
    void OnUnhandledException() override;
    // The acceptance suite's fault probe (only while its observation trace is on): with
    // MARLOWIN_UI_FAULT naming a kind, Help > About raises an error of that kind ("library": a
    // class-library error, "standard", "unknown"; after ":queued" from a call queued for later)
    // instead of showing its box, so that the suite sees what such an error ends in.
    int FilterEvent(wxEvent& event) override;

    // The main frame's close: during a run the stop is asked first and the frame closes once the
    // engine has returned (the event is vetoed until then).
    void OnFrameClose(wxCloseEvent& event);

    // The handlers of the application's commands (bound to the application object).
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

private:
    class CHost;

    std::unique_ptr<IZuRunEngine> m_pOwnEngine;
    std::unique_ptr<IZuRunOutput> m_pNoOutput;
    std::unique_ptr<CHost> m_pHost;
    std::unique_ptr<CZuRunDriver> m_pDriver;
    CZuSettings* m_pSettings = nullptr;
    std::string m_faultProbe;
};

// The application object; null when the program runs without one.
CZuApp* ZuGetApp();
// The main frame window, or none.
wxFrame* ZuGetMainFrame();
// The open flowchart's model, its own variables and its combined variable set; none while the
// engine's kind is not flowchart or no flowchart is open.
CZuSDL* ZuGetFlowchartModel();
CZuEngine::CUDVars* ZuGetFlowchartVars();
CZuEngine::CUDVars* ZuGetFlowchartAllVars();
