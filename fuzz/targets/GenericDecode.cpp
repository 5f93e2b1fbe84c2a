// Generic value records (saved PDU trees, the clipboard) read into a value of a chosen type.
// Octet 0 picks the type, octet 1 the reader flags (bit 0 sender options, bit 1 the text style
// that keeps stray data); the rest is the record. Every failure must be a kept decoding error or
// a value error of the entry; the value that was read is written again and shown.
#include "fuzz/FuzzTypes.h"

#include "foundation/bits/TextStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    using namespace fuzzing;
    const CZuDTD* dtd = CFuzzTypes::Get().Pick(data[0]);
    const DWORD opts = ZU_ENC_GENERIC | ((data[1] & 1) ? ZU_ENC_WITH_SENDER_OPTS : 0);
    ZuSetTextStyle((data[1] & 2) ? 1 : 0);
    const CZuBitString bits = BitsOf(data + 2, size - 2);
    auto v = NewValue(dtd);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        ZuDecodeValue(v.get(), bits, pos, &errors, opts);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            ZuEncodeValue(v.get(), again, opts);
            (void)v->GetDisplayText(TRUE);
        }
    } catch (const CExceptionEx&) {
    }
    ZuSetTextStyle(0);
    return 0;
}
