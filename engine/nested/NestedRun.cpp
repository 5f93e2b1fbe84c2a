#include "engine/nested/NestedRun.h"

#include "engine/instances/Kernel.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/transceivers/TransceiverRun.h"

#include <atomic>

namespace {

std::atomic<CZuEngine::CNativeRoutine> g_loader{nullptr};

// The innermost nested run of this thread.
thread_local const ZuNestedRunContext* t_current = nullptr;

// Makes a nested run's context current for the duration of its Execute (also when an exception
// passes).
class CContextScope
{
public:
    explicit CContextScope(const ZuNestedRunContext* context) : m_previous(t_current) { t_current = context; }
    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;
    ~CContextScope() { t_current = m_previous; }

private:
    const ZuNestedRunContext* m_previous;
};

void NoLoader(CZuEngine* engine)
{
    CString text;
    text.Format("cannot run the script '%s': no script loader", engine->GetDocumentPath().GetString());
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

} // namespace

DWORD ZuNestedRunFlags(DWORD parent, DWORD options)
{
    DWORD flags = parent & ~static_cast<DWORD>(0x8 | 0x100 | 0x10000 | 0x80000 | 0x400000 | 0x800000);
    if (options & ZU_NESTED_OWN_TRANSCEIVERS) flags |= 0x80000;
    if (options & ZU_NESTED_NOT_APPLICATION) flags |= 0x100;
    if (!(options & ZU_NESTED_KEEP_MODE_BIT)) flags |= 0x800000;
    if ((parent & CZuEngine::flagKindMask) == 0) flags |= 0x4000;
    if (!(options & ZU_NESTED_NOT_APPLICATION) || (options & ZU_NESTED_APPLICATION)) flags |= 0x10000;
    flags = (flags & ~CZuEngine::flagKindMask) | 0x807;
    return flags;
}

void ZuSetNestedScriptLoader(CZuEngine::CNativeRoutine loader)
{
    g_loader = loader;
}

const ZuNestedRunContext* ZuCurrentNestedRun()
{
    return t_current;
}

void ZuRunNestedScript(CZuEngine* parent, const CString& scriptPath, CZuEngine::CNativeRoutine native, DWORD options,
                       const std::vector<VARIANT>& arguments, IDispatch* variables, int32_t callerInstance,
                       VARIANT* result)
{
    const DWORD flags = ZuNestedRunFlags(parent->GetFlags(), options);
    CZuRunTransceivers* set = parent->GetTransceiverSet();

    // The accepted connections of the parent's transceivers, handed on when asked.
    CZuPCO::CTransceiver::CStateMap accepted;
    bool handOn = false;
    if ((options & ZU_NESTED_HAND_ON_ACCEPTED) && set && set->on.GetSize() > 0) {
        for (int32_t i = 0; i < set->on.GetSize(); ++i)
            set->on[i]->DetachAcceptedSockets(set->states, accepted);
        handOn = true;
    }
    if (options & ZU_NESTED_SKIP) return;

    CZuKernel nested;
    nested.SetProvider(parent->GetProvider());
    nested.SetFlags(flags);

    CZuEngine::CExecuteArgs args;
    args.docPath = scriptPath;
    args.includeDirs = parent->GetIncludeDirs();
    args.variantArguments = &arguments;
    args.poll = parent->GetPollCallback();
    args.event = parent->GetEventCallback();
    args.console = parent->GetConsoleCallback();
    args.context = parent->GetCallbackData();
    args.variables = variables;
    args.transceivers = set;
    args.native = native ? native : (g_loader.load() ? g_loader.load() : NoLoader);
    args.verbosity = parent->GetVerbosity();
    args.timestamps = parent->GetLoggingFlag("Timestamps") ? TRUE : FALSE;
    args.checkConstraints = TRUE;
    args.startTick = parent->GetStartTick();
    args.clock = parent->GetTime() * 1000;
    args.baseInstance = parent->GetNextChildBase();
    args.shownInstance = callerInstance;
    args.states = handOn ? &accepted : nullptr;
    ZuNestedRunContext context;
    context.referrer = parent->GetDocumentPath();
    context.baseInstance = args.baseInstance;
    {
        CContextScope scope(&context);
        nested.Execute(args);
    }

    if (parent->GetFlags() & CZuEngine::flagVirtualTime) parent->SetClock(nested.GetClock());
    if (result) {
        VariantClear(result);
        if (nested.IsRunFailed()) {
            result->vt = VT_I4;
            result->lVal = -2;
        } else if (nested.HasRunResult()) {
            VariantCopyInd(result, &nested.GetRunResult());
        }
    }
    if (nested.GetAskParentToStop()) {
        parent->StopExecution(0x20);
    } else if (nested.GetStopFlag() && !nested.IsStopExceptionRaised()) {
        parent->RequestStop(false);
    }
}
