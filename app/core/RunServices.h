// What the run driver needs of the rest of the program, as three interfaces: the engine (compile
// and run), the Output and Watch panes, and the user interface around them (message pump,
// toolbar, sheet view, cursor, status bar, threads). The wx application implements them with its
// windows; the run without a display installs the line writer and a host without windows; the
// tests install recording fakes. Every operation has a default that does nothing.
#pragma once

#include "engine/core/Engine.h"
#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <functional>

class CZuSDL;

// The script engine as the driver uses it.
class IZuRunEngine
{
public:
    virtual ~IZuRunEngine() = default;
    // The language kind (the low four bits of the engine's flags); 0 is a flowchart.
    virtual int32_t GetLanguageKind() = 0;
    // The Output line counter back to 0 before a compile.
    virtual void ResetEventCounter() = 0;
    // Compiles the model (includes resolved again); changed tells whether the compiled part
    // differs from the one before. May raise the framework's exceptions.
    virtual int32_t Compile(CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs,
                            CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data,
                            int32_t& changed) = 0;
    // Resolves the model's includes again (included flowcharts, text includes, the combined
    // variable set with its included names); 1 when every include was resolved.
    virtual int32_t ResolveIncludes(CZuSDL& /*model*/, const CString& /*path*/, const CArrayEx<CString>& /*dirs*/,
                                    CZuEngine::CEventCallback /*event*/, CZuEngine::CPollCallback /*poll*/,
                                    void* /*data*/)
    {
        return 1;
    }
    // Runs the whole script; 1 when it succeeded. May raise the framework's exceptions.
    virtual int32_t Execute(const CZuEngine::CExecuteArgs& args) = 0;
    // Whether the run that just ended failed although Execute answered 1.
    virtual bool IsRunFailed() = 0;
    // Where the engine stands at a block: its current instance (none: null) and whether that
    // instance was created (1) or ended (2) at this block, else 0.
    virtual void* GetCurrentInstance(int32_t& createdOrEnded) = 0;
    // The engine that runs the scripts, where the Watch pane reads the instances and their
    // variables; none while there is none yet.
    virtual CZuEngine* GetScriptEngine() { return nullptr; }
};

// The Output pane, the Watch pane and the Output bar.
class IZuRunOutput
{
public:
    virtual ~IZuRunOutput() = default;
    // Clears the pane for a new session: flowchart columns or not, the script path, run or not.
    virtual void StartSession(bool /*flowchartLayout*/, const CString& /*path*/, bool /*run*/) {}
    virtual bool HasFlowchartLayout() { return true; }
    virtual void ShowBar() {}
    virtual void AppendEvent(const CZuEngine::CEvent& /*event*/) {}
    // A compile, status or listing line: type 0 failure, 1 success, 2 other.
    virtual void AddMessage(const CString& /*text*/, int32_t /*type*/) {}
    virtual void MarkBreakpointHit(const CZuSDLCellCoords& /*cell*/) {}
    virtual void BlinkWaitLine() {}
    virtual void EndWaitBlink() {}
    // Writes the pane as text; false with the reason when the file cannot be written.
    virtual bool SaveToFile(const CString& /*path*/, CString& /*error*/) { return true; }
    // The console input line: shown the first time; whether it holds text; its first character
    // taken off (-1 when empty).
    virtual bool HasConsoleInput() { return false; }
    virtual int32_t ReadConsoleChar() { return -1; }
    // The Watch pane.
    virtual bool WatchHasItems() { return false; }
    virtual void WatchResetForRun() {}
    virtual void WatchInstanceCreated(void* /*instance*/) {}
    virtual void WatchInstanceEnded(void* /*instance*/) {}
    virtual void WatchRefreshValues(void* /*instance*/) {}
};

// The user interface around a run.
class IZuRunHost
{
public:
    virtual ~IZuRunHost() = default;
    // The main frame exists (the run without a display counts its line writer as one).
    virtual bool HasMainFrame() { return true; }
    virtual bool IsUIThread() { return true; }
    // Runs fn on the user-interface thread and returns when it has run (the main frame's
    // synchronous engine-event message).
    virtual void SendToUIThread(const std::function<void()>& fn) { fn(); }
    // Pumps the user-interface thread's events for about ms milliseconds (0xFFFFFFFF: until
    // they are drained, waiting for events while paused).
    virtual void PumpMessagesFor(DWORD /*ms*/) {}
    // Off the user-interface thread: handles what waits for the calling thread; sleeps.
    virtual void DispatchThreadMessages() {}
    virtual void Sleep(DWORD /*ms*/) {}
    virtual DWORD TickCount();
    virtual void ResetIdle() {}
    // Toolbar: buttons brought up to date at once and repainted; the run indicator.
    virtual void UpdateToolbar() {}
    virtual void StartRunIndicator() {}
    virtual void BlinkRunIndicator() {}
    virtual void ShowRunIndicator() {}
    // Sheet view: selects and shows the cell as the current block (null: clears the selection);
    // whether exactly one block of the shown sheet is selected and carries a breakpoint.
    virtual void ShowCell(const CZuSDLCellCoords* /*cell*/) {}
    virtual bool IsSelectedBlockBreakpoint() { return false; }
    // The document changed by the compiler: marked modified, its views redrawn.
    virtual void DocumentChanged() {}
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    virtual void SetStatusText(const CString& /*text*/) {}
    virtual void SetIdlePrompt() {}
    // The popup owner: its keep flag; WM_CLOSE to the windows it owns.
    virtual void SetPopupOwnerKeep(bool /*keep*/) {}
    virtual void ClosePopupOwnedWindows() {}
    // The wait dialog exists, is visible and was cancelled.
    virtual bool IsWaitDialogCancelled() { return false; }
    // "This action will stop script execution!" with OK and Cancel; true for OK.
    virtual bool AskStopScript() { return true; }
    // A failure to save the Output pane, shown to the user (the run without "exit").
    virtual void ShowSaveFailure(const CString& /*error*/) {}
    // A failure to save the Output pane in a run with "exit": written to standard error.
    virtual void ReportSaveFailure(const CString& error);
    // WM_CLOSE posted to the main frame after a run with "exit".
    virtual void PostCloseMainFrame() {}
};
