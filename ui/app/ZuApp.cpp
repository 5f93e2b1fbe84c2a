#include "ui/app/ZuApp.h"

#include "app/core/CommandLineRun.h"
#include "app/core/DetailLevels.h"
#include "app/core/DocTemplate.h"
#include "app/core/KernelEngine.h"
#include "app/core/ProfileLayout.h"
#include "app/core/Settings.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/TickCount.h"
#include "foundation/system/WinAppEx1.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/WaitDialog.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/app/ZuToolBar.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// The framework's New and Open commands.
constexpr int32_t kFileNew = 57600;
constexpr int32_t kFileOpen = 57601;

// The kernel engine, built when the first compile or run needs it (the protocol set-up is done
// then, not when the application object is made).
class CLazyKernelEngine : public IZuRunEngine
{
public:
    int32_t GetLanguageKind() override { return m_engine ? m_engine->GetLanguageKind() : 0; }
    void ResetEventCounter() override { Get().ResetEventCounter(); }
    int32_t Compile(CZuSDL& model, const CString& path, const CArrayEx<CString>& dirs, CZuEngine::CEventCallback event,
                    CZuEngine::CPollCallback poll, void* data, int32_t& changed) override
    {
        return Get().Compile(model, path, dirs, event, poll, data, changed);
    }
    int32_t ResolveIncludes(CZuSDL& model, const CString& path, const CArrayEx<CString>& dirs,
                            CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data) override
    {
        return Get().ResolveIncludes(model, path, dirs, event, poll, data);
    }
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override { return Get().Execute(args); }
    bool IsRunFailed() override { return m_engine && m_engine->IsRunFailed(); }
    void* GetCurrentInstance(int32_t& where) override
    {
        where = 0;
        return m_engine ? m_engine->GetCurrentInstance(where) : nullptr;
    }
    CZuEngine* GetScriptEngine() override { return m_engine ? m_engine->GetScriptEngine() : nullptr; }

private:
    CZuKernelRunEngine& Get()
    {
        if (!m_engine) m_engine = std::make_unique<CZuKernelRunEngine>();
        return *m_engine;
    }
    std::unique_ptr<CZuKernelRunEngine> m_engine;
};

} // namespace

// The toolkit's side of a run.
class CZuApp::CHost : public IZuRunHost
{
public:
    explicit CHost(CZuApp& app) : m_app(app) {}

