// The run loop of a flowchart: scheduling passes up to a look-ahead deadline, reception and
// analysis of received data, the engine poll, and the bounded wait that lets real time catch
// up with the engine clock (or, with virtual time, the jump of the clock to the next due time).
#include "engine/core/Engine.h"
#include "engine/receive/ReceiveRules.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/sync/WaitSlice.h"
#include "stack/provider/Provider.h"

#include <algorithm>

namespace {

// Puts the verbosity back when a re-analysis ends, also through an exception.
class CVerbosityScope
{
public:
    CVerbosityScope(CZuEngine& engine, int32_t level) : m_engine(engine), m_nSaved(engine.GetVerbosity())
    {
        m_engine.SetVerbosity(level);
    }
    ~CVerbosityScope() { m_engine.SetVerbosity(m_nSaved); }
    CVerbosityScope(const CVerbosityScope&) = delete;
    CVerbosityScope& operator=(const CVerbosityScope&) = delete;

private:
    CZuEngine& m_engine;
    int32_t m_nSaved;
};

// How far ahead an idle pass looks for the next due time when it may sleep longer than one
// clock step (its wait is still one slice of at most 50 ms).
constexpr int64_t kIdleLookAheadUs = 1000000;

} // namespace

bool CZuEngine::CanSleepWhileIdle(const CArrayEx<CZuPCO::CTransceiver*>& receiveList)
{
    if (m_dwFlags & (flagVirtualTime | flagLongPass)) return false;
    if (receiveList.IsEmpty()) return true;
    // Data must wake the wait: every transceiver that delivers has a descriptor to wait on.
    CZuPCO::CTransceiver::CStateMap* states =
        m_pRunStates ? m_pRunStates : (m_pRunTransceivers ? &m_pRunTransceivers->states : nullptr);
    if (!states) return false;
    for (CZuPCO::CTransceiver* t : receiveList) {
        CArrayEx<int> descriptors;
        t->GetWaitHandles(*states, descriptors);
        if (descriptors.IsEmpty()) return false;
    }
    return true;
}

void CZuEngine::ReportDeclinedPDU(const CZuDV* pdu, int32_t verbosity)
{
    if (verbosity < 0) return;
    static const CZuGnrlzdPDUTypes noTypes;
    const CUnexpectedMemory& failure = m_unexpected;
    const bool recorded = failure.result == 3 || failure.result == 4;
    const int32_t outcome = recorded ? failure.result : 2;
    // The registered type shown: the failure's; else the deepest PDU with a value when the cached
    // decoding is a single chain; else the received value's own type.
    const CZuPCO::CRegisteredType* type = recorded ? failure.regType : nullptr;
    CZuObjectPDUTree* tree = recorded ? failure.pduTree : m_decodeCache.pduTree.get();
    if (!recorded && m_pProvider) {
        const CZuPDUNode* deepest = nullptr;
        bool chain = true;
        for (const CZuPDUNode* n = tree; n && chain; n = n->GetChildCount() == 1 ? n->GetChild(0) : nullptr) {
            if (n->GetChildCount() > 1) chain = false;
            if (n->GetValue()) deepest = n;
        }
        if (chain && deepest) type = m_pProvider->GetRegistry().FindRegisteredType(deepest->GetValue()->GetDTD());
        if (!type && pdu) type = m_pProvider->GetRegistry().FindRegisteredType(pdu->GetDTD());
    }
    const CString name = type ? type->GetQualifiedName() : CString();
    CString line;
    switch (outcome) {
    case 3: line.Format("received %s", name.GetString()); break;
    case 4: line = "error during reception"; break;
    default: line.Format("unexpected packet received: %s", name.GetString()); break;
    }
    const CZuFormatted& log = recorded ? failure.log : CZuFormatted();
    CZuFormatted text = log;
    text.SetText(log.GetText().IsEmpty() ? line : line + ", " + log.GetText());
    if (verbosity == 5) {
        CZuFormatted analysis = m_analysisText;
        analysis.SetText("packet analysis by instances");
        text.Add(analysis);
    }
    const int64_t shownTree = ZuVerbosityShowsContents(verbosity) ? reinterpret_cast<int64_t>(tree) : 0;
    LogEventLocked(2, nullptr, text, outcome, 1, CString(), CString(), -1, shownTree,
                   reinterpret_cast<int64_t>(&noTypes), recorded ? &failure.errors : nullptr);
}

