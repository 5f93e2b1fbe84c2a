// Packets decoded by the wire rules of a chosen type. Octet 0 picks the type, octet 1 the bit
// where decoding starts (0 to 7); the rest is the packet. Every failure must be a kept decoding
// error or a value error of the entry; a value that decoded cleanly is encoded and shown again.
#include "fuzz/FuzzTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    using namespace fuzzing;
    const CZuDTD* dtd = CFuzzTypes::Get().Pick(data[0]);
    const CZuBitString bits = BitsOf(data + 2, size - 2);
    auto v = NewValue(dtd);
    CZuExceptions errors;
    int32_t pos = static_cast<int32_t>(data[1] % 8);
    if (static_cast<UINT>(pos) > bits.GetLengthInBits()) pos = 0;
    try {
        ZuDecodeValue(v.get(), bits, pos, &errors, 0);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            ZuEncodeValue(v.get(), again, 0);
            (void)v->GetDisplayText(TRUE);
        }
    } catch (const CExceptionEx&) {
    }
    return 0;
}