    bool HasMainFrame() override { return ZuGetMainFrame() != nullptr; }
    bool IsUIThread() override { return wxThread::IsMain(); }
    void SendToUIThread(const std::function<void()>& fn) override
    {
        if (wxThread::IsMain()) {
            fn();
            return;
        }
        // The engine event message of the main frame: handled on its thread, the sender waits.
        CRequest request{&fn};
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back(&request);
            ++m_nQueued;
            if (!m_bDrainScheduled) {
                m_bDrainScheduled = true;
                m_app.CallAfter([this] { Drain(); });
                wxWakeUpIdle();
            }
        }
        // A drain that is running handles it within microseconds: the sender spins that long
        // before it sleeps, sparing both threads a wake-up each.
        if (SpinUntil([&] { return request.done.load(std::memory_order_acquire); }, 100)) return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_handled.wait(lock, [&] { return request.done.load(std::memory_order_acquire); });
    }
    void PumpMessagesFor(DWORD ms) override { m_app.PumpMessagesFor(ms); }
    void DispatchThreadMessages() override {}
    void Sleep(DWORD ms) override { wxMilliSleep(ms); }
    void ResetIdle() override { m_app.ResetIdle(); }
    void StartRunIndicator() override
    {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->GetZuToolBar()->StartBlink(ZuGetTickCount());
    }
    void BlinkRunIndicator() override
    {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->GetZuToolBar()->Blink(ZuGetTickCount());
    }
    void ShowRunIndicator() override
    {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->GetZuToolBar()->ShowNormal();
    }
    void SetPopupOwnerKeep(bool keep) override
    {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->SetPopupOwnerKeep(keep);
    }
    void ClosePopupOwnedWindows() override
    {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->ClosePopupOwnedWindows();
    }
    bool IsWaitDialogCancelled() override { return ZuIsWaitDialogCancelled(); }
    // The block where the run pauses, shown on its sheet and selected, and painted before the
    // pause waits for input; no cell clears the selection.
    void ShowCell(const CZuSDLCellCoords* cell) override
    {
        CZuViewSDLSheet* view = ZuGetSheetView();
        if (!view) return;
        view->ShowCell(cell ? *cell : CZuSDLCellCoords());
        view->Update();
    }
    bool IsSelectedBlockBreakpoint() override
    {
        const CZuViewSDLSheet* view = ZuGetSheetView();
        return view && view->IsSelectedBlockBreakpoint();
    }
    void UpdateToolbar() override
    {
        if (wxFrame* frame = ZuGetMainFrame()) frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
    void BeginWaitCursor() override { wxBeginBusyCursor(); }
    void EndWaitCursor() override
    {
        if (wxIsBusy()) wxEndBusyCursor();
    }
    void SetStatusText(const CString& text) override
    {
        if (wxFrame* frame = ZuGetMainFrame())
            if (frame->GetStatusBar()) frame->SetStatusText(wxString::FromUTF8(text.GetString()));
    }
    void SetIdlePrompt() override { SetStatusText("Ready"); }
    bool AskStopScript() override
    {
        return ZuMessageBox("This action will stop script execution!", MB_OKCANCEL | MB_ICONWARNING, IDOK) == IDOK;
    }
    void ShowSaveFailure(const CString& error) override { ZuMessageBox(error, MB_OK | MB_ICONERROR, IDOK); }
    void PostCloseMainFrame() override
    {
        if (wxFrame* frame = ZuGetMainFrame()) frame->GetEventHandler()->CallAfter([frame] { frame->Close(); });
    }

private:
    struct CRequest
    {
        const std::function<void()>* fn;
        std::atomic<bool> done{false};
    };

    template <class Pred> static bool SpinUntil(Pred pred, int microseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
        do {
            if (pred()) return true;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < end);
        return pred();
    }

    // Runs the waiting hand-overs on the user-interface thread. A sender hands its next event over
    // right after the last one was handled: the drain waits a moment for it instead of going back
    // to the event loop each time, but never longer than 10 ms in one go, so the window keeps
    // answering input.
    void Drain()
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(10);
        for (;;) {
            CRequest* request = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_queue.empty()) {
                    lock.unlock();
                    SpinUntil([this] { return m_nQueued.load() > 0; }, 200);
                    lock.lock();
                }
                if (m_queue.empty()) {
                    m_bDrainScheduled = false;
                    return;
                }
                request = m_queue.front();
                m_queue.pop_front();
                --m_nQueued;
            }
            (*request->fn)();
            request->done.store(true, std::memory_order_release);
            {
                std::lock_guard<std::mutex> lock(m_lock);
            }
            m_handled.notify_all();
            if (Clock::now() >= end) {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_queue.empty()) {
                    m_bDrainScheduled = false;
                } else {
                    m_app.CallAfter([this] { Drain(); });
                    wxWakeUpIdle();
                }
                return;
            }
        }
    }

    CZuApp& m_app;
    std::mutex m_lock;
    std::condition_variable m_handled;
    std::deque<CRequest*> m_queue;
    std::atomic<int32_t> m_nQueued{0};
    bool m_bDrainScheduled = false;
};

