// The primitive types of the 'TCP/IP Control' and 'DNS Service' PCOs, in the order in which the
// PCOs register them. The IP-family definitions own the real set; this library builds one for
// its own use (the transceivers find their types at their PCO by name and fall back to these)
// and for tests that build both PCOs.
#pragma once

#include "transport/fieldtypes/ConsistentTypes.h"

// The 'TCP/IP Control' primitive names in registration order; a primitive's code is its position.
constexpr int32_t ZU_IPCTRL_PRIMITIVE_COUNT = 16;
extern const char* const kZuIPCtrlPrimitiveNames[ZU_IPCTRL_PRIMITIVE_COUNT];

enum EZuIPCtrlPrimitive
{
    ipcOpenRequest = 0,
    ipcOpenConfirm,
    ipcCloseRequest,
    ipcCloseIndication,
    ipcConnectRequest,
    ipcConnectConfirm,
    ipcConnectReject,
    ipcListenRequest,
    ipcAcceptIndication,
    ipcTLSHandshakeRequest,
    ipcTLSHandshakeConfirm,
    ipcTLSCertificateVerifyRequest,
    ipcTLSCertificateVerifyConfirm,
    ipcDataRequest,
    ipcDataIndication,
    ipcDSCPSetupRequest,
};

class CZuIPControlTypes
{
public:
    // The process-wide set, built on first use.
    static CZuIPControlTypes& Get();
    CIPCtrlPrimitive* GetPrimitive(int32_t position) const { return m_primitives[position]; }
    CZuDTDStruct* GetDNSRequest() const { return m_dnsRequest; }
    CZuDTDStruct* GetDNSConfirm() const { return m_dnsConfirm; }

private:
    CZuIPControlTypes();
    CIPCtrlPrimitive* m_primitives[ZU_IPCTRL_PRIMITIVE_COUNT] = {};
    CZuDTDStruct* m_dnsRequest = nullptr;
    CZuDTDStruct* m_dnsConfirm = nullptr;
};
