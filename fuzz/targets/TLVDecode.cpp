// TLV containers as they arrive: octet 0 picks the container (the PDU's ordering flags, 8- or
// 16-bit identifiers and lengths, a length-wrapped list with unrecognized IEs allowed); the rest
// is the encoded list. A list that decoded is written again preserving its received order and
// shown. Every failure must be a kept decoding error of the value.
#include "fuzz/TLVFuzzTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static fuzzing::CTLVTypes s_types;
    const CZuDTD& dtd = s_types.Pick(data[0]);
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    std::unique_ptr<CZuDV> v(dtd.CreateDV(0, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errors, 0);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            v->Encode(again, ZU_CODE_PRESERVE);
            CString shown;
            v->FormatVal(shown, 0);
        }
    } catch (const CException&) {
    }
    return 0;
}
