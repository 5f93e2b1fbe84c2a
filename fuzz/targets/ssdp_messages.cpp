// One SSDP datagram: the "SSDP" PCO's discriminator chooses NOTIFY, M-SEARCH or "200 OK" by the
// first characters, the datagram is decoded with that type, written back with its received form
// and decoded again. Every failure must be a decoding error of the datagram: no crash, no hang.
#include "fuzz/HTTPFuzzSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CZuPCO& pco = *fuzzing::HTTPFuzzSet().m_pcoSSDP;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CZuDV> val;
    if (!fuzzing::DecodeByPrefix(pco, datagram, val) || !val) return 0;
    CZuBitString out;
    try {
        val->GetDTD()->Encode(val.get(), out, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return 0;
    }
    const std::string again(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBits() / 8);
    std::unique_ptr<CZuDV> second;
    fuzzing::DecodeByPrefix(pco, again, second);
    return 0;
}
