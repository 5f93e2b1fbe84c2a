// Waiting in tests for what a transceiver receives.
#pragma once

#include "datatypes/datatypes.h"
#include "stack/model/Transceiver.h"

#include <chrono>
#include <memory>
#include <poll.h>
#include <vector>

// The next value the transceiver gives within ms milliseconds (waiting on its descriptors), or
// null. A value the transceiver keeps stays its own: a copy is handed out.
inline std::unique_ptr<CZuDV> ZuTestNextReceived(CZuPCO::CTransceiver& t, CZuPCO::CTransceiver::CStateMap& states,
                                                 int ms, DWORD flags = 0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        BOOL activity = FALSE, kept = FALSE;
        if (CZuDV* v = t.RX(states, 0, flags, &activity, &kept)) {
            if (!kept) return std::unique_ptr<CZuDV>(v);
            std::unique_ptr<CZuDV> copy(v->GetDTD()->CreateDV(0, nullptr, -1));
            copy->Assign(v);
            return copy;
        }
        CArrayEx<int> fds;
        t.GetWaitHandles(states, fds);
        std::vector<pollfd> p;
        for (int32_t i = 0; i < fds.GetSize(); ++i)
            p.push_back({fds[i], POLLIN, 0});
        poll(p.data(), p.size(), 20);
    } while (std::chrono::steady_clock::now() < end);
    return nullptr;
}