CZuApp::CZuApp()
    : m_pOwnEngine(std::make_unique<CLazyKernelEngine>()), m_pNoOutput(std::make_unique<IZuRunOutput>()),
      m_pHost(std::make_unique<CHost>(*this)),
      m_pDriver(std::make_unique<CZuRunDriver>(*m_pOwnEngine, *m_pNoOutput, *m_pHost))
{
    for (int32_t id : {ZuCmd::Run, ZuCmd::Step, ZuCmd::Pause, ZuCmd::Stop, ZuCmd::Compile, ZuCmd::CheckConstraints,
                       ZuCmd::ShowTimestamps}) {
        Bind(wxEVT_MENU, &CZuApp::OnCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CZuApp::OnUpdateCommand, this, id);
    }
    // The framework's New and Open.
    Bind(wxEVT_MENU, &CZuApp::OnCommand, this, kFileNew, kFileOpen);
    if (const char* probe = ZuUiTraceOn() ? std::getenv("MARLOWIN_UI_FAULT") : nullptr) m_faultProbe = probe;
    // The main loop's idle time has the include check too (the run's pump calls OnIdle).
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        IdleIncludeCheck();
        e.Skip();
    });
    for (const auto& [first, last] : {std::pair<int32_t, int32_t>{ZuCmd::DetailFirst, ZuCmd::DetailLast},
                                      {ZuCmd::NewFirst, ZuCmd::NewLast},
                                      {ZuCmd::RecentFirst, ZuCmd::RecentLast}}) {
        Bind(wxEVT_MENU, &CZuApp::OnCommand, this, first, last);
        Bind(wxEVT_UPDATE_UI, &CZuApp::OnUpdateCommand, this, first, last);
    }
}

CZuApp::~CZuApp() = default;

CMenuIconizer* CZuApp::GetMenuIconizer()
{
    CZuMainFrame* frame = ZuGetZuMainFrame();
    return frame ? &frame->GetMenuIconizer() : nullptr;
}

void CZuApp::SetEngine(IZuRunEngine* engine)
{
    m_pDriver->SetEngine(engine ? *engine : *m_pOwnEngine);
}

void CZuApp::SetRunOutput(IZuRunOutput* output)
{
    m_pDriver->SetOutput(output ? *output : *m_pNoOutput);
    // A new detail level fills the Output pane again from its stored events.
    auto* log = dynamic_cast<CZuLogRunOutput*>(output);
    m_pDriver->m_refilter = [log](int32_t level) {
        if (log) log->RefillForDetailLevel(level);
    };
    if (log) log->SetRunningProbe([this] { return m_pDriver->GetRunStateRecord().IsBusy(); });
}

void CZuApp::OnCommand(wxCommandEvent& event)
{
    const int32_t id = event.GetId();
    CZuRunDriver& d = *m_pDriver;
    switch (id) {
    case ZuCmd::Run: d.OnRun(); return;
    case ZuCmd::Step: d.OnStep(); return;
    case ZuCmd::Pause:
        if (d.GetCommandState(id).enabled) d.OnPause();
        return;
    case ZuCmd::Stop:
        if (d.GetCommandState(id).enabled) d.OnStop();
        return;
    case ZuCmd::Compile: d.OnCompile(); return;
    case ZuCmd::CheckConstraints:
        if (d.GetCommandState(id).enabled) d.OnCheckConstraints();
        return;
    case ZuCmd::ShowTimestamps:
        if (d.GetCommandState(id).enabled) d.OnShowTimestamps();
        return;
    default: break;
    }
    if (id >= ZuCmd::DetailFirst && id <= ZuCmd::DetailLast) {
        // The Options' "ReFilterLog" decides whether a new level fills the Output pane again.
        d.m_bReFilterLog = m_pSettings && m_pSettings->ReFilterLog ? TRUE : FALSE;
        if (d.GetCommandState(id).enabled) d.OnDetailLevel(id);
        return;
    }
    if (id == kFileNew || id == kFileOpen) {
        const std::function<void()>& work = id == kFileNew ? m_newDocument : m_openFile;
        if (work) d.DoOutsideRun(work);
        return;
    }
    if (id >= ZuCmd::NewFirst && id <= ZuCmd::NewLast) {
        // Only the flowchart template exists: the other New commands do nothing.
        if (id == ZuCmd::NewFirst && m_newDocument) d.DoOutsideRun(m_newDocument);
        return;
    }
    if (id >= ZuCmd::RecentFirst && id <= ZuCmd::RecentLast) {
        const CString path = GetRecentFile(id - ZuCmd::RecentFirst);
        if (ZuIsCaptureRecentFile(path)) {
            if (m_importCapture) d.DoOutsideRun([this, path] { m_importCapture(path); });
        } else if (!path.IsEmpty() && m_openDocument) {
            d.DoOutsideRun([this, path] { m_openDocument(path); });
        }
        return;
    }
    event.Skip();
}

