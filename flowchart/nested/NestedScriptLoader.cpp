#include "flowchart/nested/NestedScriptLoader.h"

#include "engine/nested/NestedRun.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/document/DocSDL.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/FileHelpers.h"
#include "operations/names/ScriptPaths.h"

#include <sys/stat.h>

namespace {

bool ModifiedAt(const char* path, struct timespec& at)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    at = st.st_mtim;
    return true;
}

bool Later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

CString QuotedDirs(const CArrayEx<CString>& dirs)
{
    CString out;
    for (int64_t d = 0; d < dirs.GetSize(); ++d) {
        if (d > 0) out += " or ";
        out += "\"" + dirs[d] + "\"";
    }
    return out;
}

// Includes are resolved again only when the compile is given a poll callback.
int32_t NoPoll(void*, int32_t, const CZuScriptPos*)
{
    return 0;
}

// Lends the run's per-transceiver states to the kernel while the nested flowchart runs (its
// start collects the wait handles there), and takes them back.
class CRunStatesScope
{
public:
    explicit CRunStatesScope(CZuEngine* engine) : m_engine(engine), m_lent(false)
    {
        if (!engine->GetRunStates() && engine->GetTransceiverSet()) {
            engine->SetRunStates(&engine->GetTransceiverSet()->states);
            m_lent = true;
        }
    }
    CRunStatesScope(const CRunStatesScope&) = delete;
    CRunStatesScope& operator=(const CRunStatesScope&) = delete;
    ~CRunStatesScope()
    {
        if (m_lent) m_engine->SetRunStates(nullptr);
    }

private:
    CZuEngine* m_engine;
    bool m_lent;
};

} // namespace

bool ZuIsCompiledPartStale(const CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs)
{
    if (!model.m_Compiled.bCompiledPresent) return true;
    struct timespec own
    {
    };
    if (!ModifiedAt(path, own)) return false;
    for (int64_t i = 0; i < model.m_Compiled.includeNames.GetSize(); ++i) {
        CString include = model.m_Compiled.includeNames[i];
        struct timespec at
        {
        };
        if (!ResolveScriptPath(include, path, includeDirs, nullptr, true) || !ModifiedAt(include, at)) return true;
        if (Later(at, own)) return true;
    }
    return false;
}

int32_t ZuLoadNestedFlowchart(CString& path, const CString& referrer, const ZuIncludeContext& ctx, CZuSDL& model,
                              CString& error)
{
    const CString asNamed = ZuCleanPathText(path);
    if (!ResolveScriptPath(path, referrer, ctx.includeDirs, nullptr, true)) {
        error.Format("cannot run the script '%s': no such file next to the calling script", asNamed.GetString());
        if (ctx.includeDirs.GetSize() > 0)
            error.AppendFormat(" or in the include directories %s", QuotedDirs(ctx.includeDirs).GetString());
        return 0;
    }
    try {
        const auto load = ZuGetSDLFileHooks().loadFlowchartFile;
        if (!load) AfxThrowNotSupportedException();
        load(path, model);
    } catch (const CException& e) {
        error = ZuFormatLoadError(path, &e, model.m_Compiled.strText1, model.m_Compiled.strText2, CString(), CString());
        return 0;
    }
    if (ZuIsCompiledPartStale(model, path, ctx.includeDirs)) {
        ZuIncludeContext compile = ctx;
        if (!compile.poll) compile.poll = &NoPoll;
        bool compiled = false;
        try {
            compiled = CompileFlowchart(model, compile, path, false, nullptr) != 0;
        } catch (const CException& e) {
            error.Format("cannot run the script '%s': %s", path.GetString(), ZuGetExceptionText(e).GetString());
            return 0;
        }
        if (!compiled || !model.m_Compiled.bCompiledPresent) {
            error.Format("cannot run the script '%s': its compilation failed", path.GetString());
            return 0;
        }
    }
    return 1;
}

void ZuRunNestedFlowchart(CZuEngine* engine)
{
    const ZuNestedRunContext* run = ZuCurrentNestedRun();
    const CString referrer = run ? run->referrer : CString();
    const int32_t base = run ? run->baseInstance : 0;

    ZuIncludeContext ctx;
    ctx.includeDirs = engine->GetIncludeDirs();
    ctx.log = engine->GetEventCallback();
    ctx.logData = engine->GetCallbackData();
    ctx.poll = engine->GetPollCallback();
    ctx.pollData = engine->GetCallbackData();

    CZuSDL model;
    CString path = engine->GetDocumentPath();
    CString error;
    if (!ZuLoadNestedFlowchart(path, referrer, ctx, model, error))
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, error);
    // The script's own relative paths (its nested scripts) are resolved against its file.
    engine->SetDocumentPath(path);

    CRunStatesScope states(engine);
    engine->ResetPosition();
    CZuFormatted errors;
    if (!engine->StartStateMachines(&model, path, ctx.includeDirs, base, errors)) {
        CString text = errors.GetText();
        for (int32_t i = 0; i < errors.GetSubItemCount(); ++i) {
            if (!text.IsEmpty()) text += "\n";
            text += errors.GetSubItem(i).ToText();
        }
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
    }
}

void ZuInstallNestedScriptLoader()
{
    ZuSetNestedScriptLoader(&ZuRunNestedFlowchart);
}
