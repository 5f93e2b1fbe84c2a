// The run entry of the script engine: one run from the preparation of the engine (current
// engine of the thread, callbacks, Settings, clock, variables) through switching the
// transceivers on, running a native routine or the flowchart, to switching them off again.
// Also the engine's stop primitives, the native call guard and the run clock.
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "engine/run/EngineServices.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/DispatchHooks.h"
#include "foundation/sync/CallMutex.h"
#include "foundation/sync/GlobalLocks.h"
#include "foundation/system/TickCount.h"
#include "stack/provider/DecodePass.h"
#include "stack/provider/Provider.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<CZuEngine::CTickSource> g_tickSource{nullptr};

CString* CurrentRunErrorText()
{
    CZuEngine* engine = CZuEngine::GetCurrent();
    return engine ? &engine->GetLastAutomationError() : nullptr;
}

BOOL HugeDVsAllowed(const CZuDV*, int64_t)
{
    return ZuAreHugeDVsAllowedHook();
}

// The process-wide multi-threading locks: off for the whole of a top-level run.
void SwitchGlobalLocksOff(CZuProvider* provider)
{
    ZuEnableGlobalLocks(false);
    CZuMutex::Disp().Enable(false);
    CZuMutex::Progr().Enable(false);
    if (provider) provider->SetMultiThreaded(FALSE, FALSE);
}

void SetMember(CZuDV* parent, const char* member, const char* name, int64_t value)
{
    CZuDV* v = ZuSettingsMember(ZuSettingsMember(parent, member), name);
    if (CZuDVInteger* n = ZuAsIntegerDV(v))
        n->SetVal(value);
    else if (CZuDVBoolean* b = ZuAsBooleanDV(v))
        b->SetVal(value);
}

} // namespace

// Clock.

void CZuEngine::SetTickSource(CTickSource source)
{
    g_tickSource = source;
}

DWORD CZuEngine::Tick()
{
    const CTickSource source = g_tickSource.load();
    return source ? source() : ZuGetTickCount();
}

DWORD CZuEngine::GetElapsedMs() const
{
    return Tick() - m_nStartTick;
}

int64_t CZuEngine::GetRunElapsedMs()
{
    // Each difference of two 32-bit ticks is exact while samples are less than 49.7 days
    // apart (every pass of the run loop samples), so the sum keeps counting past the wrap.
    const DWORD now = Tick();
    m_nRunElapsed += static_cast<DWORD>(now - m_nElapsedTick);
    m_nElapsedTick = now;
    return m_nRunElapsed;
}

DWORD CZuEngine::GetTransceiverMode() const
{
    DWORD mode = 0;
    if (!(m_dwFlags & (flagModeBit0Off1 | flagModeBit0Off2))) mode |= 1;
    if ((m_dwFlags & flagOwnContextMode) && (m_dwFlags & flagOwnContext)) mode |= 2;
    return mode;
}

// Stops.

void CZuEngine::RequestStop(bool postponed, DWORD options)
{
    if (postponed) {
        m_bPostponedStop = 1;
        m_dwStopOptions = options;
    } else {
        m_bStopRequested = 1;
    }
}

void CZuEngine::StopExecution(DWORD flags)
{
    if (!(flags & 1)) m_bStopRequested = 1;
    m_bAskParentToStop = (flags & 0x20) ? 1 : 0;
    m_bFurtherStopOption = (flags & 4) ? 1 : 0;
    m_bStopExceptionRaised = 1;
    throw CStopException();
}

int32_t CZuEngine::CheckPendingStop(DWORD code)
{
    if (m_bPostponedStop) {
        m_bPostponedStop = 0;
        StopExecution(m_dwStopOptions);
    }
    return Poll(code);
}

int32_t CZuEngine::CallNative(CZuEngine* engine, CNativeRoutine routine, CZuFormatted& outText)
{
    try {
        routine(engine);
        return 1;
    } catch (const CException& e) {
        if (!engine->m_bStopRequested) outText = CZuFormatted(ZuGetExceptionText(e));
    } catch (...) {
        if (!engine->m_bStopRequested) outText = CZuFormatted("unknown exception");
    }
    return engine->m_bStopRequested;
}

// Child engines.

void CZuEngine::AddChild(CZuEngine* child)
{
    if (!child || child == this) return;
    std::lock_guard<std::mutex> lock(m_childLock);
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end()) m_children.push_back(child);
}

