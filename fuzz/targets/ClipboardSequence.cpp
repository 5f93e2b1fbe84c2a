// A message sequence on the clipboard ("CZuMS") from another process, read as the shown flowchart
// reads it (the object block of that one class, bounded) and, when it reads, joined to a
// flowchart. A bad block must end in an archive or memory error; a good one must join without a
// crash, a hang or an allocation that the bytes do not back.
#include "app/core/ClipboardSequence.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Exceptions.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        ZuSetLowMemoryProbe([] { return false; });
        return true;
    }();
    (void)installed;
    CZuMS ms;
    try {
        if (!ZuReadObjectBlock(data, size, RUNTIME_CLASS(CZuMS), &ms, kZuClipboardSequenceMaxBytes)) return 0;
    } catch (const CException&) {
        return 0;
    }
    try {
        CZuSDL model;
        const CZuEngineRecords::CUDVars none;
        ZuAddSequenceToFlowchart(ms, model, none);
    } catch (const CException&) {
    }
    return 0;
}
