#include "protocols/ip/LinkFieldTypes.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/StructKinds.h"

BOOL CIPControlWordCondition::Check(const CZuDV* val, DWORD flags) const
{
    const CZuDV* entry = val ? val->GetParent() : nullptr;
    const CZuDV* bottom = entry ? CZuDVRef(entry, 1).FindByPathReadOnly(CZuValPath("Bottom-of-Stack")) : nullptr;
    if (bottom && CZuDVRef(bottom, 1).GetVal64() != 1) return FALSE;
    return CZuDCInnerMultiple::Check(val, flags);
}
