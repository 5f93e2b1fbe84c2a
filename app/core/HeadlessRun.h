// The run of a flowchart without a display: the process's one-time protocol set-up, the folders
// the program reads its examples from, and one run whose log events go to a log file and to a
// stream as one line each.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <cstdio>

class CPr_NWK;
class CZuCmdLineInfo;

// The one-time protocol set-up: the provider set is built with the flags 0x171C (with the
// builders of this program installed), the script-function extender is attached with its
// functions, and the registry is finished with 0x131C. Later calls answer the same provider.
CPr_NWK& ZuProtocolSetUp();

// The install folder: the registry's General/Path when set, else <program folder>/../share/marlowin
// when it exists, else the program's folder. The Examples folder is the install folder plus
// "/Examples"; the example that a run takes when no flowchart is named is NTP-Time-Poll.qdl there.
CString ZuGetInstallFolder(const CString& programDir);
CString ZuGetExamplesFolder(const CString& programDir);
CString ZuGetDefaultExample(const CString& programDir);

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
class CZuSDL;
int ZuRunHeadlessModel(CZuSDL& model, const ZuHeadlessRun& run, bool compileFirst, CString& failure);

// The command-line entry of the run: --run with the options of the command line (the named
// flowchart, else the default example); answers the process exit code.
int ZuRunFromCommandLine(const CZuCmdLineInfo& info, const CString& programDir);
