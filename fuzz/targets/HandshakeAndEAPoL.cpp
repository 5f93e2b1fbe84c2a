// A TLS handshake message (first octet even) decoded with the type the 'TLS Handshake' PCO
// chooses, or an EAPOL frame (odd) decoded up from Ethernet II through EAPoL and EAP, then
// written again. Every failure must be a decoding error; nothing may crash, and decoding never
// reads past the input.
#include "tests/ip/TLSHelloExtensionsSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

struct CFuzzFamily
{
    CFuzzFamily()
    {
        if (tls.family.ip.m_pTLSHandshake->GetRegisteredTypeCount() == 0)
            tls.family.ip.BuildTLSHandshakeMessages(&tls.cipherSuite, nullptr);
        if (!tls.family.ip.m_pEAPoL) tls.family.ip.BuildEAPoL();
        if (!tls.family.ip.m_pEAP) tls.family.ip.BuildEAP();
        tls.family.reg.Finish();
    }
    tlstest::CTLSFamily tls;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CFuzzFamily* s_family = new CFuzzFamily();
    CPr_IPFamily& ip = s_family->tls.family.ip;
    const tlstest::Bytes octets(data + 1, data + size);
    if (data[0] & 1) {
        tlstest::Bytes frame = iptest::Hex("66778899aabb001122334455888e");
        frame.insert(frame.end(), octets.begin(), octets.end());
        for (const iptest::CLayer& l : iptest::Walk(ip.m_pEthernet, frame))
            if (l.val && l.errors.empty()) iptest::Encode(l.val.get());
        return 0;
    }
    CZuBitString bits(octets.data(), static_cast<int>(octets.size()));
    CZuDTD* type = ip.m_pTLSHandshake->ChooseTypeOfData(bits);
    if (!type) return 0;
    tlstest::CDecoded d = tlstest::DecodeList(type, octets);
    if (d.endBits > static_cast<int32_t>(octets.size() * 8)) __builtin_trap();
    if (d.errors.empty()) tlstest::Encode(d.val.get(), ZU_CODE_PRESERVE);
    return 0;
}
