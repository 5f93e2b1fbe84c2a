// The engine poll: the one place where a running engine asks the application whether to go on,
// honours pause and stop, and checks the health of the run's transceivers.
#include "engine/core/Engine.h"
#include "foundation/errors/ExceptionEx.h"

#include <algorithm>

int32_t CZuEngine::Poll(DWORD code)
{
    if (m_bStopRequested && !(code & 0x100)) return m_bStopRequested;
    if ((code & 0xF) == pollCell && (m_dwFlags & flagNoCellPolls)) return m_bStopRequested;
    const DWORD now = Tick();
    if (code & 0x80) {
        if (static_cast<DWORD>(now - m_nLastPollTick) < 50) return m_bStopRequested;
        m_nLastPollTick = now;
    }
    if (m_pPollCallback) {
        const int32_t answer =
            m_pPollCallback(m_pCallbackData, static_cast<int32_t>(code), GetLanguageKind() == 0 ? &m_pos : nullptr);
        if (answer == 1) {
            // A pause is not run time.
            const DWORD paused = Tick() - now;
            m_nStartTick += paused;
            m_nRunElapsed -= paused;
        } else if (answer == 2) {
            m_bStopRequested = 1;
        }
    }
    if ((code & 0x20) && !m_bStopRequested && m_pProvider && m_pRunTransceivers &&
        !(m_dwFlags & (flagNoTransceiverState | flagNoTrafficFilters))) {
        const DWORD mode = GetTransceiverMode();
        CString details;
        bool sound = true;
        // One drain per data interface: transceivers that share one are drained through the first.
        CArrayEx<const CZuPCO*> ifaces;
        for (CZuPCO::CTransceiver* t : m_pRunTransceivers->on) {
            if (!sound) break;
            if (const CZuPCO* iface = t->GetDataIface()) {
                if (std::find(ifaces.begin(), ifaces.end(), iface) != ifaces.end()) continue;
                ifaces.Add(iface);
            }
            CString own;
            if (!t->Drain(m_pRunTransceivers->states, static_cast<int32_t>(mode), &own)) sound = false;
            if (!own.IsEmpty()) {
                if (!details.IsEmpty()) details += "\n";
                details += own;
            }
        }
        if (sound) {
            if (!details.IsEmpty()) LogErrors(CZuFormatted(details), nullptr, -1, -1);
        } else {
            m_bTransceiverFailure = 1;
            if (code & 0x40) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, details.GetString());
            LogErrors(CZuFormatted(details), nullptr, -1, -1);
            m_bStopRequested = 1;
        }
    }
    return m_bStopRequested;
}
