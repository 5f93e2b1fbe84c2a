// The TLS definitions over stand-in lower layers: a registry with the shared types and the link
// layers, small "TCP", "UDP" and 'TCP/IP Control' PCOs with the members that the binders read, the
// TLS record layers built over them, a "TLS Handshake" PCO bound by the handshake transformers
// and an application PCO bound by the TCP binder with its TLS part.
#pragma once

#include "tests/ip/IPTestSupport.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "foundation/bits/TextStyle.h"
#include "stack/provider/ProviderState.h"

namespace iptest {

class CTLSFamily
{
public:
    CTLSFamily() : m_oldStyle(ZuIsLowercaseTextStyle())
    {
        ZuSetTextStyle(1);
        ip.BuildSharedTypes();
        ip.BuildEthernet();
        ip.BuildMPLS();
        ip.BuildVLAN();
        ip.BuildLLC();
        tcp.AddMbr(CZuIdentified("Source Port"), &u16, FALSE, nullptr);
        tcp.AddMbr(CZuIdentified("Destination Port"), &u16, FALSE, nullptr);
        tcp.AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), TRUE, nullptr);
        udp.AddMbr(CZuIdentified("Source Port"), &u16, FALSE, nullptr);
        udp.AddMbr(CZuIdentified("Destination Port"), &u16, FALSE, nullptr);
        udp.AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), TRUE, nullptr);
        data.AddMbr(CZuIdentified("Protocol"), &u8, FALSE, nullptr);
        data.AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), TRUE, nullptr);
        other.AddMbr(CZuIdentified("Protocol"), &u8, FALSE, nullptr);
        ip.m_pTCPIPControl = AddPCO("TCP/IP Control");
        reg.RegisterType(CZuIdentified("Data Indication"), &data, 32, ip.m_pTCPIPControl);
        reg.RegisterType(CZuIdentified("Open Request"), &other, 16, ip.m_pTCPIPControl);
        ip.m_pUDP = AddPCO("UDP");
        reg.RegisterType(CZuIdentified("Frame"), &udp, 48, ip.m_pUDP);
        ip.m_pTCP = AddPCO("TCP");
        reg.RegisterType(CZuIdentified("Frame"), &tcp, 48, ip.m_pTCP);
        ip.BuildDNSService();
        ip.BuildTLSRecordLayers();

        hsMessage.AddMbr(CZuIdentified("Handshake Type"), &u8, FALSE, nullptr);
        hsMessage.AddMbr(CZuIdentified("Body"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        handshake = reg.AddPCO("IP", CZuIdentified("TLS Handshake"), 0, ZuSingleValueRange(-1), {},
                               ip.MakeTLSHandshakeTransformers(), {}, {}, {}, ip.m_pTLSGroup, {}, {});
        reg.RegisterType(CZuIdentified("Message"), &hsMessage, 48, handshake);
        text.AddMbr(CZuIdentified("Text"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        CArrayEx<CZuPCO::CTransformer*> down;
        ip.MakeStreamTransformers(down, nullptr, 0, nullptr, TRUE, 1, 2);
        app = reg.AddPCO("IP", CZuIdentified("App"), 0, ZuSingleValueRange(-1), {}, down, {}, {}, {}, nullptr, {}, {});
        reg.RegisterType(CZuIdentified("Text"), &text, 48, app);
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
    }
    ~CTLSFamily()
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetTextStyle(m_oldStyle ? 1 : 0);
    }
    CTLSFamily(const CTLSFamily&) = delete;
    CTLSFamily& operator=(const CTLSFamily&) = delete;

    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct tcp, udp, data, other, hsMessage, text;
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CZuPCO* handshake = nullptr;
    CZuPCO* app = nullptr;

    // The transformer of the upper PCO whose owner is the lower one (the first), or null.
    static CZuPCO::CTransformer* From(const CZuPCO* upper, const CZuPCO* lower)
    {
        for (CZuPCO::CTransformer* t : upper->GetTransformersDown())
            if (t->GetOwner() == lower) return t;
        return nullptr;
    }

private:
    CZuPCO* AddPCO(const char* id)
    {
        return reg.AddPCO("IP", CZuIdentified(id), 0, ZuSingleValueRange(-1), {}, {}, {}, {}, {}, nullptr, {}, {});
    }
    BOOL m_oldStyle;
};

} // namespace iptest
