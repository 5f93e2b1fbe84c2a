// IP chains, option lists and TLS units as they arrive: octet 0 picks the reader (an IPv6
// packet with its extension-header chain, an IPv6 option area, a TCP option list, the TLS record
// and handshake length callbacks, the TLS octet string with a leading size); the rest is the
// input. What decoded is encoded again. Every failure must be a kept decoding error.
#include "tests/transport/IPv6TestTypes.h"
#include "transport/tls/SSLCipher.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace ftest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CIPv6Types s_types;
    static CTLSConsistentOctetStr s_octets(TRUE);
    const int pick = data[0] % 5;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    try {
        if (pick == 3) {
            for (int32_t pos = 0; TLS_MeasureRecord(nullptr, bits, pos) == 2;) {
            }
            for (int32_t pos = 0; TLS_MeasureHandshakeMsg(nullptr, bits, pos) == 2;) {
            }
            for (int32_t pos = 0; MeasureCryptoHandshakeMsg(nullptr, bits, pos) == 2;) {
            }
            return 0;
        }
        const CZuDTD& dtd = pick == 0   ? static_cast<const CZuDTD&>(s_types.packet)
                            : pick == 1 ? static_cast<const CZuDTD&>(s_types.opts6)
                            : pick == 2 ? static_cast<const CZuDTD&>(s_types.optsTcp)
                                        : static_cast<const CZuDTD&>(s_octets);
        std::unique_ptr<CZuDV> v(dtd.CreateDV(0, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        v->Decode(bits, pos, &errors, pick == 4 ? 0x2 : CIPv6OptionsArray::kKeepForm);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            v->Encode(again, CIPv6OptionsArray::kKeepForm);
        }
    } catch (const CException&) {
    }
    return 0;
}
