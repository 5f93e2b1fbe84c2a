// DNS, mDNS and LLMNR messages as the DNS definitions decode them: octet 0 picks the PCO and the
// form (datagram, or the stream form behind its two-octet length), the rest is the message. The
// PCO's discriminator of the form chooses the message type; the whole message decodes into a PDU
// tree with its records' RDATA chosen by TYPE (compression pointers followed), is shown, checked
// and encoded again with "Preserve". Every failure must be an error of the value.
#include "fuzz/DNSFuzzSet.h"
#include "protocols/dns/dns.h"

#include "datatypes/paths/ValRef.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::CDNSFuzzSet set;
    if (size < 1 || size > 65536) return 0;
    CZuPCO* const pcos[] = {set.dns.m_pDNS, set.dns.m_pMDNS, set.dns.m_pLLMNR};
    CZuPCO* pco = pcos[data[0] % 3];
    const int32_t form = (data[0] & 0x10) && pco != set.dns.m_pMDNS ? 1 : 0;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    int32_t index = -1;
    try {
        index = pco->GetTypeDiscrs()[form]->Get(bits, nullptr);
    } catch (const CExceptionEx&) {
        return 0;
    }
    if (index < 0 || index >= pco->GetRegisteredTypeCount()) return 0;
    const CZuDTD* type = pco->GetRegisteredType(index)->GetType();
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    try {
        type->DecodeValSpecific(v.get(), bits, pos, 0x2000);
        CString text;
        v->FormatVal(text, 0);
        (void)CZuDVRef(v.get(), 1).Validate(0, FALSE);
        CZuBitString again;
        type->EncodeValSpecific(v.get(), again, 0x2000);
    } catch (const CException&) {
    }
    return 0;
}