void CZuApp::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const CZuCommandState st = m_pDriver->GetCommandState(event.GetId());
    if (!st.handled) {
        event.Skip();
        return;
    }
    event.Enable(st.enabled);
    const int32_t id = event.GetId();
    if (id == ZuCmd::CheckConstraints || id == ZuCmd::ShowTimestamps ||
        (id >= ZuCmd::DetailFirst && id <= ZuCmd::DetailLast))
        event.Check(st.checked);
    if (id >= ZuCmd::DetailFirst && id <= ZuCmd::DetailLast) {
        // The level's name and description in a menu, "Details level: ..." on another control.
        const int32_t level = ZuDetailLevelOfCommand(id);
        const bool menu = !event.GetEventObject() || wxDynamicCast(event.GetEventObject(), wxMenu);
        const CString text =
            menu ? ZuDetailLevelMenuText(level, GetEngineKind() == 0) : ZuDetailLevelControlText(level);
        if (!text.IsEmpty()) event.SetText(ZuWx(text));
    }
}

void CZuApp::ApplyCommandLine(const CZuCmdLineInfo& info, const CString& programDir)
{
    const CZuSessionValues values = CZuSessionValues::FromCommandLine(info, programDir, ZuReadStoredVerbosity());
    values.ApplyTo(*m_pDriver);
    m_bSaveAfterLoad = values.saveAfterLoad;
    m_bPreserveClipboard = values.preserveClipboard;
}

void CZuApp::IdleIncludeCheck()
{
    if (!ZuGetMainFrame()) return;
    m_pDriver->OnIdleIncludeCheck(ZuGetTickCount(), [](const CString& question) {
        return ZuMessageBox(question, MB_YESNO | MB_ICONINFORMATION, IDNO) == IDYES;
    });
}

bool CZuApp::OnExceptionInMainLoop()
{
    ZuReportCurrentException();
    return true;
}

namespace {

[[noreturn]] void RaiseProbeFault(const std::string& kind)
{
    if (kind == "library") {
        CExceptionEx e;
        e.SetMessageText("The fault probe raised a class-library error.");
        throw e;
    }
    if (kind == "standard") throw std::runtime_error("The fault probe raised a standard error.");
    throw 0;
}

} // namespace

int CZuApp::FilterEvent(wxEvent& event)
{
    if (m_faultProbe.empty() || event.GetEventType() != wxEVT_MENU || event.GetId() != ZuToWxId(ZuCmd::About))
        return CWinAppEx2::FilterEvent(event);
    const size_t colon = m_faultProbe.find(':');
    const std::string kind = m_faultProbe.substr(0, colon);
    if (colon != std::string::npos && m_faultProbe.compare(colon + 1, std::string::npos, "queued") == 0)
        CallAfter([kind] { RaiseProbeFault(kind); });
    else
        RaiseProbeFault(kind);
    return Event_Processed;
}

void CZuApp::ProcessPendingEvents()
{
    // The toolkit runs queued calls and events from its idle time, outside the guard it keeps
    // around the handlers of the events it dispatches itself.
    try {
        CWinAppEx2::ProcessPendingEvents();
    } catch (...) {
        ZuReportCurrentException();
    }
}

void CZuApp::OnUnhandledException()
{
    // A box belongs to the user-interface thread; another thread's error is only written out.
    if (!wxThread::IsMain()) {
        CWinAppEx2::OnUnhandledException();
        return;
    }
    ZuReportCurrentException();
}

BOOL CZuApp::OnIdle(LONG count)
{
    if (count != -1) IdleIncludeCheck();
    return CWinAppEx2::OnIdle(count);
}

