#include "app/core/HeadlessRun.h"

#include "app/core/CmdLineInfo.h"
#include "engine/extender/ScrAPIExtender.h"
#include "engine/instances/Kernel.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "flowchart/report/TextReport.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/texts/CellCopy.h"
#include "platform/Registry.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr DWORD kSetUpFlags = CZuProvider::flagsApplication; // 0x171C
constexpr DWORD kFinishFlags = 0x131C;

// Where the lines of one run go.
struct CRunOutput
{
    FILE* log = nullptr;
    FILE* echo = nullptr;
    int32_t errors = 0;
    std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::time_point::max();
    bool timedOut = false;

    void Line(const CString& text)
    {
        for (FILE* f : {log, echo}) {
            if (!f) continue;
            std::fputs(text.GetString(), f);
            std::fputc('\n', f);
            std::fflush(f);
        }
    }
};

// An event's line: the log prefix, then its text with line ends turned into blanks, so that one
// event is one line.
CString EventLine(const CZuEngine::CEvent& ev)
{
    std::string text = ev.FormatPrefix().GetString();
    std::string body = ev.m_text.GetText().GetString();
    if (body.empty()) body = ev.m_strText1.GetString();
    for (char& c : body)
        if (c == '\r' || c == '\n') c = ' ';
    text += body;
    return CString(text.c_str());
}

// Error events (the "Error" lines of the compile and the run).
constexpr DWORD kErrorEventKind = 15;

void OnEvent(void* data, const CZuEngine::CEvent& ev)
{
    auto* out = static_cast<CRunOutput*>(data);
    if (ev.m_nKind == kErrorEventKind) ++out->errors;
    out->Line(EventLine(ev));
}

int32_t OnPoll(void* data, int32_t, const CZuScriptPos*)
{
    auto* out = static_cast<CRunOutput*>(data);
    if (std::chrono::steady_clock::now() < out->giveUp) return 0;
    out->timedOut = true;
    return 2;
}

CString RegistryInstallPath()
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    const CString key = CString("Software/") + "Tessvar/Marlowin/General";
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, key.GetString(), "Path", type, data)) return CString();
    if (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ) return CString();
    return CString(std::string(data.begin(), data.end()).c_str());
}

} // namespace

CPr_NWK& ZuProtocolSetUp()
{
    static CPr_NWK* provider = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        static CPr_NWK set;
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallDNSBuilder(&set);
        ZuInstallHTTPBuilder();
        ZuInstallFlowchartKernelSeams();
        ZuInstallNestedScriptLoader();
        ZuInstallCellCopyHooks();
        ZuInstallMSActionServices();
        ZuInstallTextReportHooks();
        set.Construct(CSockAddr(), CSockAddr(), kSetUpFlags | CZuProvider::flagNoFinish);
        static CScrAPIExtender extender;
        extender.Attach(&set.GetRegistry());
        set.GetRegistry().Finish(kFinishFlags);
        provider = &set;
    });
    return *provider;
}

CString ZuGetInstallFolder(const CString& programDir)
{
    const CString fromRegistry = RegistryInstallPath();
    if (!fromRegistry.IsEmpty()) return fromRegistry;
    std::error_code ec;
    const std::filesystem::path shared = std::filesystem::path(programDir.GetString()) / ".." / "share" / "marlowin";
    if (std::filesystem::is_directory(shared, ec))
        return CString(std::filesystem::weakly_canonical(shared, ec).string().c_str());
    return programDir;
}

CString ZuGetExamplesFolder(const CString& programDir)
{
    return ZuGetInstallFolder(programDir) + "/Examples";
}

CString ZuGetDefaultExample(const CString& programDir)
{
    return ZuGetExamplesFolder(programDir) + "/NTP-Time-Poll.qdl";
}

