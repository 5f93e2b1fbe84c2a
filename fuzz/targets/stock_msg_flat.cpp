// Captured message records read from arbitrary flat bytes, and calls read from them as markers: a
// damaged record must end in -1, an archive exception or a refused marker, never in a crash, a
// read past the bytes or a write past the code list.
#include "decoding_settings/trace/StockMsg.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    stock_msg m;
    try {
        if (m.FromFlat(data, size) >= 0) {
            m.RebuildCallIndex();
            m.ToFlat();
            // A stored call marker gives its call back from its data.
            stock_call call;
            call.LoadFromMarker(m);
        }
    } catch (const CException&) {
    }
    return 0;
}
