// The clipboard data of flowchart fragments, read from arbitrary bytes: the object record, the
// model (its file-layer reader is stood in by a reader of counted cell records) and the picked
// cells. A bad record must end in an archive or file error, never in a crash or an allocation
// that the bytes do not back.
#include "flowchart/edit/FragmentClip.h"
#include "platform/Exceptions.h"
#include "platform/ReadGuards.h"

#include <cstddef>
#include <cstdint>

namespace {

void StandInModel(CArchive& ar, CZuSDL& m)
{
    const ULONGLONG n = ar.ReadCount();
    ZuEnsureRemaining(ar, n, 20);
    for (ULONGLONG i = 0; i < n; ++i) {
        CTID t;
        t.Serialize(ar);
        ar >> m.m_Nodes.m_Cells.AddNew(t)->m_Type;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        ZuSDLFileHooks h = ZuGetSDLFileHooks();
        h.serializeModel = StandInModel;
        ZuSetSDLFileHooks(h);
        return true;
    }();
    (void)installed;
    try {
        auto f = ZuReadFragmentData(data, size);
        (void)f;
    } catch (const CException&) {
    }
    return 0;
}