void CZuEngine::RemoveChild(CZuEngine* child)
{
    std::lock_guard<std::mutex> lock(m_childLock);
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

int32_t CZuEngine::GetChildCount() const
{
    std::lock_guard<std::mutex> lock(m_childLock);
    return static_cast<int32_t>(m_children.size());
}

int32_t CZuEngine::StopRunningChildren()
{
    // A child that does not run yet would clear a stop flag set now when its run starts.
    std::lock_guard<std::mutex> lock(m_childLock);
    int32_t waiting = 0;
    for (CZuEngine* child : m_children) {
        if (child->IsRunning())
            child->m_bStopRequested = 1;
        else
            ++waiting;
    }
    return waiting;
}

void CZuEngine::StopChildren()
{
    while (StopRunningChildren() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void CZuEngine::WaitForChildren()
{
    while (GetChildCount() > 0) {
        // The application stays responsive and may stop the run meanwhile (the code of the
        // engine's other waits: no transceiver check, which could raise here); a stopped run
        // stops its children and still waits for them to end.
        Poll(2);
        if (m_bStopRequested) StopRunningChildren();
        if (GetChildCount() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// What the stepping part of the kernel fills in.

int32_t CZuEngine::StartStateMachines(CZuSDL* model, const CString& docPath, const CArrayEx<CString>& includeDirs,
                                      int32_t baseInstance, CZuFormatted& errors)
{
    (void)model, (void)docPath, (void)includeDirs, (void)baseInstance, (void)errors;
    return 1;
}

DWORD CZuEngine::ScheduleInstances(int64_t& deadline)
{
    (void)deadline;
    return 0;
}

DWORD CZuEngine::AnalysePDU(CZuDV* pdu, CZuPCO* pco, int64_t deadline, DWORD attrA, DWORD attrB, int32_t verbosity)
{
    (void)pdu, (void)pco, (void)deadline, (void)attrA, (void)attrB, (void)verbosity;
    return 0;
}

CZuDV* CZuEngine::ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>& receiveList, const CArrayEx<CZuPCO*>& bottomPCOs,
                             CZuFormatted& errors, CZuPCO** pco, DWORD* attrA, DWORD* attrB, BOOL* activity,
                             BOOL* owned)
{
    (void)errors;
    *pco = nullptr;
    *attrA = *attrB = 0;
    *activity = FALSE;
    *owned = TRUE;
    if (!m_pRunTransceivers) return nullptr;
    CZuPCO::CTransceiver* from = nullptr;
    BOOL kept = FALSE;
    CZuDV* pdu = ZuReceiveNext(*m_pRunTransceivers, receiveList, 0, 0x80, &from, &kept);
    if (!pdu) return nullptr;
    for (int64_t i = 0; i < receiveList.GetSize() && i < bottomPCOs.GetSize(); ++i)
        if (receiveList[i] == from) *pco = bottomPCOs[i];
    *owned = kept ? FALSE : TRUE;
    return pdu;
}

// The run entry.

int32_t CZuEngine::Execute(const CExecuteArgs& args)
{
    // Step 1: what the previous run left; this engine becomes the thread's current one (the
    // previous one is current again when the call ends, also through an exception).
    ResetRun();
    CCurrentScope current(this);

    // Step 2: callbacks, paths, stop state, result.
    SetCallbacks(args.event, args.poll, args.console, args.context);
    m_strDocPath = args.docPath;
    m_strScriptName = args.scriptLabel;
    m_includeDirs = args.includeDirs;
    m_bStopRequested = 0;
    m_bPostponedStop = 0;
    m_bStopExceptionRaised = 0;
    m_bRunError = 0;
    m_dwStopOptions = 0;
    m_bAskParentToStop = 0;
    m_bFurtherStopOption = 0;
    m_bTransceiverFailure = 0;
    VariantClear(&m_runResult);
    m_bHasRunResult = 0;

    // Step 3: the transceiver set, own unless the caller's is used.
    std::unique_ptr<CZuRunTransceivers> own;
    CZuRunTransceivers* set = args.transceivers;
    if (!set || (m_dwFlags & flagOwnContext)) {
        own = std::make_unique<CZuRunTransceivers>();
        if (args.trafficFilter) own->filters = *args.trafficFilter;
        if (args.states) own->states = std::move(*args.states);
        set = own.get();
    }
    m_pRunTransceivers = set;
    m_bOwnTransceivers = own ? 1 : 0;

    // Step 4: variables, further values, text includes, flags.
    m_runVars.RemoveAll();
    if (args.initialVars)
        for (int32_t i = 0; i < args.initialVars->GetCount(); ++i)
            m_runVars.Add(args.initialVars->GetAt(i));
    // Values of the previous run's variables are made again on first use.
    if (m_pRunVals) m_pRunVals->Reset();
    m_further[0] = args.further1;
    m_further[1] = args.further2;
    m_pFurther3 = args.further3;
    m_pCurrentInstance = nullptr;
    m_textIncludes.RemoveAll();
    if (args.textIncludes) m_textIncludes = *args.textIncludes;
    m_dwRunFlags = m_dwFlags;
    m_nDefaultIndex = args.shownInstance;

    // Step 5: a top-level run owns the process-wide state.
    const bool topLevel = !(m_dwFlags & (flagCallerClock | flagNoRunBrackets));
    if (topLevel) {
        SwitchGlobalLocksOff(m_pProvider);
        ZuSetRunErrorTextFn(&CurrentRunErrorText);
        ZuResetEventCounters();
        // What the decoders kept of an earlier run's traffic goes.
        ZuStartDecodePass();
        m_nNextChildBase = 0;
        ZuSetAreHugeDVsAllowedHook(&HugeDVsAllowed);
    }

    // Step 7 (before the name space, which holds the native object): the Settings start from
    // their default at every run, with the caller's verbosity, time stamps and checks.
    if (m_pProvider) m_pNativeReg = std::make_unique<CNativeDTReg>(this);
    FindLoggingNodes();
    if (CZuDV* settings = GetSettings()) {
        SetMember(settings, "Logging", "Verbosity", args.verbosity);
        SetMember(settings, "Logging", "Timestamps", args.timestamps ? 1 : 0);
        SetMember(settings, "SendSide", "Check constraints", args.checkConstraints ? 1 : 0);
        SetMember(settings, "ReceiveSide", "Check constraints", args.checkConstraints ? 1 : 0);
        // Step 8: "Arguments" holds at least one element.
        if (CZuDVArray* list = ZuAsArrayDV(ZuSettingsMember(settings, "Arguments"))) {
            const int32_t count = args.variantArguments ? static_cast<int32_t>(args.variantArguments->size())
                                                        : static_cast<int32_t>(args.arguments.GetSize());
            list->SetSize(count > 0 ? count : 1);
            for (int32_t i = 0; i < count; ++i) {
                CZuDV* elem = list->GetElement(i);
                if (args.variantArguments)
                    elem->SetFromVariant((*args.variantArguments)[static_cast<size_t>(i)]);
                else if (CZuDVAny* any = ZuAsAnyDV(elem))
                    any->SetContained(std::make_unique<CZuDVCharStr>(CZuCharString(args.arguments[i])));
            }
            if (count == 0)
                if (CZuDVAny* any = ZuAsAnyDV(list->GetElement(0)))
                    any->SetContained(std::make_unique<CZuDVCharStr>(CZuCharString("")));
        }
    }

    // Step 6: the name space of the scripts.
    BuildDispatchMultiplex(args.variables);

    // Step 9: an own set keeps the run's encoding contexts.
    if (own) SetRunEncodingStates(GetSendEncodingContext(), GetReceiveEncodingContext());

    // Step 10: the clock.
    if (m_dwFlags & flagCallerClock)
        StartClock(args.startTick, args.clock);
    else
        StartClock(Tick(), 0);

    // Step 11: the transceivers on. From here on the run counts as running (children that
    // this run starts can be stopped) until Execute returns.
    struct CRunningScope
    {
        std::atomic<int32_t>& flag;
        ~CRunningScope() { flag = 0; }
    } running{m_bRunning};
    CInterrupter interrupter(this, 2);
    const bool switchedOn = m_pProvider && !(m_dwFlags & flagNoTrafficFilters) && own;
    if (switchedOn) {
        set->on.RemoveAll();
        set->failed.RemoveAll();
        try {
            ZuTransceiversRunStart(m_pProvider->GetRegistry(), *set,
                                   args.transceivers ? &args.transceivers->states : nullptr, GetTransceiverMode(),
                                   &interrupter);
        } catch (const CException& e) {
            LogErrors(CZuFormatted(ZuGetExceptionText(e)), nullptr, -1, -1);
            m_bRunError = 1;
        }
    }

    m_bRunning = 1;

    // Step 12: the native routine or the flowchart.
    if (!m_bRunError) {
        try {
            if (args.native) {
                CZuFormatted text;
                if (!CallNative(this, args.native, text)) {
                    LogErrors(text, nullptr, -1, -1);
                    m_bRunError = 1;
                }
            } else if (GetLanguageKind() == 0) {
                ResetPosition();
                CZuFormatted errors;
                if (!StartStateMachines(args.model, args.docPath, args.includeDirs, args.baseInstance, errors)) {
                    LogErrors(errors, &m_pos, -1, -1);
                    m_bRunError = 1;
                }
            }
        } catch (const CStopException&) {
            // A stop of the script: the run ends quietly.
        } catch (const CException& e) {
            if (!m_bStopRequested) {
                LogErrors(CZuFormatted(ZuGetExceptionText(e)), &m_pos, -1, -1);
                m_bRunError = 1;
            }
        } catch (const std::exception& e) {
            LogErrors(CZuFormatted(e.what()), &m_pos, -1, -1);
            m_bRunError = 1;
        }
    }

    // The children of this run end before its transceivers go off.
    WaitForChildren();

    // Step 13: the transceivers off (or their states handed back), and the result.
    int32_t result = m_bRunError ? 0 : 1;
    if (switchedOn) {
        if (m_dwFlags & flagCopyStateMap) {
            if (args.states) *args.states = std::move(set->states);
        } else {
            CString messages;
            if (!ZuTransceiversRunEnd(*set, &messages)) {
                LogErrors(CZuFormatted(messages), nullptr, -1, -1);
                result = 0;
            }
        }
    }

    // Step 14: a top-level run gives the process-wide state back.
    if (topLevel) {
        ZuSetRunErrorTextFn(nullptr);
        SwitchGlobalLocksOff(m_pProvider);
    }

    // Step 15: the set is forgotten (an own one dies with this call).
    m_pRunTransceivers = nullptr;
    m_bOwnTransceivers = 0;
    return result;
}
