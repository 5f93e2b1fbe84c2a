// Log events: the one record through which a run reports to the user interface, the two
// process-wide counters (output lines and events), the new-line rule, the error event and the
// text event of prints.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/core/Engine.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/sync/CallMutex.h"
#include "foundation/time/HighResClock.h"
#include "platform/Exceptions.h"

#include <atomic>

namespace {

// The output line counter (m_nSeqNo of the records) and the event counter. A top-level run
// starts both at 0; nested runs continue them.
std::atomic<int32_t> g_lineCounter{0};
std::atomic<uint32_t> g_eventCounter{0};

int32_t NextLine()
{
    return g_lineCounter.fetch_add(1) + 1;
}

} // namespace

int32_t SetEventCounter(int32_t value)
{
    return g_lineCounter.exchange(value);
}

void ZuResetEventCounters()
{
    g_lineCounter = 0;
    g_eventCounter = 0;
}

uint32_t CZuEngine::GetEventCount()
{
    return g_eventCounter.load();
}

bool CZuEngineRecords::CEvent::StartsNewLine() const
{
    switch (m_nKind) {
    case 2:
    case 4: return m_nValue2 != 0;
    case 16: return m_nValue1 == -1;
    default: return true;
    }
}

CZuEngine::COutputLock::COutputLock(CZuEngine* engine, BOOL required)
{
    (void)required;
    // The poll code 2: a plain interruptible wait.
    CInterrupter interrupter(engine, 2);
    m_bGot = CZuMutex::Progr().Enter("Progr", engine ? &interrupter : nullptr, 50) ? TRUE : FALSE;
}

CZuEngine::COutputLock::~COutputLock()
{
    if (m_bGot) CZuMutex::Progr().Leave("Progr");
}

void CZuEngine::FindLoggingNodes()
{
    static const char* const names[] = {"Wrap lines", "Trim long lines", "Timestamps", "Delimit lines"};
    const CZuDV* logging = ZuSettingsMember(GetSettings(), "Logging");
    for (int i = 0; i < 4; ++i)
        m_pLoggingNodes[i] = ZuSettingsMember(logging, names[i]);
}

bool CZuEngine::LoggingSwitch(int32_t index) const
{
    const CZuDVBoolean* b = ZuAsBooleanDV(m_pLoggingNodes[index]);
    return b && b->GetVal();
}

uint32_t CZuEngine::LogEvent(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t valueA,
                             int64_t valueB, const CString& message, const CString& text2, int64_t valueC,
                             int64_t valueD, int64_t valueE, const CZuTree<CZuFormatted>* details)
{
    if (!m_pEventCallback) return 0;
    CEvent ev;
    ev.m_nKind = kind;
    if (pos) ev.m_pos = *pos;
    if (ev.m_pos.IsNull() && m_nDefaultIndex != -1) ev.m_pos.nIdx1 = m_nDefaultIndex;
    ev.m_text = text;
    ev.m_nValue1 = valueA;
    ev.m_nValue2 = valueB;
    ev.m_strText1 = message;
    ev.m_strText2 = text2;
    ev.m_nValue3 = valueC;
    ev.m_nValue4 = valueD;
    ev.m_nValue5 = valueE;
    if (details) ev.m_errors = *details;
    // Read at each event: a script that changes them affects the events that follow.
    ev.m_bWrapLines = LoggingSwitch(0) ? 1 : 0;
    ev.m_bTrimLongLines = LoggingSwitch(1) ? 1 : 0;
    ev.m_bHasPos = pos ? 1 : 0;
    ev.m_nSeqNo = ev.StartsNewLine() ? NextLine() : g_lineCounter.load();
    if (LoggingSwitch(2)) {
        const hres_time t = hrt::now();
        ev.m_nTimeSec = t.seconds;
        ev.m_nTimeNsec = t.nanoseconds;
    }
    const int32_t src = ev.m_pos.defSrc.m_nValue;
    if (src != -1 && src >= 0 && src < m_includeNames.GetSize()) ev.m_strSource = m_includeNames[src];
    if (GetLanguageKind() == 0) {
        ev.m_strScript = m_strScriptName;
        if (static_cast<uint32_t>(m_nInstanceBase) >= 1000000u)
            ev.m_strScript.AppendFormat("(%d)",
                                        static_cast<int32_t>(static_cast<uint32_t>(m_nInstanceBase) / 1000000u + 1));
    }
    if (ev.m_strSource.IsEmpty()) ev.m_strSource = m_strScriptName;
    m_pEventCallback(m_pCallbackData, ev);
    // A native routine ends at the first event after a stop.
    if (GetLanguageKind() != 0 && GetGeneralInterrupter().CheckInterrupt()) AfxThrowOleException(E_FAIL);
    return g_eventCounter.fetch_add(1) + 1;
}

