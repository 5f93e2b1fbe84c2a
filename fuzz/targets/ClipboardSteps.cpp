// The sheet view's clipboard and drop formats of steps and PDU types from another program:
// "CZuMSAction" (one step or an array of steps) and "CZuObjectMsgType". The first byte chooses
// the reader (and whether the steps are also pasted, plain or inverted, into an empty
// flowchart); the rest is the data. Bad data must paste nothing, never crash, leak or allocate
// what the bytes do not back.
#include "ui/flowchart_editor/model/InsertData.h"

#include "flowchart/edit/SheetEdit.h"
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
    switch (data[0] % 4) {
    case 0: {
        try {
            CZuClipboardSteps read = ZuReadClipboardSteps(body, n);
            std::vector<const CZuMSAction*> steps;
            for (const auto& s : read.steps)
                steps.push_back(s.get());
            (void)ZuWriteClipboardSteps(steps);
        } catch (CException&) {
        }
        break;
    }
    case 1: {
        CZuGnrlzdPDUType type;
        (void)ZuReadClipboardMsgType(body, n, type);
        break;
    }
    default: {
        // Pasted as Paste (2) or Paste Inverted (3) does: editors answer OK at once.
        CZuDocSDL doc;
        doc.m_HoverPos = {140, 84};
        CZuDataInserter in(doc, 0);
        in.isBusy = [] { return false; };
        in.editStep = [](const CTID&, const CZuMSAction&, bool) { return true; };
        CZuClipData clip;
        if (data[0] & 0x10)
            clip.msgType.assign(body, body + n);
        else
            clip.action.assign(body, body + n);
        (void)in.Insert(clip, (data[0] % 4) == 3);
        break;
    }
    }
    return 0;
}
