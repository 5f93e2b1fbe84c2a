// Data dropped on the object browser from any other client: a message type, a value and a step
// block, each of which may be absent, damaged or of another version. The first byte says which
// blocks follow; each block is a 16-bit little-endian length and its bytes. Whatever the bytes,
// the browser finds a type or none, never a crash, a leak or an allocation the bytes do not back.
#include "flowchart/sequence/SequenceArchive.h"
#include "ui/panes/model/ObjectBrowserDrag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const bool installed = [] {
        ZuSetLowMemoryProbe([] { return false; });
        return true;
    }();
    (void)installed;
    std::vector<BYTE> blocks[3];
    CZuDTBDropBlocks drop;
    const std::vector<BYTE>** slots[3] = {&drop.msgType, &drop.value, &drop.action};
    size_t pos = 1;
    for (int i = 0; i < 3; ++i) {
        if (!(data[0] & (1 << i))) continue;
        if (size - pos < 2) break;
        const size_t n = std::min<size_t>(data[pos] | (data[pos + 1] << 8), size - pos - 2);
        pos += 2;
        blocks[i].assign(data + pos, data + pos + n);
        pos += n;
        *slots[i] = &blocks[i];
    }
    (void)ZuDTBDroppedType(drop, 1);
    return 0;
}
