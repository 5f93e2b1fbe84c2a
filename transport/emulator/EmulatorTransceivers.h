// The PCO transceivers that carry the PDUs of one PCO over an emulator client: each has a link
// number; TX encodes a PDU value and sends it as a data event of its link, RX decodes data events
// of its link into values of the PCO's types. Also the protocol provider's two emulator clients.
//
// A data event's data: octet 0 the link, octet 1 the host identifier, octets 2-3 zero, 4-5 the
// payload length, 6-7 a 16-bit value (0 when sent), then at most 16376 octets of payload.
//
// The engine switches on at the start of a run only the transceivers that reach the network
// themselves (GetDataIface null); these answer the PCO they serve, so they are switched on only
// by a caller that means to.
#pragma once

#include "stack/model/Transceiver.h"
#include "stack/provider/Provider.h"
#include "transport/emulator/EmulatorClient.h"

// The most payload octets a data event carries.
constexpr int32_t kAtZuMaxPayload = kAtZuEventDataMax - 8;

class CAtZuTransceiverBase : public CZuPCO::CTransceiver
{
public:
    // The transceiver's state in a run: the last notice value of link 34.
    class CState : public CZuPCO::CTransceiver::CState
    {
    public:
        uint32_t Notice = 0;
    };
    // The client's state in a run: its traffic index (-1 none), whether this run opened it, and
    // the emulator transceivers of this client that the run switched on.
    class CIFaceState : public CZuPCO::CTransceiver::CState
    {
    public:
        int32_t TrafficIndex = -1;
        int32_t Opened = 0;
        CArrayEx<CAtZuTransceiverBase*> Transceivers;
    };

    // Mode bits of On and Off.
    static constexpr DWORD modeNormalRun = 0x1;
    static constexpr DWORD modeOwnLink = 0x2;
    // TX flag: wait while the link is flooded.
    static constexpr DWORD txWait = 0x4;

    CAtZuTransceiverBase(CAtZuDataIfaceClient* client, int32_t link, const CZuIdentified& ident);

    // Switches the transceiver on for a run: connects the client when needed (mode bit 0) and
    // opens or takes over the run's traffic link.
    BOOL On(CStateMap& states, CStateMap* outer, const SAtZuTrafficFilterRecords& filter, DWORD mode,
            CZuInterrupter* interrupter);
    // Switches it off: 1, or 0 when the final error check found an error (its text goes to text).
    int32_t Off(CStateMap& states, DWORD mode, CString* text, CZuInterrupter* interrupter);
    // With mode bit 0 the emulator's errors so far, without waiting.
    int32_t Drain(CStateMap& states, DWORD mode, CString* text, CZuInterrupter* interrupter);
    // The decoded value of the next data event of this link, or none. The 16-bit value of its
    // header goes to value16, decoding errors to errorFlag and errors; gotData tells that a data
    // event came. The events of other switched-on transceivers of the list stay for them.
    CZuDV* RX(CStateMap& states, int32_t timeoutMs, CZuInterrupter* interrupter, BOOL* errorFlag, uint16_t* value16,
              CZuFormattedList* errors, const CArrayEx<CAtZuTransceiverBase*>& others, BOOL* gotData);
    // The value decoded from a data event (data: the event's data octets).
    virtual std::unique_ptr<CZuDV> Data2DV(const BYTE* data, uint32_t length, BOOL* errorFlag,
                                           CZuFormattedList* errors) = 0;

    // The slots of the transceiver interface.
    int32_t On(CStateMap& states, CStateMap* outer, DWORD mode, CZuInterrupter* interrupter) override;
    int32_t Off(CStateMap& states, CString* messages) override;
    int32_t Drain(CStateMap& states, int32_t pollMode, CString* messages) override;
    BOOL IsReady(CStateMap& states) override;
    BOOL IsReady2(CStateMap& states) override;
    int32_t IsBusy(CStateMap& states) override;
    CZuPCO* GetDataIface() const override { return GetOwnerPCO(); }
    int32_t GetIfaceLinkNum(CStateMap&) override { return m_nLink; }
    void GetWaitHandles(CStateMap& states, CArrayEx<int>& descriptors) override;
    BOOL UsesWaitHandles(CStateMap&) override { return TRUE; }
    CZuDV* RX(CStateMap& states, DWORD timeoutMs, DWORD flags, BOOL* activity, BOOL* kept) override;

    CAtZuDataIfaceClient* GetClient() const { return m_pClient; }
    int32_t GetLink() const { return m_nLink; }

protected:
    BOOL IsReadyWith(CStateMap& states, uint64_t links);
    CIFaceState* FindIFace(CStateMap& states) const;

    CAtZuDataIfaceClient* m_pClient;
    int32_t m_nLink;
};

class CAtZuTransceiverEncDV : public CAtZuTransceiverBase
{
public:
    // hostMember: the member of a PDU value whose integer value is the host identifier (null:
    // none; data events then carry host 0).
    CAtZuTransceiverEncDV(CAtZuDataIfaceClient* client, int32_t link, const CZuIdentified& ident,
                          const char* hostMember);

    BOOL WantsTX(CStateMap& states, const CZuDV* pdu) override;
    // Sends one PDU as a data event of the link; raises 62010 on failure.
    int32_t TX(CStateMap& states, CZuInterrupter* interrupter, CZuDV* pdu, CString* messages, DWORD flags) override;
    std::unique_ptr<CZuDV> Data2DV(const BYTE* data, uint32_t length, BOOL* errorFlag,
                                   CZuFormattedList* errors) override;

    const CString& GetHostMember() const { return m_strHostMember; }

private:
    // The host identifier of a value (1 when the member is absent).
    int64_t HostOf(const CZuDV* pdu) const;

    CString m_strHostMember;
};

// The protocol provider's emulator clients. The definitions supply the construction sequence,
// which calls CreateDataIfaceClients first.
class CATCProvider : public CZuProvider
{
public:
    static constexpr uint64_t kFirstLinks = 0x3201FFFFEULL;   // links 1-20, 29, 32, 33
    static constexpr uint64_t kSecondLinks = 0x19FDE00600ULL; // links 9, 10, 21-24, 26-32, 35, 36

    CATCProvider() = default;
    ~CATCProvider() override;
    void CreateDataIfaceClients(const CSockAddr& first, const CSockAddr& second);
    // Switches both clients' locks.
    void SetMultiThreaded(BOOL on, BOOL flag) override;

    CAtZuDataIfaceClient* GetFirstClient() const { return m_pFirst.get(); }
    CAtZuDataIfaceClient* GetSecondClient() const { return m_pSecond.get(); }

private:
    std::unique_ptr<CAtZuDataIfaceClient> m_pSecond;
    std::unique_ptr<CAtZuDataIfaceClient> m_pFirst;
};
