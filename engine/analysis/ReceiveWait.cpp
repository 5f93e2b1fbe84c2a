// The synchronous receive of scripts: waits up to a time-out for a PDU of one of a list of
// types, matches it, logs the waiting and the outcome, and hands out the matched PDU and the
// PDUs of the asked PCOs.
#include "datatypes/model/DV.h"
#include "engine/instances/Kernel.h"
#include "foundation/sync/WaitSlice.h"
#include "stack/provider/Provider.h"

#include <functional>

int32_t CZuKernel::ReceiveWait(const CZuGnrlzdPDUTypes& types, int32_t timeoutMs, CArrayEx<CZuDV*>* outValues,
                               const CArrayEx<CZuPCO*>& pcos, int32_t* outOutcome)
{
    CZuRunTransceivers* set = GetTransceiverSet();
    if (!set) return 0;
    if (types.IsEmpty()) AfxThrowOleException(DISP_E_BADPARAMCOUNT);
    if (outValues) outValues->RemoveAll();
    const int32_t verbosity = GetVerbosity();
    const bool above = verbosity > 0 && verbosity != 7;
    CArrayEx<CZuPCO*> wanted;
    for (int64_t i = 0; i < types.GetSize(); ++i) {
        CZuPCO* p = types[i].GetPCO();
        bool known = !p;
        for (int64_t k = 0; k < wanted.GetSize() && !known; ++k)
            known = wanted[k] == p;
        if (!known) wanted.Add(p);
    }
    CString waitingText;
    int32_t waitingEvent = -1;
    if (above) FormatWaitingText(verbosity, types, timeoutMs, waitingText, waitingEvent);

    CInterrupter& interrupter = timeoutMs != 0 ? GetWaitInterrupter() : GetGeneralInterrupter();
    int32_t waitMs = timeoutMs;
    if ((GetFlags() & flagVirtualTime) && waitMs > 1000) waitMs = 1000;

    CZuObjectPDUTree tree;
    CZuTree<CZuPCO*> pcoTree;
    int32_t decodingError = 0;
    CZuFormatted log;
    CZuTree<CZuFormatted> errors;
    bool analysed = false;
    try {
        CArrayEx<CZuPCO::CTransceiver*> transceivers;
        CArrayEx<CZuPCO*> delivering;
        CZuFormatted detail;
        const bool any = ChooseReceiveTransceivers(wanted, detail, verbosity, transceivers, delivering) != 0;
        if (!any) log.Append(detail);
        const int64_t deadline = static_cast<int64_t>(interrupter.GetElapsed()) + waitMs;
        CArrayEx<int> handles;
        bool gathered = false;
        while (any) {
            bool came = false;
            BOOL activity = FALSE;
            for (int64_t i = 0; i < transceivers.GetSize() && !came; ++i) {
                BOOL kept = FALSE;
                CZuDV* v = transceivers[i]->RX(set->states, 0, 0, &activity, &kept);
                if (!v) continue;
                came = true;
                std::unique_ptr<CZuDV> owned(kept ? v->Clone(16, 0).release() : v);
                if (wanted.GetSize() == 1 && delivering[i] == wanted[0]) {
                    tree.SetValue(owned.release());
                    pcoTree.SetValue(delivering[i]);
                    analysed = true;
                } else {
                    CArrayEx<CZuPCO*> none;
                    CZuObjectPDUTree attempt;
                    CZuTree<CZuPCO*> attemptPCOs;
                    CZuFormatted attemptLog;
                    CZuTree<CZuFormatted> attemptErrors;
                    int32_t err = 0;
                    if (DecodeForReceive(owned.get(), delivering[i], nullptr, 0, verbosity, wanted, none, attempt,
                                         attemptPCOs, err, attemptLog, attemptErrors)) {
                        tree = attempt;
                        pcoTree = attemptPCOs;
                        decodingError = err;
                        log = attemptLog;
                        errors = attemptErrors;
                        analysed = true;
                    }
                }
            }
            if (analysed || timeoutMs == 0) break;
            if (timeoutMs > 0 && static_cast<int64_t>(interrupter.GetElapsed()) >= deadline) break;
            if (!gathered) {
                for (int64_t i = 0; i < transceivers.GetSize(); ++i)
                    transceivers[i]->GetWaitHandles(set->states, handles);
                gathered = true;
            }
            int64_t left = timeoutMs < 0 ? 50 : deadline - static_cast<int64_t>(interrupter.GetElapsed());
            if (came || activity || left < 0) left = 0;
            if (!ZuWaitSlice(static_cast<DWORD>(left), &interrupter, handles.GetData(),
                             static_cast<int>(handles.GetSize())))
                break;
        }
    } catch (CException&) {
        LogReceiveOutcome(2, types, -1, nullptr, CString(), waitingText, CString(), waitingEvent, 5, &tree, nullptr,
                          log, errors, TRUE);
        try {
            tree.FreePDUTreeValues();
        } catch (...) {
        }
        throw;
    }
    if (GetStopFlag()) {
        tree.FreePDUTreeValues();
        AfxThrowOleException(E_FAIL);
    }

    int32_t outcome = 1;
    CZuDV* matched = nullptr;
    CZuPCO::CRegisteredType* regType = nullptr;
    if (analysed)
        outcome = MatchReceivedTree(types, verbosity, FALSE, GetReceiveCheckConstraints(), &tree, &pcoTree,
                                    decodingError, log, &matched, &regType, nullptr, -1);
    if (above)
        LogReceiveOutcome(verbosity, types, -1, nullptr, CString(), waitingText, CString(), waitingEvent, outcome,
                          &tree, regType, log, errors, FALSE);
    if (outValues) {
        outValues->Add(matched ? matched->Clone(16, 0).release() : nullptr);
        CZuDataTypeRegistry* registry = GetProvider() ? &GetProvider()->GetRegistry() : nullptr;
        for (int64_t k = 0; k < pcos.GetSize(); ++k) {
            CZuDV* found = nullptr;
            std::function<void(CZuPDUNode*)> walk = [&](CZuPDUNode* n) {
                for (int64_t c = 0; c < n->GetChildCount() && !found; ++c)
                    walk(n->GetChild(c));
                if (found || !n->GetValue() || !registry) return;
                const CZuPCO::CRegisteredType* rt = registry->FindRegisteredType(n->GetValue()->GetDTD());
                if (rt && rt->GetPCO() == pcos[k]) found = n->GetValue();
            };
            if (analysed) walk(&tree);
            outValues->Add(found ? found->Clone(16, 0).release() : nullptr);
        }
    }
    if (outOutcome) *outOutcome = outcome;
    if ((GetFlags() & flagVirtualTime) && timeoutMs > 0 && outcome == 1)
        AdvanceVirtualTime(static_cast<int64_t>(timeoutMs) * 1000);
    tree.FreePDUTreeValues();
    return outcome == 0 ? 1 : 0;
}