uint32_t CZuEngine::LogEventLocked(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t valueA,
                                   int64_t valueB, const CString& message, const CString& text2, int64_t valueC,
                                   int64_t valueD, int64_t valueE, const CZuTree<CZuFormatted>* details)
{
    COutputLock lock(this, TRUE);
    if (!lock.Got()) AfxThrowOleException(E_FAIL);
    return LogEvent(kind, pos, text, valueA, valueB, message, text2, valueC, valueD, valueE, details);
}

void ZuReportError(CZuEngine::CEventCallback callback, void* data, const CZuFormatted& text, const CZuScriptPos* pos,
                   int32_t code, int32_t extra, CString sourceFile, int32_t third, int32_t fourth,
                   int32_t instanceNumber)
{
    CZuFormatted shown = text;
    CString prefix("Error");
    if (!sourceFile.IsEmpty()) prefix.AppendFormat(" (in file \"%s\")", sourceFile.GetString());
    if (!text.GetText().IsEmpty()) prefix += ": ";
    shown.SetText(prefix + text.GetText());
    if (!callback) return;
    CZuEngine::CEvent ev;
    ev.m_nKind = 15;
    if (pos) ev.m_pos = *pos;
    if (ev.m_pos.IsNull() && instanceNumber != -1) ev.m_pos.nIdx1 = instanceNumber;
    ev.m_text = shown;
    ev.m_nValue1 = code;
    ev.m_nValue2 = extra;
    ev.m_strText1 = text.GetText();
    ev.m_strSource = sourceFile;
    ev.m_nValue3 = third;
    ev.m_nValue4 = fourth;
    ev.m_nValue5 = -1;
    ev.m_bWrapLines = 1;
    ev.m_bHasPos = pos ? 1 : 0;
    ev.m_nSeqNo = NextLine();
    callback(data, ev);
}

void CZuEngine::LogErrors(const CZuFormatted& text, const CZuScriptPos* pos, int32_t code, int32_t extra)
{
    CString source;
    if (pos) {
        const int32_t src = pos->defSrc.m_nValue;
        if (src >= 0 && src < m_includeNames.GetSize()) source = m_includeNames[src];
    }
    if (source.IsEmpty()) source = m_strScriptName;
    m_strLastRunError = text.GetText();
    m_nLastRunErrorCode = code;
    // A failed wait for the lock is ignored: errors are always shown.
    COutputLock lock(this, FALSE);
    if (!m_pEventCallback) return;
    ZuReportError(m_pEventCallback, m_pCallbackData, text, pos, code, extra, source, -1, -1, m_nDefaultIndex);
    g_eventCounter.fetch_add(1);
}

void CZuEngine::LogPrint(const CZuFormatted& text, const CZuScriptPos* pos, int32_t reportFlag, CString watchText)
{
    const int32_t level = GetVerbosity();
    if (level == -1 || level == 3 || level == 4) return;
    const int64_t ownLine = LoggingSwitch(3) ? -1 : 0;
    LogEventLocked(16, pos, text, ownLine, reportFlag, watchText, CString(), -1, -1, -1, nullptr);
}
