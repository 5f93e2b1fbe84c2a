#include "engine/core/Engine.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/system/TickCount.h"
#include "foundation/time/HighResClock.h"
#include "stack/provider/Provider.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

thread_local CZuEngine* t_pCurrentEngine = nullptr;

std::atomic<int32_t>& EventSequence()
{
    static std::atomic<int32_t> counter{0};
    return counter;
}

CZuEngine::CDecodeFn& DecoderSlot()
{
    static CZuEngine::CDecodeFn fn = nullptr;
    return fn;
}

bool BoolOf(const CZuDV* v)
{
    const CZuDVBoolean* b = ZuAsBooleanDV(v);
    return b && b->GetVal();
}

int64_t IntOf(const CZuDV* v, int64_t fallback)
{
    const CZuDVInteger* n = ZuAsIntegerDV(v);
    return n ? n->GetVal() : fallback;
}

} // namespace

int32_t ZuNextEventSequence()
{
    return EventSequence().fetch_add(1);
}

void CZuEngine::SetReceiveDecoder(CDecodeFn fn)
{
    DecoderSlot() = fn;
}
CZuEngine::CDecodeFn CZuEngine::GetReceiveDecoder()
{
    return DecoderSlot();
}

CZuEngine::CZuEngine()
{
    m_pInterrupters[0] = std::make_unique<CInterrupter>(this, pollGeneral);
    m_pInterrupters[1] = std::make_unique<CInterrupter>(this, pollWait);
    m_pInterrupters[2] = std::make_unique<CInterrupter>(this, pollCell);
    m_pInterrupters[3] = std::make_unique<CInterrupter>(this, pollMarkedCell);
    m_pGlobalVals = std::make_unique<CUDVarVals>(&m_globalVars);
    m_pRunVals = std::make_unique<CUDVarVals>(&m_runVars);
}

CZuEngine::~CZuEngine()
{
    if (t_pCurrentEngine == this) t_pCurrentEngine = nullptr;
    ResetRunState();
    m_pNativeReg.reset();
}

void CZuEngine::ResetRunState()
{
    m_wakeQueue.Clear();
    m_pCurrentInstance = nullptr;
    m_instances.clear();
    m_decodeCache = CDecodeCache();
    m_unexpected = CUnexpectedMemory();
    m_instancePaths.RemoveAll();
    m_nKeptPath = -1;
    m_pDatum = nullptr;
    m_analysisText = CZuFormatted();
    m_strLastAutomationError = CString();
    m_bStopRequested = 0;
    m_bPostponedStop = 0;
}

void CZuEngine::AttachProvider(CZuProvider* provider)
{
    if (m_pProvider || !provider) return;
    m_pProvider = provider;
    CNativeDTRegSample* sample = GetNativeDTRegSample();
    sample->AttachEncodingContexts(provider->GetEncocoType(1), provider->GetEncocoType(0));
    m_pNativeReg = std::make_unique<CNativeDTReg>(this);
}

void CZuEngine::FillNamespace(const std::vector<IDispatch*>& extra)
{
    m_pNamespace = std::make_unique<CZuIDispatchImplMultiplex>(28);
    if (m_pNativeReg) m_pNamespace->Add(m_pNativeReg->GetIDispatch(false));
    if (m_pProvider) m_pNamespace->Add(m_pProvider->GetRegistry().GetIDispatch(false));
    for (IDispatch* d : extra)
        if (d) m_pNamespace->Add(d);
}

void CZuEngine::SetCallbacks(CEventCallback event, CPollCallback poll, CConsoleCallback console, void* data)
{
    m_pEventCallback = event;
    m_pPollCallback = poll;
    m_pConsoleCallback = console;
    m_pCallbackData = data;
}

void CZuEngine::StartClock(DWORD startTick, int64_t virtualTime)
{
    m_nStartTick = startTick;
    m_nLastPollTick = startTick;
    m_nVirtualTime = virtualTime;
}

int64_t CZuEngine::GetTime() const
{
    if (m_dwFlags & flagVirtualTime) return m_nVirtualTime / 1000;
    return static_cast<DWORD>(ZuGetTickCount() - m_nStartTick);
}

