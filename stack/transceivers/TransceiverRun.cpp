// The run rules of the transceivers (see TransceiverRun.h).
#include "stack/transceivers/TransceiverRun.h"

#include "foundation/sync/WaitSlice.h"
#include "stack/registry/DataTypeRegistry.h"

#include <algorithm>
#include <vector>

namespace {

using CTransceiver = CZuPCO::CTransceiver;
using CTransceivers = CArrayEx<CTransceiver*>;

constexpr DWORD kSendMayPostpone = 0x100;

void AddUniqueT(CTransceivers& list, CTransceiver* t)
{
    for (CTransceiver* x : list)
        if (x == t) return;
    list.Add(t);
}

void AppendMessage(CString* log, const CString& msg)
{
    if (!log || msg.IsEmpty()) return;
    if (!log->IsEmpty()) *log += "\n";
    *log += msg;
}

} // namespace

CString ZuFormatTransceiverList(const CTransceivers& transceivers, BOOL withQualifier)
{
    std::vector<CString> names;
    for (const CTransceiver* t : transceivers) {
        CString name(t->GetIdText());
        if (withQualifier && !t->GetQualifier().IsEmpty()) name += CString(" ") + t->GetQualifier();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    CString text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

void ZuTransceiversRunStart(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run,
                            CTransceiver::CStateMap* outer, DWORD runFlags, CZuInterrupter* interrupter)
{
    for (CZuPCO* pco : registry.GetPCOsWithTransceivers())
        for (CTransceiver* t : pco->GetTransceivers()) {
            if (t->GetDataIface()) continue;
            if (t->On(run.states, outer, runFlags, interrupter))
                run.on.Add(t);
            else
                run.failed.Add(t);
        }
}

void ZuTransceiversWaitHandles(CZuRunTransceivers& run, const CTransceivers& transceivers, CArrayEx<int>& descriptors)
{
    CTransceivers seen;
    for (CTransceiver* t : transceivers) {
        if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.Add(t);
        CArrayEx<int> own;
        t->GetWaitHandles(run.states, own);
        for (int fd : own)
            if (fd >= 0 && std::find(descriptors.begin(), descriptors.end(), fd) == descriptors.end())
                descriptors.Add(fd);
    }
}

int ZuTransceiversWait(const CArrayEx<int>& descriptors, DWORD timeoutMs, CZuInterrupter* interrupter)
{
    return ZuWaitSlice(std::min<DWORD>(timeoutMs, ZU_WAIT_SLICE_MS), interrupter, descriptors.GetData(),
                       static_cast<int>(descriptors.GetSize()));
}

bool ZuTransceiversDrain(CZuRunTransceivers& run, int32_t pollMode, BOOL raise, CString* log)
{
    CArrayEx<const CZuPCO*> ifaces;
    CString messages;
    bool sound = true;
    for (CTransceiver* t : run.on) {
        if (const CZuPCO* iface = t->GetDataIface()) {
            if (std::find(ifaces.begin(), ifaces.end(), iface) != ifaces.end()) continue;
            ifaces.Add(iface);
        }
        CString own;
        if (!t->Drain(run.states, pollMode, &own)) {
            sound = false;
            AppendMessage(&messages, own);
        }
    }
    if (sound) return true;
    if (raise) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, static_cast<const char*>(messages));
    AppendMessage(log, messages);
    return false;
}

CTransceivers ZuPrepareReceive(CZuRunTransceivers& run, const CArrayEx<CZuPCO*>& stepPCOs)
{
    CTransceivers candidates;
    for (CZuPCO* pco : stepPCOs) {
        if (pco->GetPCOsWithTransceivers().IsEmpty())
            throw CZuExceptionDV(
                nullptr, ZuErr::genericEncoding,
                static_cast<const char*>(ZuFormat("%s packet reception is not supported", pco->GetIdText())));
        for (CZuPCO* p : pco->GetPCOsWithTransceivers())
            for (CTransceiver* t : p->GetTransceivers())
                AddUniqueT(candidates, t);
    }
    CTransceivers ready;
    for (CTransceiver* t : candidates)
        if (t->IsReady(run.states)) ready.Add(t);
    if (ready.IsEmpty() && !stepPCOs.IsEmpty()) {
        const CString text = CString("No means available to receive a packet of this type. Please start ") +
                             ZuFormatTransceiverList(candidates, FALSE);
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, static_cast<const char*>(text));
    }
    return ready;
}

CZuDV* ZuReceiveNext(CZuRunTransceivers& run, const CTransceivers& transceivers, DWORD timeoutMs, DWORD flags,
                     CTransceiver** from, BOOL* kept)
{
    for (CTransceiver* t : transceivers) {
        BOOL activity = FALSE;
        BOOL own = FALSE;
        if (CZuDV* v = t->RX(run.states, timeoutMs, flags, &activity, &own)) {
            if (from) *from = t;
            if (kept) *kept = own;
            return v;
        }
    }
    if (from) *from = nullptr;
    return nullptr;
}

CTransceiver* ZuChooseSendTransceiver(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run, const CZuDV* pdu,
                                      CString* hint)
{
    CZuDataTypeRegistry::CPCOAndRegTypeInd at;
    CZuPCO* pco = pdu && registry.LookupType(pdu->GetDTD(), at) ? at.pPCO : nullptr;
    if (pco) {
        CTransceivers ready;
        for (CTransceiver* t : pco->GetTransceivers())
            if (t->IsReady2(run.states)) ready.Add(t);
        if ((pco->GetFlags() & CZuPCO::flagFirstWantingTX) && ready.GetSize() > 1) {
            for (CTransceiver* t : ready)
                if (t->WantsTX(run.states, pdu)) return t;
        } else if (!ready.IsEmpty()) {
            return ready[0];
        }
    }
    if (hint)
        *hint = CString("No means available to send the packet. Please start ") +
                (pco ? ZuFormatTransceiverList(pco->GetTransceivers(), TRUE) : CString());
    throw CZuExceptionDV(nullptr, ZuErr::sendFailed, "no means available to send the packet");
}

bool ZuIsSendHeldBack(CZuRunTransceivers& run, CTransceiver* transceiver)
{
    return transceiver->IsBusy(run.states) != 0;
}

int32_t ZuSendThrough(CZuRunTransceivers& run, CTransceiver* transceiver, CZuInterrupter* interrupter, CZuDV* pdu,
                      DWORD flags)
{
    CString reason;
    if (transceiver->TX(run.states, interrupter, pdu, &reason, flags)) return 1;
    if ((flags & kSendMayPostpone) && reason.IsEmpty()) return 0;
    throw CZuExceptionDV(nullptr, ZuErr::sendFailed, static_cast<const char*>(reason));
}

void ZuDetachAcceptedSockets(CZuRunTransceivers& parent, CZuRunTransceivers& child)
{
    for (CTransceiver* t : parent.on)
        t->DetachAcceptedSockets(parent.states, child.states);
}

bool ZuTransceiversRunEnd(CZuRunTransceivers& run, CString* log)
{
    bool clean = true;
    for (const CTransceivers* list : {&run.on, &run.failed})
        for (CTransceiver* t : *list) {
            CString own;
            if (!t->Off(run.states, &own)) {
                clean = false;
                AppendMessage(log, own);
            }
        }
    return clean;
}
