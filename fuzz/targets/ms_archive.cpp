// Message sequences and the clipboard objects of steps, values, message types and PCO lists,
// read from arbitrary bytes as the clipboard and drag and drop hand them over. The first byte
// chooses the format; the rest is the object's archive. A bad archive must end in an archive,
// file or memory error, never in a crash, a leak or an allocation that the bytes do not back.
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const bool installed = [] {
        ZuSetLowMemoryProbe([] { return false; });
        return true;
    }();
    (void)installed;
    const BYTE* body = data + 1;
    const size_t n = size - 1;
    try {
        switch (data[0] % 4) {
        case 0: {
            CZuMS ms;
            ZuLoadFromBytes(ms, body, n);
            (void)ZuStoreToBytes(ms);
            break;
        }
        case 1: {
            CZuObjectDV dv;
            ZuLoadFromBytes(dv, body, n);
            std::unique_ptr<CZuDV> value = dv.TakeLoaded();
            break;
        }
        case 2: {
            CZuObjectMsgType type;
            ZuLoadFromBytes(type, body, n);
            break;
        }
        default: {
            CZuObjectPCOs pcos;
            ZuLoadFromBytes(pcos, body, n);
            break;
        }
        }
    } catch (const CException&) {
    }
    return 0;
}
