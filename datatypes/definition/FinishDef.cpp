// Finishing definitions: a registered type and everything reachable from it, each once.
#include "datatypes/model/DTDKinds.h"

DWORD& ZuDataTypeOptions()
{
    static DWORD s_options = 0;
    return s_options;
}

// Finishing a descriptor tree: each descriptor once, the shared and recursive ones included.
void ZuFinishDTDTree(CZuDTD* dtd)
{
    if (!dtd || dtd->IsDefFinished()) return;
    dtd->FinishDef(1);
    if (ZuDataTypeOptions() & 0x10) dtd->CheckDef();
    std::vector<CZuDTD*> subs;
    dtd->CollectSubDTDs(subs);
    for (CZuDTD* s : subs)
        ZuFinishDTDTree(s);
}
