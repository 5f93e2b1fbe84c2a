// The run of a flowchart from the command line without a display: the run driver with the
// kernel engine, the line writer as its Output pane and a host without windows.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <cstdio>

class CZuCmdLineInfo;
class CZuRunDriver;
class CZuSDL;

// What the command line gives the session: the detail level (the stored level when none is
// given), the out file, the script's arguments, the include directories (those given, checked,
// then the Examples folder) and the flags. The texts "invalid verbosity" and "invalid include
// directory" are shown as messages while it is read (standard error without a user interface);
// with "nonstop" the message trap is installed first.
struct CZuSessionValues
{
    int32_t verbosity = 2;
    CString outFile;
    CArrayEx<CString> arguments;
    CArrayEx<CString> includeDirs;
    BOOL exitAfterRun = FALSE;
    BOOL saveAfterLoad = FALSE;
    BOOL preserveClipboard = FALSE;
    BOOL nonStop = FALSE;

    static CZuSessionValues FromCommandLine(const CZuCmdLineInfo& info, const CString& programDir,
                                            int32_t storedVerbosity);
    // Into the run driver.
    void ApplyTo(CZuRunDriver& driver) const;
};

// What a headless run needs: the flowchart, the log file (empty: none), the verbosity, the
// script's arguments and the include directories; echo receives every log line too (may be null).
struct ZuHeadlessRun
{
    CString flowchart;
    CString outFile;
    int32_t verbosity = 2;
    CArrayEx<CString> arguments;
    CArrayEx<CString> includeDirs;
    FILE* echo = stdout;
    // Real-time limit of the run in seconds (0: none); a run that passes it is stopped.
    int32_t limitSeconds = 0;
};

// Loads, compiles and runs the flowchart. Every log event of the compile and the run becomes one
// line. Answers the exit code: 0 only when the flowchart was compiled and ran without an error,
// 1 when it failed (the reason in failure and in the log), 2 when the log file cannot be written.
int ZuRunHeadless(const ZuHeadlessRun& run, CString& failure);

// Runs a flowchart already in memory: compiled first unless its compiled part is present and
// compileFirst is false. The same lines and exit codes as ZuRunHeadless (run.flowchart is the
// document path the run reports).
int ZuRunHeadlessModel(CZuSDL& model, const ZuHeadlessRun& run, bool compileFirst, CString& failure);

// The command-line entry of the run: --run with the options of the command line (the named
// flowchart, else the default example); answers the process exit code.
int ZuRunFromCommandLine(const CZuCmdLineInfo& info, const CString& programDir);
