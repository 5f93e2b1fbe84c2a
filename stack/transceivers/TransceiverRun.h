// What a run does with the transceivers of the PCOs: the per-run context (the transceivers
// switched on and those that failed, their states, the run's reassembly cache), and the run
// rules that the engine's kernel calls: switching on at run start, waiting on their
// descriptors, draining at polls, choosing the transceivers of a receive step and of a send,
// handing accepted connections to a nested run, and switching off at run end.
#pragma once

#include "stack/model/Transceiver.h"
#include "stack/reassembly/ReassCache.h"

class CZuDataTypeRegistry;

// One traffic filter element of a run and the run's filter list; the transceivers that read
// them give them their meaning.
struct SBaseTrafficFilterElem
{
    CString strExpr;
    DWORD dwFlags = 0;
};
struct SBaseTrafficFilter
{
    CArrayEx<SBaseTrafficFilterElem> elems;
};

// The per-run transceiver context, made by the kernel for every top-level run.
class CZuRunTransceivers
{
public:
    CZuRunTransceivers() = default;
    CZuRunTransceivers(const CZuRunTransceivers&) = delete;
    CZuRunTransceivers& operator=(const CZuRunTransceivers&) = delete;

    // Switched on, in switching order.
    CArrayEx<CZuPCO::CTransceiver*> on;
    // Failed to switch on.
    CArrayEx<CZuPCO::CTransceiver*> failed;
    // Every transceiver finds its own state under its own address.
    CZuPCO::CTransceiver::CStateMap states;
    // The run's reassembly cache (with its lock).
    CZuReassCache reassCache;
    // The run's traffic filters (empty when it has none).
    SBaseTrafficFilter filters;
};

// The distinct names of the transceivers in order (the id, then a blank and the qualifier when
// asked and not empty), joined with ", " and " or " before the last.
CString ZuFormatTransceiverList(const CArrayEx<CZuPCO::CTransceiver*>& transceivers, BOOL withQualifier);

// Run start: every transceiver without a data interface of every PCO with transceivers, in
// registry order, is switched on; each goes to the switched-on or the failed list.
void ZuTransceiversRunStart(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run,
                            CZuPCO::CTransceiver::CStateMap* outer, DWORD runFlags, CZuInterrupter* interrupter);

// The descriptors of the transceivers' per-run states (each once), for the wait slice.
void ZuTransceiversWaitHandles(CZuRunTransceivers& run, const CArrayEx<CZuPCO::CTransceiver*>& transceivers,
                               CArrayEx<int>& descriptors);
// One wait of at most 50 ms on the descriptors: 0 when the interrupter asks to stop, else 1.
int ZuTransceiversWait(const CArrayEx<int>& descriptors, DWORD timeoutMs, CZuInterrupter* interrupter);

// A poll: every switched-on transceiver drains (those of one data interface once). False when
// one answers 0: the run must stop; with raise, a value error 62023 with the collected
// messages is raised instead, else they go to log.
bool ZuTransceiversDrain(CZuRunTransceivers& run, int32_t pollMode, BOOL raise, CString* log);

// Receive-step preparation for the PCOs of the step: the distinct transceivers of their PCOs
// with transceivers that are ready to receive, in order. Raises 62023 when a PCO cannot
// receive at all or none of the candidates is ready.
CArrayEx<CZuPCO::CTransceiver*> ZuPrepareReceive(CZuRunTransceivers& run, const CArrayEx<CZuPCO*>& stepPCOs);

// Receiving: the first value that a transceiver of the list delivers (the caller owns it unless
// kept is answered), or null; from tells which transceiver delivered it.
CZuDV* ZuReceiveNext(CZuRunTransceivers& run, const CArrayEx<CZuPCO::CTransceiver*>& transceivers, DWORD timeoutMs,
                     DWORD flags, CZuPCO::CTransceiver** from, BOOL* kept);

// Send step: the transceiver that sends the PDU. Raises 62010 ("could not send: no means
// available to send the packet"); hint (when given) then receives "No means available to send
// the packet. Please start " and the PCO's transceivers with their qualifiers.
CZuPCO::CTransceiver* ZuChooseSendTransceiver(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run,
                                              const CZuDV* pdu, CString* hint);
// Whether the kernel holds a send back now (the transceiver is busy).
bool ZuIsSendHeldBack(CZuRunTransceivers& run, CZuPCO::CTransceiver* transceiver);
// Sends through the transceiver; a refusal raises 62010 with the transceiver's reason. 1 sent,
// 0 postponed (only when the send flags allow it and no reason was given).
int32_t ZuSendThrough(CZuRunTransceivers& run, CZuPCO::CTransceiver* transceiver, CZuInterrupter* interrupter,
                      CZuDV* pdu, DWORD flags);

// Nested run: the parent's switched-on transceivers hand their accepted connections over.
void ZuDetachAcceptedSockets(CZuRunTransceivers& parent, CZuRunTransceivers& child);

// Run end: the switched-on, then the failed transceivers are switched off. False when one
// answered 0; its messages go to log.
bool ZuTransceiversRunEnd(CZuRunTransceivers& run, CString* log);
