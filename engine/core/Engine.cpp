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
    ResetRun();
    m_pNativeReg.reset();
    VariantClear(&m_runResult);
}

void CZuEngine::ResetRun()
{
    m_timerQueue.Clear();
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
    m_nLastPollTick = 0;
    m_nVirtualTime = virtualTime;
    m_nElapsedTick = Tick();
    m_nRunElapsed = static_cast<DWORD>(m_nElapsedTick - startTick);
}

int64_t CZuEngine::GetTime() const
{
    if (m_dwFlags & flagVirtualTime) return m_nVirtualTime / 1000;
    return GetElapsedMs();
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
    return m_pEngine->CheckPendingStop(m_dwCode) != 0;
}

DWORD CZuEngine::CInterrupter::GetElapsed()
{
    return m_pEngine->GetElapsedMs();
}
