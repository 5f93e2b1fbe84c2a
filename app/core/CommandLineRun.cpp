#include "app/core/CommandLineRun.h"

#include "app/core/CmdLineInfo.h"
#include "app/core/HeadlessRun.h"
#include "app/core/KernelEngine.h"
#include "app/core/NonStop.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "capture/file/CaptureFile.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"

#include <chrono>

namespace {

// The host of a run without windows: nothing to pump; a run that passes its time limit is stopped
// as the Stop command stops it.
class CHeadlessHost : public IZuRunHost
{
public:
    void PumpMessagesFor(DWORD) override
    {
        if (m_timedOut || !m_driver || std::chrono::steady_clock::now() < m_giveUp) return;
        m_timedOut = true;
        m_driver->StopScript();
    }
    void ReportSaveFailure(const CString& error) override { m_saveFailure = error; }

    CZuRunDriver* m_driver = nullptr;
    std::chrono::steady_clock::time_point m_giveUp = std::chrono::steady_clock::time_point::max();
    bool m_timedOut = false;
    CString m_saveFailure;
};

int RunModel(CZuSDL& model, const ZuHeadlessRun& run, bool compiled, CZuLineWriterOutput& out, CString& failure)
{
    CZuKernelRunEngine engine;
    CHeadlessHost host;
    CZuRunDriver driver(engine, out, host);
    host.m_driver = &driver;
    if (run.limitSeconds > 0) host.m_giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(run.limitSeconds);
    driver.GetRunStateRecord().EnableLock();
    driver.m_nVerbosity = run.verbosity;
    driver.m_aIncludeDirs.Copy(run.includeDirs);
    driver.m_aScriptArgs.Copy(run.arguments);
    driver.m_strOutFile = run.outFile;
    driver.m_bExitAfterRun = TRUE;
    CZuRunDocument document;
    document.model = &model;
    document.path = run.flowchart;
    document.compiled = compiled;
    driver.SetDocument(&document);
    driver.OnRun();
    const CZuRunDriver::CRunOutcome& last = driver.GetLastRun();
    if (last.compileFailed || !last.started) {
        failure = "Compilation failed";
        return 1;
    }
    if (host.m_timedOut) {
        failure.Format("the run did not end within %d seconds", run.limitSeconds);
        out.AddMessage(failure, 0);
        return 1;
    }
    if (last.saveFailed) {
        failure = host.m_saveFailure;
        return 2;
    }
    if (!last.executed || last.raised || last.runFailed || out.GetErrorCount()) {
        failure = "the run failed";
        return 1;
    }
    return 0;
}

// The out file closed at the end of the run; a write that did not reach it is exit code 2.
int Finish(CZuLineWriterOutput& out, int rc, CString& failure)
{
    CString closeFailure;
    if (!out.Close(closeFailure)) {
        failure = closeFailure;
        return 2;
    }
    return rc;
}

} // namespace

int ZuRunHeadless(const ZuHeadlessRun& run, CString& failure)
{
    CZuLineWriterOutput out;
    if (!out.Open(run.outFile, run.echo, failure)) return 2;
    CZuSDL model;
    int rc = 1;
    // A capture becomes a flowchart through the import in the window, never by a run.
    if (ZuIsCaptureRecentFile(run.flowchart) && ZuIsCaptureFile(run.flowchart)) {
        failure.Format("cannot open the flowchart \"%s\": the file is a packet capture; File > Import Capture... in "
                       "the window makes a flowchart of it",
                       run.flowchart.GetString());
        out.AddMessage(failure, 0);
        return Finish(out, 1, failure);
    }
    try {
        // The protocols first: the file names its PDU types and PCOs by their identifiers.
        ZuProtocolSetUp();
        ZuLoadSDLFile(run.flowchart, model);
    } catch (const CException& e) {
        failure.Format("cannot open the flowchart \"%s\": %s", run.flowchart.GetString(),
                       ZuGetExceptionText(e).GetString());
        out.AddMessage(failure, 0);
        return Finish(out, 1, failure);
    }
    // A loaded file is compiled again by this program before it runs.
    rc = RunModel(model, run, false, out, failure);
    return Finish(out, rc, failure);
}

int ZuRunHeadlessModel(CZuSDL& model, const ZuHeadlessRun& run, bool compileFirst, CString& failure)
{
    CZuLineWriterOutput out;
    if (!out.Open(run.outFile, run.echo, failure)) return 2;
    const int rc = RunModel(model, run, !compileFirst && model.m_Compiled.bCompiledPresent, out, failure);
    return Finish(out, rc, failure);
}

CZuSessionValues CZuSessionValues::FromCommandLine(const CZuCmdLineInfo& info, const CString& programDir,
                                                   int32_t storedVerbosity)
{
    CZuSessionValues v;
    // With "nonstop" not even the messages of the command line wait for a click.
    v.nonStop = info.m_bNonStop;
    if (v.nonStop) ZuInstallNonStopMessageBoxes();
    CString message;
    v.verbosity = ZuParseVerbosity(info.m_strVerbosity, storedVerbosity, message);
    if (!message.IsEmpty()) ZuMessageBox(message, MB_OK, IDOK);
    v.outFile = info.m_strOutFile;
    v.arguments.Copy(info.m_arrArguments);
    CArrayEx<CString> dirMessages;
    v.includeDirs = ZuCheckIncludeDirs(info.m_arrIncludeDirs, programDir, dirMessages);
    for (const CString& m : dirMessages)
        ZuMessageBox(m, MB_OK, IDOK);
    // The directories given stay, followed by the Examples folder.
    v.includeDirs.Add(ZuGetExamplesFolder(programDir));
    v.exitAfterRun = info.m_bExit;
    v.saveAfterLoad = info.m_bSave;
    v.preserveClipboard = info.m_bPreserveClipboard;
    return v;
}

void CZuSessionValues::ApplyTo(CZuRunDriver& driver) const
{
    driver.m_nVerbosity = verbosity;
    driver.m_strOutFile = outFile;
    driver.m_aScriptArgs.Copy(arguments);
    driver.m_aIncludeDirs.Copy(includeDirs);
    driver.m_bExitAfterRun = exitAfterRun;
}

int ZuRunFromCommandLine(const CZuCmdLineInfo& info, const CString& programDir)
{
    // The run without a display keeps the detail level 2 when the command line names none.
    const CZuSessionValues values = CZuSessionValues::FromCommandLine(info, programDir, 2);
    ZuHeadlessRun run;
    run.flowchart = info.m_strFileName.IsEmpty() ? ZuGetDefaultExample(programDir) : info.m_strFileName;
    run.outFile = values.outFile;
    run.verbosity = values.verbosity;
    run.arguments.Copy(values.arguments);
    run.includeDirs.Copy(values.includeDirs);
    CString failure;
    const int rc = ZuRunHeadless(run, failure);
    // The other failures are lines of the log already.
    if (rc == 2) std::fprintf(stderr, "%s\n", failure.GetString());
    return rc;
}
