#include "datatypes/values/ValueMaps.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"

#include <memory>

void ZuUpdateMapFromStruct(CZuDVByNameMap& map, const CZuDV* structValue)
{
    if (!structValue) return;
    const CZuDTDStruct* dtd = structValue->GetDTD()->AsStruct();
    const CZuDVStruct* value = ZuAsStructDV(structValue);
    if (!dtd || !value) return;
    const int32_t count = dtd->GetMbrCount();
    for (int32_t i = 0; i < count; ++i) {
        const CZuDV* mbr = value->GetSubVal(i);
        if (!mbr) continue;
        const CZuDTDMembered::CMbr& rec = dtd->GetMbr(i);
        std::unique_ptr<CZuDV> copy = rec.pDTD->CreateDV(0, nullptr, -1);
        copy->CopyFrom(mbr, ZU_COPY_EXACT);
        const CString name = rec.GetId();
        CZuDV*& slot = map[name];
        CZuDV* old = slot;
        slot = copy.release(); // the map owns its values (see ValueMaps.h)
        delete old;
    }
}
