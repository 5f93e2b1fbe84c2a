// The run driver of the application: the data of the application object that compile and run
// need, the run state, the run-control commands with their update rules, compile, run, step,
// pause and stop of the open flowchart, and the engine's poll, event and console callbacks. It
// knows no toolkit: the wx application and the run without a display give it their services
// (RunServices.h).
#pragma once

#include "app/core/IncludePaths.h"
#include "app/core/RunServices.h"
#include "app/core/RunState.h"

#include <functional>
#include <unordered_set>
#include <vector>

class CZuSDL;

// The open flowchart as the driver sees it.
struct CZuRunDocument
{
    CZuSDL* model = nullptr;
    CString path;
    // Whether the model's compiled part is up to date; a run compiles first when it is not.
    bool compiled = false;
    // The user changed the block selection since the last pause.
    bool selectionChanged = false;
};

// Whether the open flowchart needs no compile: compiled, and its model still holds the compiled
// part (an edit of the flowchart drops it).
bool ZuIsCompiled(const CZuRunDocument& doc);

// Cell coordinates as the key of the breakpoint map.
struct CZuCellCoordsHash
{
    size_t operator()(const CZuSDLCellCoords& c) const
    {
        return (static_cast<size_t>(static_cast<uint32_t>(c.nSheet)) * 0x9E3779B1u) ^
               (static_cast<size_t>(static_cast<uint32_t>(c.nCol)) << 16) ^ static_cast<size_t>(c.nRow);
    }
};
using CZuBreakpointMap = std::unordered_set<CZuSDLCellCoords, CZuCellCoordsHash>;

// The breakpoint map of a model: the coordinates of every placed cell whose breakpoint flag is set.
void ZuBuildBreakpointMap(const CZuSDL& model, CZuBreakpointMap& map);

// What a command's update handler decides.
struct CZuCommandState
{
    bool enabled = true;
    bool checked = false;
    // False: the handler leaves the item as it is.
    bool handled = true;
    // The item is to be deleted from the menu that shows it.
    bool remove = false;
};

class CZuRunDriver
{
public:
    CZuRunDriver(IZuRunEngine& engine, IZuRunOutput& output, IZuRunHost& host);
    CZuRunDriver(const CZuRunDriver&) = delete;
    CZuRunDriver& operator=(const CZuRunDriver&) = delete;
    ~CZuRunDriver();

    // The open flowchart document, or none.
    void SetDocument(CZuRunDocument* document) { m_pDocument = document; }
    CZuRunDocument* GetDocument() const { return m_pDocument; }
    CZuRunState& GetRunStateRecord() { return m_state; }
    int32_t GetRunState() const { return m_state.GetRunState(); }
    void SetRunState(int32_t state) { m_state.SetRunState(state); }
    bool IsBusy() const { return m_state.IsBusy(); }
    bool IsCompiling() const { return m_state.IsCompiling(); }
    bool IsPaused() const { return m_state.IsPaused(); }
    bool IsRunningOrPaused() const { return m_state.IsRunningOrPaused(); }
    int32_t GetEngineKind() const { return m_pEngine->GetLanguageKind(); }
    bool IsFlowchartKind() const { return GetEngineKind() == 0; }
    // Another engine or Output pane from now on (not while a run or compile is on).
    void SetEngine(IZuRunEngine& engine) { m_pEngine = &engine; }
    IZuRunEngine& GetEngine() const { return *m_pEngine; }
    void SetOutput(IZuRunOutput& output) { m_pOutput = &output; }
    // Inside the engine's Execute (also while the state is idle again during the unwinding).
    bool IsInsideRun() const { return m_nExecuteDepth > 0; }

    // When the run state is not idle asks whether to stop; OK stops (true), Cancel answers false.
    bool ConfirmStopScript();
    // The hard stop: the script's windows closed, the popup owner released, state stop requested.
    void StopScript();

    // Work that replaces or closes the document (Open, New, a recent file, closing the frame):
    // done at once outside a run; inside one the stop is asked first and, when confirmed, the
    // work is done after Execute has returned. False when the user kept the run going.
    bool DoOutsideRun(std::function<void()> work);

    // Commands.
    void OnRun();
    void OnStep();
    void OnPause();
    void OnStop() { StopScript(); }
    void OnCompile();
    void OnDetailLevel(int32_t id);
    void OnCheckConstraints() { m_bCheckConstraints = !m_bCheckConstraints; }
    void OnShowTimestamps() { m_bTimestamps = !m_bTimestamps; }
    // The update rule of a run-control command (Run, Step, Pause, Stop, Compile, the detail
    // levels, Check Constraints, Show Timestamps, Find in Files, both recompiles, New, Options,
    // About, Online Documentation, Import Capture); handled false for other ids.
    CZuCommandState GetCommandState(int32_t id) const;