int32_t CZuEngine::RunFlowchart(CZuSDL* model, const CArrayEx<CZuPCO::CTransceiver*>& receiveList,
                                const CArrayEx<CZuPCO*>& bottomPCOs, const CArrayEx<int>& waitList)
{
    (void)model;
    // The run's three temporary script values (number, real, text) live until the loop ends,
    // also when a stop leaves it by its exception.
    struct CScratchScope
    {
        std::unique_ptr<CZuDV> (&values)[3];
        ~CScratchScope()
        {
            for (auto& v : values)
                v.reset();
        }
    } scratch{m_pScratch};
    const bool virtualTime = (m_dwFlags & flagVirtualTime) != 0;
    // In real time an idle pass whose next due time lies further ahead than one clock step may
    // wait on the descriptors until real time is one step short of it (one slice at most), and
    // the clock then follows real time at once instead of in 1 ms passes that have nothing to
    // do. Timers fire when they did before; data and the user interface end the wait early.
    const bool idleSleep = CanSleepWhileIdle(receiveList);
    do {
        // Steps 1 and 2: the deadline and the scheduling pass. The scheduler only ever lowers
        // the value it is given to the earliest due time, so giving it a longer look-ahead
        // tells the next due time beyond this pass's deadline without changing the pass.
        int64_t deadline = m_nVirtualTime + ((m_dwFlags & flagLongPass) ? 1000000000 : 1000);
        int64_t nextDue = idleSleep ? std::max(deadline, m_nVirtualTime + kIdleLookAheadUs) : deadline;
        DWORD pass = ScheduleInstances(nextDue);
        deadline = std::min(deadline, nextDue);
        bool pending = false;
        bool received = false;

        // Step 3: received data.
        while (!bottomPCOs.IsEmpty()) {
            const int32_t verbosity = GetVerbosity();
            CZuFormatted errors;
            CZuPCO* pco = nullptr;
            DWORD attrA = 0, attrB = 0;
            BOOL activity = FALSE, owned = TRUE;
            CZuDV* pdu = ReceivePDU(receiveList, bottomPCOs, errors, &pco, &attrA, &attrB, &activity, &owned);
            if (pdu) {
                received = true;
                std::unique_ptr<CZuDV> holder(owned ? pdu : nullptr);
                m_decodeCache = CDecodeCache();
                m_unexpected = CUnexpectedMemory();
                const DWORD result = AnalysePDU(pdu, pco, deadline, attrA, attrB, verbosity);
                pass |= result;
                if (!(result & 1) && (result & 2)) {
                    if (verbosity == 7) {
                        // The detailed explanation of why each Receive block declined it.
                        CVerbosityScope detailed(*this, 5);
                        AnalysePDU(pdu, pco, deadline, attrA, attrB, 5);
                    }
                    ReportDeclinedPDU(pdu, verbosity);
                }
                m_decodeCache = CDecodeCache();
                m_unexpected = CUnexpectedMemory();
            } else {
                if (!activity) break;
                pending = true;
                // With virtual time nothing else ends this loop while a link stays busy: the
                // pass ends here and the next one starts at once.
                if (virtualTime) break;
            }
            if (!virtualTime && m_nVirtualTime / 1000 - GetRunElapsedMs() <= 0) break;
        }

        // Step 4: how far the engine clock is ahead of real time.
        const int64_t lead = m_nVirtualTime / 1000 - GetRunElapsedMs();

        if ((pass & 1) || pending) {
            // Step 5: progress; the next pass starts at once.
            if (GetGeneralInterrupter().CheckInterrupt()) break;
        } else {
            // Step 6: nothing can move any more.
            if (!(pass & 4)) break;
            // Step 7: a postponed stop.
            if (m_bPostponedStop) {
                m_bPostponedStop = 0;
                StopExecution(m_dwStopOptions);
            }
            // Step 8: the idle poll.
            if (Poll(0xF2)) break;
            // Step 9: the clock moves, or real time catches up.
            if (virtualTime || lead < 1) {
                int64_t next = deadline > m_nVirtualTime ? deadline : m_nVirtualTime + 1;
                // Only a clock level with real time waits (one that lags catches up in steps
                // as before), and not after a reception: a transceiver may still hold more of
                // what it delivered in this pass.
                if (idleSleep && lead == 0 && !received && nextDue > next) {
                    const int64_t waitMs = nextDue / 1000 - GetRunElapsedMs() - 1;
                    if (waitMs > 1) {
                        ZuWaitSlice(static_cast<DWORD>(std::min<int64_t>(waitMs, ZU_WAIT_SLICE_MS)), nullptr,
                                    waitList.GetData(), static_cast<int>(waitList.GetSize()));
                        // Level with real time, so that the next idle pass waits again at once.
                        next = std::clamp(GetRunElapsedMs() * 1000, next, nextDue);
                    }
                }
                m_nVirtualTime = next;
            } else
                ZuWaitSlice(static_cast<DWORD>(std::min<int64_t>(lead, 1000)), nullptr, waitList.GetData(),
                            static_cast<int>(waitList.GetSize()));
        }
    } while (!m_bRunError);
    return 1;
}
