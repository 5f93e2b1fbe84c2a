// The data dropped on a flowchart sheet from another program: a dragged step (read by value
// within the drag-over limit, also as its counterpart) and a dragged message type's directions.
// The first byte chooses the reader; the rest is the data. Bad data must be refused, never a
// crash, a leak or an allocation that the bytes do not back.
#include "ui/flowchart_editor/model/SheetInput.h"

#include "flowchart/sequence/SequenceArchive.h"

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
    switch (data[0] % 3) {
    case 0: (void)ZuDraggedStepKind(body, n, false, nullptr); break;
    case 1: (void)ZuDraggedStepKind(body, n, true, nullptr); break;
    default: {
        bool canSend = false, canReceive = false;
        (void)ZuReadMsgTypeDirections(body, n, canSend, canReceive);
        break;
    }
    }
    return 0;
}