    // Compiles the open flowchart; with the result flag the outcome line is written also on
    // success. Answers the compiler's success.
    bool CompileFlowchart(bool resultFlag);
    // The run driver behind Run and Step: a fresh start from idle, else a resume.
    void RunScript();

    // The includes of the open flowchart resolved again (the run state is compiling meanwhile and
    // the first message opens a new Output session); the include times are taken again.
    bool ResolveIncludes();
    // The folders stored names are resolved against: the document's path, the include directories.
    CZuIncludeFolders GetIncludeFolders() const;
    // The last-write times of the open flowchart's included names, kept for the idle check.
    void TakeIncludeTimes();
    const CArrayEx<int64_t>& GetIncludeTimes() const { return m_includeCheck.GetKeptTimes(); }
    // The include change check of one idle pass (tick in ms): only while idle, for a flowchart
    // document with a path; ask answers the reload question (true: reload).
    bool OnIdleIncludeCheck(DWORD tick, const std::function<bool(const CString& question)>& ask);

    // The engine's callbacks; data is the driver.
    static int32_t EnginePollProc(void* data, int32_t code, const CZuScriptPos* pos);
    static void EngineEventProc(void* data, const CZuEngine::CEvent& event);
    static int64_t EngineConsoleProc(void* data, int32_t code);
    int32_t Poll(int32_t code, const CZuScriptPos* pos);
    void Event(const CZuEngine::CEvent& event);
    int64_t Console(int32_t code);

    // Session values.
    int32_t m_nVerbosity = 2;
    BOOL m_bTimestamps = FALSE;
    BOOL m_bCheckConstraints = TRUE;
    BOOL m_bExitAfterRun = FALSE;
    BOOL m_bStartLogSession = FALSE;
    BOOL m_bReFilterLog = FALSE;
    BOOL m_bSearching = FALSE;
    BOOL m_bSearchInterrupt = FALSE;
    CString m_strOutFile;
    CArrayEx<CString> m_aIncludeDirs;
    CArrayEx<CString> m_aScriptArgs;
    // The Output pane's filter again for a new level (the settings' "ReFilterLog").
    std::function<void(int32_t)> m_refilter;

    // The last run: whether the engine was started, its answer, whether it raised, and whether
    // the Output pane could not be saved to the out file.
    struct CRunOutcome
    {
        bool started = false;
        bool compileFailed = false;
        int32_t executed = 0;
        bool raised = false;
        bool runFailed = false;
        bool saveFailed = false;
    };
    const CRunOutcome& GetLastRun() const { return m_lastRun; }
    const CZuBreakpointMap& GetBreakpoints() const { return m_breakpoints; }

private:
    bool ConsoleFromStdin() const;
    int32_t PollOffUIThread(int32_t code, const CZuScriptPos* pos);
    void RunDeferred();

    IZuRunEngine* m_pEngine;
    IZuRunOutput* m_pOutput;
    IZuRunHost& m_host;
    CZuRunDocument* m_pDocument = nullptr;
    CZuRunState m_state;
    CZuBreakpointMap m_breakpoints;
    CRunOutcome m_lastRun;
    int32_t m_nExecuteDepth = 0;
    std::vector<std::function<void()>> m_deferred;
    CZuIncludeChangeCheck m_includeCheck;
    bool m_bBlinkStarted = false;
    DWORD m_nLastBlinkTick = 0;
};

// Command ids of the run-control commands and the other application commands.
namespace ZuCmd {
constexpr int32_t Run = 32776;
constexpr int32_t Step = 32793;
constexpr int32_t Pause = 32777;
constexpr int32_t Stop = 32778;
constexpr int32_t Compile = 34848;
constexpr int32_t DetailFirst = 34912;
constexpr int32_t DetailLast = 34921;
constexpr int32_t CheckConstraints = 34928;
constexpr int32_t ShowTimestamps = 34968;
constexpr int32_t FindInFiles = 34958;
constexpr int32_t RecompileSelected = 32772;
constexpr int32_t RecompileFolder = 34956;
constexpr int32_t ImportCapture = 35008;
constexpr int32_t NewFirst = 34929;
constexpr int32_t NewLast = 34938;
constexpr int32_t RecentFirst = 57616;
constexpr int32_t RecentLast = 57631;
constexpr int32_t Options = 32779;
constexpr int32_t OnlineDocumentation = 57666;
constexpr int32_t About = 57664;
} // namespace ZuCmd

// The detail level of a detail-level command: its id minus 34913.
constexpr int32_t ZuDetailLevelOfCommand(int32_t id)
{
    return id - 34913;
}

// A recent-file entry: an empty path or a ".qdl" file (any case) opens as a flowchart (false);
// any other path is a capture to import (true).
bool ZuIsCaptureRecentFile(const CString& path);