namespace {

// The log file and the limit of a run; false (exit code 2) when the log file cannot be written.
bool OpenOutput(const ZuHeadlessRun& run, CRunOutput& out, CString& failure)
{
    out.echo = run.echo;
    if (!run.outFile.IsEmpty()) {
        out.log = std::fopen(run.outFile.GetString(), "w");
        if (!out.log) {
            failure.Format("cannot write the log file \"%s\"", run.outFile.GetString());
            return false;
        }
    }
    if (run.limitSeconds > 0) out.giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(run.limitSeconds);
    return true;
}

void CloseOutput(CRunOutput& out)
{
    if (out.log) std::fclose(out.log);
    out.log = nullptr;
}

int CompileAndRun(CZuSDL& model, const ZuHeadlessRun& run, bool compileFirst, CRunOutput& out, CString& failure)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    if (compileFirst || !model.m_Compiled.bCompiledPresent) {
        ZuIncludeContext ctx;
        ctx.includeDirs.Copy(run.includeDirs);
        ctx.log = &OnEvent;
        ctx.logData = &out;
        ctx.poll = &OnPoll;
        ctx.pollData = &out;
        int32_t changed = 0;
        int32_t compiled = 0;
        try {
            compiled = CompileFlowchart(model, ctx, run.flowchart, true, &changed);
        } catch (const CException& e) {
            out.Line(CString("Compilation failed: ") + ZuGetExceptionText(e));
            compiled = 0;
        }
        if (!compiled || changed) out.Line(CString("Compilation ") + (compiled ? "succeeded" : "failed"));
        if (!compiled) {
            failure = "Compilation failed";
            return 1;
        }
    }

    CZuKernel kernel;
    kernel.SetProvider(&provider);
    CZuEngine::CExecuteArgs args;
    args.model = &model;
    args.docPath = run.flowchart;
    args.includeDirs.Copy(run.includeDirs);
    args.arguments.Copy(run.arguments);
    args.poll = &OnPoll;
    args.event = &OnEvent;
    args.context = &out;
    args.verbosity = run.verbosity;
    int32_t ok = 0;
    try {
        ok = kernel.Execute(args);
    } catch (const CException& e) {
        out.Line(CString("run failed: ") + ZuGetExceptionText(e));
        ok = 0;
    }
    if (out.timedOut) {
        failure.Format("the run did not end within %d seconds", run.limitSeconds);
        out.Line(failure);
        return 1;
    }
    if (!ok || out.errors || kernel.IsRunFailed()) {
        failure = "the run failed";
        return 1;
    }
    return 0;
}

} // namespace

int ZuRunHeadless(const ZuHeadlessRun& run, CString& failure)
{
    CRunOutput out;
    if (!OpenOutput(run, out, failure)) return 2;
    CZuSDL model;
    int rc = 1;
    try {
        // The protocols first: the file names its PDU types and PCOs by their identifiers.
        ZuProtocolSetUp();
        ZuLoadSDLFile(run.flowchart, model);
        rc = CompileAndRun(model, run, true, out, failure);
    } catch (const CException& e) {
        failure.Format("cannot open the flowchart \"%s\": %s", run.flowchart.GetString(),
                       ZuGetExceptionText(e).GetString());
        out.Line(failure);
    }
    CloseOutput(out);
    return rc;
}

int ZuRunHeadlessModel(CZuSDL& model, const ZuHeadlessRun& run, bool compileFirst, CString& failure)
{
    CRunOutput out;
    if (!OpenOutput(run, out, failure)) return 2;
    const int rc = CompileAndRun(model, run, compileFirst, out, failure);
    CloseOutput(out);
    return rc;
}

int ZuRunFromCommandLine(const CZuCmdLineInfo& info, const CString& programDir)
{
    ZuHeadlessRun run;
    run.flowchart = info.m_strFileName.IsEmpty() ? ZuGetDefaultExample(programDir) : info.m_strFileName;
    run.outFile = info.m_strOutFile;
    CString message;
    run.verbosity = ZuParseVerbosity(info.m_strVerbosity, 2, message);
    if (!message.IsEmpty()) std::fprintf(stderr, "%s\n", message.GetString());
    run.arguments.Copy(info.m_arrArguments);
    CArrayEx<CString> dirMessages;
    run.includeDirs = ZuCheckIncludeDirs(info.m_arrIncludeDirs, programDir, dirMessages);
    for (const CString& m : dirMessages)
        std::fprintf(stderr, "%s\n", m.GetString());
    // The include list is the Examples folder (as the workbench's start-up sets it).
    run.includeDirs.Add(ZuGetExamplesFolder(programDir));
    CString failure;
    const int rc = ZuRunHeadless(run, failure);
    // The other failures are lines of the log already.
    if (rc == 2) std::fprintf(stderr, "%s\n", failure.GetString());
    return rc;
}
