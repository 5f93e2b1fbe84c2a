// The small registry of the step editor tests, current while an object of this kind lives:
// layer "IP" with the type "Datagram", layer "UDP" with the type "Other"; both types carry an
// optional member "opt".
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"

struct CTwoLayerRegistry
{
    CTwoLayerRegistry() : m_old(ZuGetCurrentRegistry())
    {
        ZuSetCurrentRegistry(&reg);
        for (CZuDTDStruct* s : {&datagram, &other})
            s->AddMbr(CZuIdentified("opt"), &u8, TRUE, nullptr);
        ip = stacktest::AddTestPCO(reg, "IP");
        reg.RegisterType(CZuIdentified("Datagram"), &datagram, 0x30, ip);
        udp = stacktest::AddTestPCO(reg, "UDP");
        reg.RegisterType(CZuIdentified("Other"), &other, 0x30, udp);
        reg.Finish(0);
    }
    ~CTwoLayerRegistry() { ZuSetCurrentRegistry(m_old); }
    CTwoLayerRegistry(const CTwoLayerRegistry&) = delete;
    CTwoLayerRegistry& operator=(const CTwoLayerRegistry&) = delete;

    CZuDataTypeRegistry* m_old;
    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct datagram, other;
    CZuPCO* ip = nullptr;
    CZuPCO* udp = nullptr;
};
