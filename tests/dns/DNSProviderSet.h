// The DNS definitions on a registry of their own, above the IP family, built once per test binary;
// decoding and encoding of whole messages at the DNS PCOs.
#pragma once

#include "protocols/dns/dns.h"
#include "tests/dns/DNSTestSupport.h"

namespace dnstest {

class CDNSSet
{
public:
    CDNSSet()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        dns.PerformConstruction();
        reg.Finish();
    }

    // The registered type of a name at a PCO (null when none).
    const CZuDTD* Type(const CZuPCO* pco, const char* name) const
    {
        for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i)
            if (pco->GetRegisteredType(i)->GetId() == name) return pco->GetRegisteredType(i)->GetType();
        return nullptr;
    }

    // The type that the PCO's discriminator of the form (0 datagram, 1 stream) chooses.
    const CZuDTD* Choose(const CZuPCO* pco, const CZuBitString& bits, int32_t form) const
    {
        const int32_t index = pco->GetTypeDiscrs()[form]->Get(bits, nullptr);
        if (index < 0 || index >= pco->GetRegisteredTypeCount()) return nullptr;
        return pco->GetRegisteredType(index)->GetType();
    }

    // Decodes the whole message with the type; end: where decoding stopped.
    std::unique_ptr<CZuDV> Decode(const CZuDTD* type, const CZuBitString& bits, int32_t& end, DWORD flags = 0) const
    {
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
        end = 0;
        type->DecodeValSpecific(v.get(), bits, end, flags);
        return v;
    }

    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_DNS dns{ip};
};

// The one set of the test binary.
inline CDNSSet& Set()
{
    static CDNSSet set;
    return set;
}

} // namespace dnstest
