// CIPControlTransceiver: the transceiver "IP sockets control" of the 'TCP/IP Control' PCO. Scripts
// drive it with the PCO's primitives: requests go out through TX ('Open Request', 'Connect
// Request', 'TLS Handshake Request', 'Data Request', ...), and RX returns one confirm or
// indication per call. Its per-run state is an IP socket pool; TLS sessions go through its
// CTLSWrapper base.
#pragma once

#include "stack/model/Transceiver.h"
#include "transport/sockets/SocketPool.h"
#include "transport/tls/TLSWrapper.h"

// The decoding of a raw IPv4 datagram that a raw socket of 'TCP/IP Control' received with its
// IPv4 header: true with the datagram's "Data" in data; false drops the datagram, with the text of
// the first error in error. The IP-family definitions install it (their IPv4 "Frame" type, any
// error but an incorrect checksum drops); without it every raw IPv4 datagram is dropped.
using ZuRawIPv4DecodeFn = bool (*)(const BYTE* datagram, uint32_t length, CZuBitString& data, CString& error);
void ZuSetRawIPv4DecodeHook(ZuRawIPv4DecodeFn fn);
ZuRawIPv4DecodeFn ZuGetRawIPv4DecodeHook();

class CIPControlTransceiver : public CZuPCO::CTransceiver, public CIPSocketDefs, public CTLSWrapper
{
public:
    CIPControlTransceiver();
    // The process-wide instance, made on first use.
    static CIPControlTransceiver& GetShared();

    int32_t On(CStateMap& states, CStateMap* outer, DWORD mode, CZuInterrupter* interrupter) override;
    int32_t Off(CStateMap& states, CString* messages) override;
    int32_t Drain(CStateMap& states, int32_t pollMode, CString* messages) override;
    BOOL IsReady(CStateMap&) override { return TRUE; }
    BOOL IsReady2(CStateMap&) override { return TRUE; }
    BOOL WantsTX(CStateMap&, const CZuDV*) override { return FALSE; }
    int32_t IsBusy(CStateMap& states) override;
    CZuPCO* GetDataIface() const override { return nullptr; }
    int32_t GetIfaceLinkNum(CStateMap&) override { return 0; }
    void GetWaitHandles(CStateMap& states, CArrayEx<int>& descriptors) override;
    BOOL UsesWaitHandles(CStateMap&) override { return TRUE; }
    int32_t TX(CStateMap& states, CZuInterrupter* interrupter, CZuDV* pdu, CString* messages, DWORD flags) override;
    CZuDV* RX(CStateMap& states, DWORD timeoutMs, DWORD flags, BOOL* activity, BOOL* kept) override;
    void DetachAcceptedSockets(CStateMap& states, CStateMap& other) override;

    // The TLS set-up of the script functions "TLS_SetKeyLogFile", "TLS_AddTrustFile" and
    // "TLS_SetupCredentials": 0 when the transceiver is not on; else the wrapper's answer.
    BOOL TLSSetKeyLogFile(CStateMap& states, const char* path);
    BOOL TLSAddTrustFile(CStateMap& states, const char* path);
    BOOL TLSSetupCredentials(CStateMap& states, const char* certFile, const char* keyFile);

    // The run's pool, or null when the transceiver is not on.
    CIPSocketPool* GetPool(CStateMap& states) const;
    // The primitive type at a position of the PCO's registered types (the transceiver's own set
    // when it has no PCO or the PCO does not know the name).
    CZuDTD* GetPrimitiveType(int32_t position) const;
    // The position of a primitive's type, -1 when it is none of them.
    int32_t GetPrimitivePosition(const CZuDTD* type) const;

private:
    CZuDV* NewReport(int32_t position, const CDescr* d) const;
    CZuDV* ReadData(CIPSocketPool& pool, CDescr* d, DWORD flags, BOOL* activity, BOOL* kept);
    CZuDV* Accept(CIPSocketPool& pool, CDescr* listener, BOOL* activity);
};
