#include "app/core/RunDriver.h"

#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/TickCount.h"

#include <sys/stat.h>

#include <cstdio>
#include <strings.h>
#include <utility>

namespace {
constexpr DWORD kPumpSlice = 10;
constexpr DWORD kPumpNoLimit = 0xFFFFFFFF;
constexpr DWORD kBlinkInterval = 250;
constexpr DWORD kOffThreadPauseSleep = 50;
constexpr DWORD kErrorEventKind = 15;
// The status text of a fresh start (string 61295).
constexpr const char* kClearingLog = "Clearing log. Please wait...";

// Counts a piece of work of the driver (a compile or a run) for its scope.
class CDepth
{
public:
    explicit CDepth(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~CDepth() { --m_depth; }
    CDepth(const CDepth&) = delete;
    CDepth& operator=(const CDepth&) = delete;

private:
    int32_t& m_depth;
};
} // namespace

DWORD IZuRunHost::TickCount()
{
    return ZuGetTickCount();
}

void IZuRunHost::ReportSaveFailure(const CString& error)
{
    std::fprintf(stderr, "%s\n", error.GetString());
}

void ZuBuildBreakpointMap(const CZuSDL& model, CZuBreakpointMap& map)
{
    map.clear();
    const CZuTIDArray<CZuSDLCell>& cells = model.m_Nodes.m_Cells;
    for (int32_t i = 0; i < cells.GetSize(); ++i) {
        const CZuSDLCell* cell = cells[i];
        if (!cell || !cell->m_Breakpoint) continue;
        CZuSDLDefSrc defSrc;
        const CZuSDLCellCoords coords = model.GetCellCoords(cell->m_TID, defSrc);
        if (!coords.IsNull()) map.insert(coords);
    }
}

bool ZuIsCaptureRecentFile(const CString& path)
{
    if (path.IsEmpty()) return false;
    const std::string p = path.GetString();
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return !(hasExt && strcasecmp(p.c_str() + dot, ".qdl") == 0);
}

CZuRunDriver::CZuRunDriver(IZuRunEngine& engine, IZuRunOutput& output, IZuRunHost& host)
    : m_pEngine(&engine), m_pOutput(&output), m_host(host)
{
}

CZuRunDriver::~CZuRunDriver() = default;

bool CZuRunDriver::ConfirmStopScript()
{
    if (m_state.GetRunState() == kZuRunIdle) return true;
    if (!m_host.AskStopScript()) return false;
    StopScript();
    return true;
}

void CZuRunDriver::StopScript()
{
    m_host.ClosePopupOwnedWindows();
    m_host.SetPopupOwnerKeep(false);
    m_state.SetRunState(kZuRunStopRequested);
    m_host.UpdateToolbar();
}

bool CZuRunDriver::DoOutsideRun(std::function<void()> work)
{
    if (m_nExecuteDepth == 0) {
        work();
        return true;
    }
    // The engine (or the compiler) still uses the document further down the call stack: the
    // work waits until it has returned.
    if (!ConfirmStopScript()) return false;
    m_deferred.push_back(std::move(work));
    return true;
}

void CZuRunDriver::RunDeferred()
{
    if (m_nExecuteDepth != 0) return;
    std::vector<std::function<void()>> work;
    work.swap(m_deferred);
    for (auto& w : work)
        w();
}

void CZuRunDriver::OnRun()
{
    if (!GetCommandState(ZuCmd::Run).enabled) return;
    m_state.SetStepFlag(FALSE);
    RunScript();
}

void CZuRunDriver::OnStep()
{
    if (!GetCommandState(ZuCmd::Step).enabled) return;
    m_state.SetStepFlag(TRUE);
    RunScript();
}

void CZuRunDriver::OnPause()
{
    if (m_state.GetRunState() == kZuRunIdle) return;
    m_state.SetRunState(kZuRunPaused);
    // Going on asks whether the user changed the selection since this pause, not since an earlier
    // one.
    if (m_pDocument) m_pDocument->selectionChanged = false;
    m_host.UpdateToolbar();
    m_pOutput->EndWaitBlink();
    m_pOutput->WatchRefreshValues(nullptr);
    m_host.ShowRunIndicator();
}

void CZuRunDriver::OnCompile()
{
    if (!GetCommandState(ZuCmd::Compile).enabled) return;
    m_host.BeginWaitCursor();
    m_pOutput->StartSession(true, m_pDocument ? m_pDocument->path : CString(), false);
    m_pOutput->ShowBar();
    CompileFlowchart(true);
    m_host.EndWaitCursor();
}

void CZuRunDriver::OnDetailLevel(int32_t id)
{
    if (id < ZuCmd::DetailFirst || id > ZuCmd::DetailLast) return;
    const int32_t level = ZuDetailLevelOfCommand(id);
    // Level 4 is never a detail level; its id is in no menu.
    if (level == 4) return;
    const int32_t old = m_nVerbosity;
    m_nVerbosity = level;
    if (old != level && m_bReFilterLog && m_refilter) m_refilter(level);
}

CZuCommandState CZuRunDriver::GetCommandState(int32_t id) const
{
    const int32_t s = m_state.GetRunState();
    const bool idle = s == kZuRunIdle;
    // A fresh start, a compile or a recompile never begins inside a run or a search.
    const bool startable = idle && m_nExecuteDepth == 0 && !m_bSearching;
    const bool flowchart = m_pEngine->GetLanguageKind() == 0;
    CZuCommandState st;
    switch (id) {
    case ZuCmd::Run:
    case ZuCmd::Step: st.enabled = (startable || s == kZuRunPaused) && flowchart; return st;
    case ZuCmd::Pause: st.enabled = s == kZuRunRunning; return st;
    case ZuCmd::Stop: st.enabled = s == kZuRunRunning || s == kZuRunPaused || s == kZuRunRecompiling; return st;
    case ZuCmd::Compile:
        st.enabled = startable && flowchart && m_pDocument && m_pDocument->model && !ZuIsCompiled(*m_pDocument);
        return st;
    case ZuCmd::CheckConstraints:
        st.enabled = idle;
        st.checked = m_bCheckConstraints != 0;
        return st;
    case ZuCmd::ShowTimestamps:
        st.enabled = idle;
        st.checked = m_bTimestamps != 0;
        return st;
    case ZuCmd::FindInFiles: st.enabled = !m_bSearching && m_nExecuteDepth == 0; return st;
    case ZuCmd::RecompileSelected:
    case ZuCmd::RecompileFolder: st.enabled = startable; return st;
    case ZuCmd::ImportCapture: st.handled = false; return st;
    case ZuCmd::Options:
    case ZuCmd::OnlineDocumentation:
    case ZuCmd::About: return st;
    default: break;
    }
    if (id >= ZuCmd::DetailFirst && id <= ZuCmd::DetailLast) {
        st.enabled = idle;
        st.checked = ZuDetailLevelOfCommand(id) == m_nVerbosity;
        return st;
    }
    if (id >= ZuCmd::NewFirst && id <= ZuCmd::NewLast) {
        st.remove = id == ZuCmd::NewFirst + 1;
        return st;
    }
    st.handled = false;
    return st;
}

bool ZuIsCompiled(const CZuRunDocument& doc)
{
    return doc.compiled && doc.model && doc.model->m_Compiled.bCompiledPresent;
}

bool CZuRunDriver::CompileFlowchart(bool resultFlag)
{
    if (!m_pDocument || !m_pDocument->model) return false;
    CZuRunDocument& doc = *m_pDocument;
    int32_t ok = 0;
    {
        CDepth depth(m_nExecuteDepth);
        m_pEngine->ResetEventCounter();
        m_state.SetRunState(kZuRunCompiling);
        m_host.UpdateToolbar();
        int32_t changed = 0;
        try {
            ok = m_pEngine->Compile(*doc.model, doc.path, m_aIncludeDirs, &EngineEventProc, &EnginePollProc, this,
                                    changed);
        } catch (const CException& e) {
            m_pOutput->AddMessage(CString("Compilation failed: ") + ZuGetExceptionText(e), 0);
            ok = 0;
        }
        if (!doc.path.IsEmpty()) TakeIncludeTimes();
        if (changed) m_host.DocumentChanged();
        // A stop asked during the compile (the document is to be replaced or closed) leaves the
        // model uncompiled for the run that follows.
        if (m_state.GetRunState() == kZuRunStopRequested) ok = 0;
        doc.compiled = ok != 0;
        if (!ok || resultFlag)
            m_pOutput->AddMessage(CString("Compilation ") + (ok ? "succeeded" : "failed"), ok ? 1 : 0);
        m_state.SetRunState(kZuRunIdle);
        m_host.UpdateToolbar();
    }
    RunDeferred();
    return ok != 0;
}

void CZuRunDriver::RunScript()
{
    const int32_t s = m_state.GetRunState();
    const bool fresh = s == kZuRunIdle;
    // No second run inside a run, a compile or a search.
    if (fresh && (m_nExecuteDepth != 0 || m_bSearching)) return;
    if (!fresh && s != kZuRunPaused) return;
    const bool flowchart = m_pEngine->GetLanguageKind() == 0;
    CZuRunDocument* doc = flowchart ? m_pDocument : nullptr;
    if (fresh) {
        m_lastRun = CRunOutcome();
        const bool needCompile = doc && doc->model && !ZuIsCompiled(*doc);
        const CString status(kClearingLog);
        const bool showStatus = !status.IsEmpty();
        if (showStatus) {
            m_host.BeginWaitCursor();
            m_host.SetStatusText(status);
        }
        m_pOutput->StartSession(flowchart, doc ? doc->path : CString(), true);
        m_pOutput->ShowBar();
        if (m_pOutput->WatchHasItems()) m_pOutput->WatchResetForRun();
        if (doc) {
            if (needCompile && !CompileFlowchart(false)) {
                m_host.SetIdlePrompt();
                if (showStatus) m_host.EndWaitCursor();
                m_lastRun.compileFailed = true;
                return;
            }
            if (doc->model) ZuBuildBreakpointMap(*doc->model, m_breakpoints);
            if (m_host.IsSelectedBlockBreakpoint()) m_host.ShowCell(nullptr);
        }
        m_host.StartRunIndicator();
        if (showStatus) {
            m_host.SetIdlePrompt();
            m_host.EndWaitCursor();
        }
    } else if (flowchart && !m_state.GetStepFlag() && doc && !doc->selectionChanged) {
        m_host.ShowCell(nullptr);
    }
    m_state.SetRunState(kZuRunRunning);
    m_host.UpdateToolbar();
    // A resume ends here: the engine waits in the poll further down the stack and goes on.
    if (!fresh) return;

    m_host.ResetIdle();
    m_host.SetPopupOwnerKeep(true);
    CZuEngine::CExecuteArgs args;
    args.model = doc ? doc->model : nullptr;
    args.docPath = doc ? doc->path : CString();
    args.includeDirs.Copy(m_aIncludeDirs);
    args.arguments.Copy(m_aScriptArgs);
    args.poll = &EnginePollProc;
    args.event = &EngineEventProc;
    args.console = &EngineConsoleProc;
    args.context = this;
    args.verbosity = m_nVerbosity;
    args.timestamps = m_bTimestamps;
    args.checkConstraints = m_bCheckConstraints;
    m_lastRun.started = true;
    {
        CDepth depth(m_nExecuteDepth);
        try {
            m_lastRun.executed = m_pEngine->Execute(args);
        } catch (const CException& e) {
            m_pOutput->AddMessage(CString("run failed: ") + ZuGetExceptionText(e), 0);
            m_lastRun.raised = true;
            m_lastRun.executed = 0;
        }
        m_lastRun.runFailed = m_pEngine->IsRunFailed();
        m_state.SetRunState(kZuRunIdle);
        if (doc) {
            m_pOutput->EndWaitBlink();
            m_host.ShowRunIndicator();
            m_host.UpdateToolbar();
            if (!m_strOutFile.IsEmpty()) {
                CString error;
                if (!m_pOutput->SaveToFile(m_strOutFile, error)) {
                    m_lastRun.saveFailed = true;
                    if (error.IsEmpty()) error.Format("Error writing file \"%s\"", m_strOutFile.GetString());
                    // Nobody closes a box in a run that ends by itself: the reason goes to
                    // standard error and the exit code tells.
                    if (m_bExitAfterRun)
                        m_host.ReportSaveFailure(error);
                    else
                        m_host.ShowSaveFailure(error);
                }
            }
            if (m_bExitAfterRun) m_host.PostCloseMainFrame();
        }
    }
    RunDeferred();
}

CZuIncludeFolders CZuRunDriver::GetIncludeFolders() const
{
    CZuIncludeFolders folders;
    if (m_pDocument) folders.documentPath = m_pDocument->path;
    folders.includeDirs.Copy(m_aIncludeDirs);
    return folders;
}

void CZuRunDriver::TakeIncludeTimes()
{
    CArrayEx<int64_t> times;
    if (m_pDocument && m_pDocument->model)
        ZuGetIncludeTimes(m_pDocument->model->m_IncludeDefs.m_IncPaths, GetIncludeFolders(), times);
    m_includeCheck.SetKeptTimes(times);
}

bool CZuRunDriver::ResolveIncludes()
{
    if (!m_pDocument || !m_pDocument->model) return false;
    int32_t ok = 0;
    {
        CDepth depth(m_nExecuteDepth);
        const int32_t kept = m_state.GetRunState();
        m_state.SetRunState(kZuRunCompiling);
        m_host.UpdateToolbar();
        m_host.BeginWaitCursor();
        m_bStartLogSession = TRUE;
        try {
            ok = m_pEngine->ResolveIncludes(*m_pDocument->model, m_pDocument->path, m_aIncludeDirs, &EngineEventProc,
                                            &EnginePollProc, this);
        } catch (const CException& e) {
            m_pOutput->AddMessage(ZuGetExceptionText(e), 0);
            ok = 0;
        }
        m_bStartLogSession = FALSE;
        if (!m_pDocument->path.IsEmpty()) TakeIncludeTimes();
        // The state it had before; a stop asked meanwhile stays asked while a run is on.
        const bool stopAsked = m_state.GetRunState() == kZuRunStopRequested;
        const bool runOn = kept == kZuRunRunning || kept == kZuRunPaused;
        m_state.SetRunState(stopAsked && runOn ? kZuRunStopRequested : kept);
        m_host.EndWaitCursor();
        m_host.UpdateToolbar();
    }
    RunDeferred();
    return ok != 0;
}

bool CZuRunDriver::OnIdleIncludeCheck(DWORD tick, const std::function<bool(const CString& question)>& ask)
{
    if (!m_pDocument || !m_pDocument->model || m_pEngine->GetLanguageKind() != 0 || m_nExecuteDepth != 0) return false;
    return m_includeCheck.OnIdle(tick, m_state.GetRunState() == kZuRunIdle,
                                 m_pDocument->model->m_IncludeDefs.m_IncPaths, GetIncludeFolders(), ask,
                                 [this] { ResolveIncludes(); });
}

int32_t CZuRunDriver::EnginePollProc(void* data, int32_t code, const CZuScriptPos* pos)
{
    return static_cast<CZuRunDriver*>(data)->Poll(code, pos);
}

void CZuRunDriver::EngineEventProc(void* data, const CZuEngine::CEvent& event)
{
    static_cast<CZuRunDriver*>(data)->Event(event);
}

int64_t CZuRunDriver::EngineConsoleProc(void* data, int32_t code)
{
    return static_cast<CZuRunDriver*>(data)->Console(code);
}

int32_t CZuRunDriver::Poll(int32_t code, const CZuScriptPos* pos)
{
    if (!m_host.IsUIThread()) return PollOffUIThread(code, pos);
    const int32_t kind = code & 0xF;
    if (kind == 3) {
        if (m_pEngine->GetLanguageKind() == 0) {
            if (pos && !m_breakpoints.empty() && m_breakpoints.count(pos->coords)) {
                m_pOutput->MarkBreakpointHit(pos->coords);
                m_state.SetStepFlag(TRUE);
            }
            if (m_pOutput->WatchHasItems()) {
                int32_t where = 0;
                if (void* instance = m_pEngine->GetCurrentInstance(where)) {
                    if (where == 1)
                        m_pOutput->WatchInstanceCreated(instance);
                    else if (where == 2)
                        m_pOutput->WatchInstanceEnded(instance);
                    else
                        m_pOutput->WatchRefreshValues(instance);
                }
            }
        }
        if (!m_state.GetStepFlag()) return 0;
        m_state.SetRunState(kZuRunPaused);
        if (m_pEngine->GetLanguageKind() == 0) {
            if (pos) m_host.ShowCell(&pos->coords);
            if (m_pDocument) m_pDocument->selectionChanged = false;
        }
    } else if (kind == 4) {
        m_host.PumpMessagesFor(kPumpSlice);
        return m_host.IsWaitDialogCancelled() ? 2 : 0;
    } else if (kind == 5) {
        m_host.PumpMessagesFor(kPumpSlice);
        return m_bSearchInterrupt ? 2 : 0;
    }
    bool pauseTookPlace = m_state.IsPaused();
    int32_t s = 0;
    for (;;) {
        m_host.PumpMessagesFor(m_state.IsPaused() ? kPumpNoLimit : kPumpSlice);
        s = m_state.GetRunState();
        if (s != kZuRunPaused) break;
        pauseTookPlace = true;
    }
    if (s == kZuRunRunning) {
        const DWORD now = m_host.TickCount();
        if (!m_bBlinkStarted || static_cast<DWORD>(now - m_nLastBlinkTick) >= kBlinkInterval) {
            m_bBlinkStarted = true;
            m_nLastBlinkTick = now;
            m_host.BlinkRunIndicator();
            m_pOutput->BlinkWaitLine();
        }
    }
    if (s == kZuRunRunning || s == kZuRunRecompiling) return pauseTookPlace ? 1 : 0;
    // A compile or an include resolution goes on; only a stop request ends it.
    if (s == kZuRunCompiling) return 0;
    return 2;
}

int32_t CZuRunDriver::PollOffUIThread(int32_t code, const CZuScriptPos* pos)
{
    const int32_t kind = code & 0xF;
    if (kind == 3) {
        if ((code & 0x200) && pos && m_pEngine->GetLanguageKind() == 0) {
            const CZuSDLCellCoords cell = pos->coords;
            m_host.SendToUIThread([this, cell] { m_pOutput->MarkBreakpointHit(cell); });
            m_state.SetStepFlag(TRUE);
        }
        CZuRunStateLock lock(m_state.GetLock());
        if (m_state.GetStepFlag()) m_state.SetRunState(kZuRunPaused);
    }
    m_host.DispatchThreadMessages();
    while (m_state.IsPaused())
        m_host.Sleep(kOffThreadPauseSleep);
    return m_state.GetRunState() == kZuRunRunning ? 0 : 2;
}

void CZuRunDriver::Event(const CZuEngine::CEvent& event)
{
    if (!m_host.HasMainFrame()) return;
    if (!m_host.IsUIThread()) {
        m_host.SendToUIThread([this, &event] { Event(event); });
        return;
    }
    if (m_bStartLogSession) {
        m_pOutput->StartSession(m_pOutput->HasFlowchartLayout(), m_pDocument ? m_pDocument->path : CString(), false);
        m_pOutput->ShowBar();
        m_bStartLogSession = FALSE;
    }
    m_pOutput->AppendEvent(event);
    if (event.m_nKind == kErrorEventKind) m_pOutput->ShowBar();
}

bool CZuRunDriver::ConsoleFromStdin() const
{
    // Standard input counts when it is a pipe, a socket or a file; a terminal or /dev/null
    // leaves the input to the Output pane's input line.
    struct stat st
    {
    };
    if (fstat(0, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode);
}

int64_t CZuRunDriver::Console(int32_t code)
{
    if (code == 0) {
        if (ConsoleFromStdin()) return std::feof(stdin) ? 0 : 1;
        return m_pOutput->HasConsoleInput() ? 1 : 0;
    }
    if (code == 1) {
        if (ConsoleFromStdin()) {
            const int c = std::fgetc(stdin);
            return c == EOF ? -1 : c;
        }
        return m_pOutput->ReadConsoleChar();
    }
    return 0;
}
