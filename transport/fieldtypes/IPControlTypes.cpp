#include "transport/fieldtypes/IPControlTypes.h"

#include "foundation/sync/OnceGuard.h"
#include "transport/fieldtypes/SocketAddressType.h"

const char* const kZuIPCtrlPrimitiveNames[ZU_IPCTRL_PRIMITIVE_COUNT] = {
    "Open Request",
    "Open Confirm",
    "Close Request",
    "Close Indication",
    "Connect Request",
    "Connect Confirm",
    "Connect Reject",
    "Listen Request",
    "Accept Indication",
    "TLS Handshake Request",
    "TLS Handshake Confirm",
    "TLS Certificate Verify Request",
    "TLS Certificate Verify Confirm",
    "Data Request",
    "Data Indication",
    "DSCP Setup Request",
};

CZuIPControlTypes& CZuIPControlTypes::Get()
{
    static CZuIPControlTypes* s_types = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_types = new CZuIPControlTypes(); // lives to process exit
    return *s_types;
}

CZuIPControlTypes::CZuIPControlTypes()
{
    auto* protocol = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    protocol->AddNamedValStr(6, "TCP");
    protocol->AddNamedValStr(17, "UDP");
    auto* requestId = new CZuDTDInteger(FALSE, 32, FALSE, 0);
    auto* socketError = new CZuDTDInteger(FALSE, 32, FALSE, 0);
    auto* dscp = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    auto* data = new CConsistentOctetStr();
    CZuDTD* boolean = CZuDTDBoolean::Default();
    CZuDTD* text = CZuDTDCharStr::Default();
    CZuDTD* address = ZuGetSocketAddressType();
    auto* defaultFalse = new CZuDVBoolean(FALSE);

    for (int32_t i = 0; i < ZU_IPCTRL_PRIMITIVE_COUNT; ++i)
        m_primitives[i] = new CIPCtrlPrimitive(static_cast<uint32_t>(i));
    auto add = [](CIPCtrlPrimitive* p, const char* name, CZuDTD* type, bool optional = false, CZuDV* def = nullptr) {
        p->AddMbr(CZuIdentified(name), type, optional ? TRUE : FALSE, def);
    };
    CIPCtrlPrimitive* const* p = m_primitives;
    add(p[ipcOpenRequest], "Protocol", protocol);
    add(p[ipcOpenRequest], "Local Address", address);
    add(p[ipcOpenConfirm], "Local Address", address);
    add(p[ipcCloseRequest], "Protocol", protocol);
    add(p[ipcCloseRequest], "Graceful", boolean, true, defaultFalse);
    add(p[ipcCloseRequest], "Local Address", address);
    add(p[ipcCloseRequest], "Remote Address", address, true);
    add(p[ipcCloseIndication], "Local Address", address);
    add(p[ipcCloseIndication], "Remote Address", address);
    for (int32_t i : {ipcConnectRequest, ipcConnectConfirm, ipcConnectReject}) {
        add(p[i], "Local Address", address);
        add(p[i], "Remote Address", address);
        if (i == ipcConnectReject) add(p[i], "Socket Error", socketError);
        add(p[i], "Request Id", requestId, true);
    }
    add(p[ipcListenRequest], "Local Address", address);
    add(p[ipcAcceptIndication], "Local Address", address);
    add(p[ipcAcceptIndication], "Remote Address", address);
    for (int32_t i : {ipcTLSHandshakeRequest, ipcTLSHandshakeConfirm, ipcTLSCertificateVerifyRequest,
                      ipcTLSCertificateVerifyConfirm}) {
        add(p[i], "Local Address", address);
        add(p[i], "Remote Address", address);
    }
    add(p[ipcTLSHandshakeRequest], "Request Certificate", boolean, true, defaultFalse);
    add(p[ipcTLSHandshakeRequest], "APLN Protocols", text, true);
    add(p[ipcTLSHandshakeConfirm], "Success", boolean);
    add(p[ipcTLSCertificateVerifyRequest], "Hostname", text, true);
    add(p[ipcTLSCertificateVerifyConfirm], "Success", boolean);
    add(p[ipcTLSCertificateVerifyConfirm], "Error", text);
    for (int32_t i : {ipcDataRequest, ipcDataIndication}) {
        add(p[i], "Protocol", protocol);
        add(p[i], "Local Address", address);
        add(p[i], "Remote Address", address);
        add(p[i], "Data", data);
    }
    add(p[ipcDSCPSetupRequest], "Protocol", protocol);
    add(p[ipcDSCPSetupRequest], "Local Address", address);
    add(p[ipcDSCPSetupRequest], "Remote Address", address);
    add(p[ipcDSCPSetupRequest], "DSCP", dscp);

    auto* family = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    family->AddNamedValStr(2, "IPv4");
    family->AddNamedValStr(23, "IPv6");
    auto* familyDefault = new CZuDVInteger(2);
    m_dnsRequest = new CConsistentStruct();
    m_dnsRequest->AddMbr(CZuIdentified("Family"), family, TRUE, familyDefault);
    m_dnsRequest->AddMbr(CZuIdentified("Host Name"), text, FALSE, nullptr);
    auto* addresses = new CZuDTDArray(address);
    m_dnsConfirm = new CConsistentStruct();
    m_dnsConfirm->AddMbr(CZuIdentified("Host Name"), text, FALSE, nullptr);
    m_dnsConfirm->AddMbr(CZuIdentified("Addresses"), addresses, FALSE, nullptr);
}