void CZuApp::OnFrameClose(wxCloseEvent& event)
{
    wxWindow* frame = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!m_pDriver->IsInsideRun()) {
        event.Skip();
        return;
    }
    // The engine still uses the document: the frame closes after the run has returned.
    if (event.CanVeto()) event.Veto();
    m_pDriver->DoOutsideRun([frame] {
        if (frame) frame->GetEventHandler()->CallAfter([frame] { frame->Close(true); });
    });
}

CZuApp* ZuGetApp()
{
    return dynamic_cast<CZuApp*>(wxApp::GetInstance());
}

wxFrame* ZuGetMainFrame()
{
    wxApp* app = wxApp::GetInstance() ? wxTheApp : nullptr;
    // dynamic_cast: the top window may be a dialog.
    return app ? dynamic_cast<wxFrame*>(app->GetTopWindow()) : nullptr;
}

CZuSDL* ZuGetFlowchartModel()
{
    CZuApp* app = ZuGetApp();
    if (!app || !app->GetDriver().IsFlowchartKind()) return nullptr;
    CZuRunDocument* doc = app->GetDocSDL();
    return doc ? doc->model : nullptr;
}

CZuEngine::CUDVars* ZuGetFlowchartVars()
{
    CZuSDL* model = ZuGetFlowchartModel();
    return model ? &model->m_Nodes.m_UDVars : nullptr;
}

CZuEngine::CUDVars* ZuGetFlowchartAllVars()
{
    CZuSDL* model = ZuGetFlowchartModel();
    return model ? &model->m_IncludeDefs.m_AllVars : nullptr;
}

void CZuApp::NewDocument(int32_t kind)
{
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager) return;
    std::vector<wxDocTemplate*> templates;
    std::vector<bool> flowchart;
    for (wxObject* o : manager->GetTemplates()) {
        auto* t = static_cast<wxDocTemplate*>(o);
        templates.push_back(t);
        flowchart.push_back(t->GetDocClassInfo() == CLASSINFO(CZuFlowchartDocument));
    }
    const int32_t pick = ZuPickNewDocumentTemplate(kind, flowchart);
    if (pick < 0) return;
    if (auto* own = dynamic_cast<CSingleDocTemplateSDIsInSameFrame*>(templates[size_t(pick)]))
        own->OpenDocumentFile(nullptr, TRUE, TRUE);
}

bool CZuApp::SaveDocument(CZuFlowchartDocument* doc)
{
    if (!doc) return false;
    CZuSaveServices s;
    s.frameworkSave = [doc](const CString& path) {
        return path.IsEmpty() ? doc->SaveAs() : doc->OnSaveDocument(ZuWx(path));
    };
    s.documentPath = [doc] { return doc->GetPath(); };
    s.setScriptPath = [](const CString& path) {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->SetOutputScriptPath(path);
    };
    return ZuSaveDocument(doc->GetPath(), s);
}

void CZuApp::OnDocumentShown(CZuFlowchartDocument* doc)
{
    CZuDocumentShownServices s;
    s.objectBrowserEmpty = m_objectBrowserEmpty;
    s.fillObjectBrowser = m_fillObjectBrowser;
    s.showPaletteBar = [](bool show) {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->ShowPaletteBar(show);
    };
    s.importClipboardSequence = m_importClipboardSequence;
    s.saveDocument = [this, doc] { return SaveDocument(doc); };
    s.setOutputLayout = [](bool flowchart) {
        if (CZuMainFrame* frame = ZuGetZuMainFrame()) frame->SetOutputLayout(flowchart);
    };
    ZuOnDocumentShown(s, GetEngineKind() == 0, m_bSaveAfterLoad != FALSE);
    // A selection the user makes while a run is paused stays when the run goes on.
    if (CZuViewSDLSheet* view = ZuGetSheetView())
        view->m_onUserSelection = [] {
            CZuApp* app = ZuGetApp();
            CZuRunDocument* run = app ? app->GetDocSDL() : nullptr;
            if (run && app->IsPaused()) run->selectionChanged = true;
        };
}
