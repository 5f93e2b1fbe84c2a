// A trace store's ".ocap" image read back from arbitrary bytes: the header, the section bounds,
// the decoding settings and trace fields of section 2, the block table (32- or 64-bit offsets)
// and every block's records. A damaged image must end in false, never in a crash, a read outside
// the bytes or an allocation the bytes do not back.
#include "capture/store/TraceStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTraceStoreImage image;
    ZuReadTraceStoreImage(data, size, image);
    return 0;
}