DWORD CZuEngine::Sleep(DWORD ms)
{
    DWORD wait = ms;
    if (m_dwFlags & flagVirtualTime) {
        m_nVirtualTime += static_cast<int64_t>(ms) * 1000;
        wait = ms < 10 ? ms : 10;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return wait;
}

void CZuEngine::SetInstanceBase(int32_t base)
{
    m_nInstanceBase = base;
    m_nNextInstance = base;
}

int32_t CZuEngine::NextInstanceNumber()
{
    const int32_t number = m_nNextInstance++;
    if (m_nNextInstance % 1000000 == 0) m_nNextInstance -= 999999;
    return number;
}

int32_t CZuEngine::PollInterrupt(DWORD code)
{
    if (m_bStopRequested && !(code & 0x100)) return 1;
    if (!m_pPollCallback) return m_bStopRequested ? 1 : 0;
    if ((code & 0xF) == pollCell && (m_dwFlags & flagNoCellPolls)) return m_bStopRequested ? 1 : 0;
    const DWORD now = ZuGetTickCount();
    if ((code & 0x80) && now - m_nLastPollTick < 50) return 0;
    m_nLastPollTick = now;
    const int32_t answer = m_pPollCallback(m_pCallbackData, static_cast<int32_t>(code & 0xF), nullptr);
    if (answer == 2) m_bStopRequested = 1;
    return m_bStopRequested ? 1 : 0;
}

int32_t CZuEngine::CheckInterrupt(DWORD code)
{
    if (m_bPostponedStop) {
        m_bPostponedStop = 0;
        m_bStopRequested = 1;
        throw CStopException();
    }
    return PollInterrupt(code);
}

void CZuEngine::RequestStop(bool postponed)
{
    if (postponed)
        m_bPostponedStop = 1;
    else
        m_bStopRequested = 1;
}

int32_t CZuEngine::EmitEvent(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t value1,
                             int64_t value2, int64_t value3, int64_t value4, int64_t value5,
                             const CZuTree<CZuFormatted>* errors)
{
    if (!m_pEventCallback) return m_nEventCount;
    CEvent ev;
    ev.m_nKind = kind;
    if (GetLoggingFlag("Timestamps")) {
        const hres_time t = hrt::now();
        ev.m_nTimeSec = t.seconds;
        ev.m_nTimeNsec = t.nanoseconds;
    }
    ev.m_nSeqNo = ZuNextEventSequence();
    if (pos) {
        ev.m_pos = *pos;
        ev.m_bHasPos = 1;
    }
    if (ev.m_pos.IsNull()) ev.m_pos.nIdx1 = m_nDefaultIndex;
    const int32_t src = ev.m_pos.defSrc.m_nValue;
    ev.m_strSource = src >= 0 && src < m_includeNames.GetSize() ? m_includeNames[src] : m_strScriptName;
    ev.m_strScript = m_strScriptName;
    if (m_nInstanceBase >= 1000000) ev.m_strScript.AppendFormat("(%d)", m_nInstanceBase / 1000000 + 1);
    ev.m_text = text;
    ev.m_nValue1 = value1;
    ev.m_nValue2 = value2;
    ev.m_nValue3 = value3;
    ev.m_nValue4 = value4;
    ev.m_nValue5 = value5;
    if (errors) ev.m_errors = *errors;
    ev.m_bWrapLines = GetLoggingFlag("Wrap lines") ? 1 : 0;
    ev.m_bTrimLongLines = GetLoggingFlag("Trim long lines") ? 1 : 0;
    ++m_nEventCount;
    m_pEventCallback(m_pCallbackData, ev);
    return m_nEventCount;
}

CZuEngine* CZuEngine::GetCurrent()
{
    return t_pCurrentEngine;
}

CZuEngine::CCurrentScope::CCurrentScope(CZuEngine* engine) : m_pPrevious(t_pCurrentEngine)
{
    t_pCurrentEngine = engine;
}
CZuEngine::CCurrentScope::~CCurrentScope()
{
    t_pCurrentEngine = m_pPrevious;
}

// Settings readers.

int32_t CZuEngine::GetVerbosity() const
{
    if (!m_pNativeReg) return 2;
    return static_cast<int32_t>(IntOf(m_pNativeReg->GetNode(CNativeDTReg::nodeVerbosity), 2));
}

DWORD CZuEngine::GetSenderOptionFlags() const
{
    if (!m_pNativeReg) return 0;
    DWORD flags = 0;
    if (BoolOf(m_pNativeReg->GetNode(CNativeDTReg::nodeCompactForm))) flags |= 0x80;
    if (BoolOf(m_pNativeReg->GetNode(CNativeDTReg::nodeSingleLineHeaders))) flags |= 0x100;
    const int64_t hexCase = IntOf(m_pNativeReg->GetNode(CNativeDTReg::nodeHexCase), 0);
    if (hexCase == 1)
        flags |= 0x600;
    else if (hexCase == 2)
        flags |= 0x200;
    if (BoolOf(m_pNativeReg->GetNode(CNativeDTReg::nodePreserve))) flags |= 0x2000;
    return flags;
}

bool CZuEngine::GetReceiveCheckConstraints() const
{
    return !m_pNativeReg || BoolOf(m_pNativeReg->GetNode(CNativeDTReg::nodeReceiveCheck));
}

bool CZuEngine::GetRejectPacketsWithErrors() const
{
    return !m_pNativeReg || BoolOf(m_pNativeReg->GetNode(CNativeDTReg::nodeRejectErrors));
}

bool CZuEngine::GetLoggingFlag(const char* member) const
{
    if (!m_pNativeReg) return false;
    return BoolOf(ZuSettingsMember(ZuSettingsMember(m_pNativeReg->GetSettings(), "Logging"), member));
}

CZuDV* CZuEngine::GetSendEncodingContext() const
{
    return m_pNativeReg ? m_pNativeReg->GetNode(CNativeDTReg::nodeSendContext) : nullptr;
}
CZuDV* CZuEngine::GetReceiveEncodingContext() const
{
    return m_pNativeReg ? m_pNativeReg->GetNode(CNativeDTReg::nodeReceiveContext) : nullptr;
}
CZuDV* CZuEngine::GetSendEncodingState() const
{
    return m_pCurrentInstance ? m_pCurrentInstance->m_pSendState.get() : m_pRunSendState;
}
CZuDV* CZuEngine::GetReceiveEncodingState() const
{
    return m_pCurrentInstance ? m_pCurrentInstance->m_pReceiveState.get() : m_pRunReceiveState;
}

// Interrupter.

BOOL CZuEngine::CInterrupter::CheckInterrupt()
{
    return m_pEngine->CheckInterrupt(m_dwCode) != 0;
}

DWORD CZuEngine::CInterrupter::GetElapsed()
{
    return ZuGetTickCount() - m_pEngine->GetStartTick();
}
