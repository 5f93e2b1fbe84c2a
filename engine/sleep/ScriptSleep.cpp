#include "engine/sleep/ScriptSleep.h"

#include "foundation/sync/WaitSlice.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

// Verbosities that tell what the script does: 1, 2, 5 and above 8.
bool Narrative(int32_t level)
{
    return level == 1 || level == 2 || level == 5 || level > 8;
}

} // namespace

void ZuScriptSleep(CZuEngine* engine, int32_t ms)
{
    if (ms < 0) AfxThrowOleException(DISP_E_TYPEMISMATCH);
    const bool narrative = Narrative(engine->GetVerbosity());
    CString sleeping;
    sleeping.Format("Sleeping for %d ms...", ms);
    uint32_t count = 0;
    if (narrative)
        count = engine->LogEventLocked(3, nullptr, CZuFormatted(sleeping), ms, 0, CString(), CString(), -1, -1, -1,
                                       nullptr);

    DWORD wait = static_cast<DWORD>(ms);
    if (engine->GetFlags() & CZuEngine::flagVirtualTime) {
        engine->SetClock(engine->GetClock() + static_cast<int64_t>(ms) * 1000);
        wait = std::min<DWORD>(wait, 10);
    }
    const DWORD start = engine->GetElapsedMs();
    for (;;) {
        const DWORD passed = engine->GetElapsedMs() - start;
        const DWORD left = wait > passed ? wait - passed : 0;
        if (!ZuWaitSlice(std::min<DWORD>(left, ZU_WAIT_SLICE_MS), &engine->GetWaitInterrupter(), nullptr, 0))
            AfxThrowOleException(E_FAIL);
        if (wait == 0 || engine->GetElapsedMs() - start >= wait) break;
    }

    if (!narrative) return;
    CZuEngine::COutputLock lock(engine, TRUE);
    if (!lock.Got()) AfxThrowOleException(E_FAIL);
    const bool alone = CZuEngine::GetEventCount() == count;
    const CString text = alone ? CString("woke") : "..." + sleeping + "woke";
    engine->LogEvent(4, nullptr, CZuFormatted(text), wait, alone ? 0 : 1, CString(), CString(), -1, -1, -1, nullptr);
}
