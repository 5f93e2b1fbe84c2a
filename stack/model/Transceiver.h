// CZuPCO::CTransceiver: the interface through which a PCO sends and receives. The transport
// subsystem implements it; the stack model keeps the transceivers of each PCO and their owner.
//
// A transceiver is made once per process; what it does for a run lives in a per-run state
// (CState) that it makes when the run switches it on and keeps in the run's state map under its
// own address. Waits use file descriptors: GetWaitHandles appends descriptors that become
// readable when the transceiver has something to report.
#pragma once

#include "foundation/script/Identified.h"
#include "foundation/sync/Interrupter.h"
#include "stack/model/PCO.h"

#include <memory>
#include <unordered_map>

class CZuPCO::CTransceiver : public CAutoDeletable, public CZuIdentified
{
public:
    // Base of the per-run state of one transceiver in one run.
    class CState
    {
    public:
        virtual ~CState() = default;
    };
    // The run's states, keyed by the address of any object (a transceiver or a client).
    class CStateMap
    {
    public:
        // The state entered under the key, or null (no insertion).
        CState* Find(const void* key) const
        {
            auto it = m_states.find(key);
            return it == m_states.end() ? nullptr : it->second.get();
        }
        // The slot of the key, made empty when absent.
        std::unique_ptr<CState>& Slot(const void* key) { return m_states[key]; }

    private:
        std::unordered_map<const void*, std::unique_ptr<CState>> m_states;
    };

    CTransceiver() = default;
    explicit CTransceiver(const CZuIdentified& ident) : CZuIdentified(ident) {}
    // With a qualifier: a second name part shown after the id in lists of transceivers.
    CTransceiver(const CZuIdentified& ident, const char* qualifier) : CZuIdentified(ident), m_strQualifier(qualifier) {}
    ~CTransceiver() override = default;
    CZuPCO* GetOwnerPCO() const { return m_pOwner; }
    void SetOwnerPCO(CZuPCO* pco) { m_pOwner = pco; }
    const CString& GetQualifier() const { return m_strQualifier; }

    // 1: switches the transceiver on for the run (makes its state); nonzero when on.
    virtual int32_t On(CStateMap& states, CStateMap* outer, DWORD mode, CZuInterrupter* interrupter)
    {
        (void)states, (void)outer, (void)mode, (void)interrupter;
        return 1;
    }
    // 2: switches it off (drops its state); nonzero when clean, else the reason in messages.
    virtual int32_t Off(CStateMap& states, CString* messages)
    {
        (void)states, (void)messages;
        return 1;
    }
    // 3: nonzero while the transceiver is sound; 0 stops the run.
    virtual int32_t Drain(CStateMap& states, int32_t pollMode, CString* messages)
    {
        (void)states, (void)pollMode, (void)messages;
        return 1;
    }
    // 4, 5: can receive / can send in this run.
    virtual BOOL IsReady(CStateMap& states) { return (void)states, TRUE; }
    virtual BOOL IsReady2(CStateMap& states) { return (void)states, TRUE; }
    // 6: whether it takes the PDU (PCOs that choose the sending transceiver per PDU).
    virtual BOOL WantsTX(CStateMap& states, const CZuDV* pdu) { return (void)states, (void)pdu, FALSE; }
    // 7: nonzero when a send would have to wait now.
    virtual int32_t IsBusy(CStateMap& states) { return (void)states, 0; }
    // 8: the PCO of the data interface it works through; null when it reaches the network itself.
    virtual CZuPCO* GetDataIface() const { return nullptr; }
    // 9: its link number on a data interface.
    virtual int32_t GetIfaceLinkNum(CStateMap& states) { return (void)states, 0; }
    // 10: appends the descriptors of its per-run state (each once).
    virtual void GetWaitHandles(CStateMap& states, CArrayEx<int>& descriptors) { (void)states, (void)descriptors; }
    // 11: whether it signals through wait handles.
    virtual BOOL UsesWaitHandles(CStateMap& states) { return (void)states, FALSE; }
    // 12: sends one PDU: 1 done, 0 postponed (the data goes out later; flags bit 8 allows it).
    // Failures raise.
    virtual int32_t TX(CStateMap& states, CZuInterrupter* interrupter, CZuDV* pdu, CString* messages, DWORD flags)
    {
        (void)states, (void)interrupter, (void)pdu, (void)messages, (void)flags;
        return 0;
    }
    // 13: at most one received item, or null. The caller owns it unless kept is set: then the
    // value stays the transceiver's and is overwritten by a later receive (flags bit 0x80 allows
    // that). activity tells that anything happened.
    virtual CZuDV* RX(CStateMap& states, DWORD timeoutMs, DWORD flags, BOOL* activity, BOOL* kept)
    {
        (void)states, (void)timeoutMs, (void)flags, (void)activity, (void)kept;
        return nullptr;
    }
    // 14: hands the connections this run accepted over to another run's state map.
    virtual void DetachAcceptedSockets(CStateMap& states, CStateMap& other) { (void)states, (void)other; }

private:
    CZuPCO* m_pOwner = nullptr;
    CString m_strQualifier;
};
