// Assignment without change marking.
#include "datatypes/values/UnguardedAssign.h"

CZuDV* ZuAssignUnguarded(CZuDV* val, const CZuDV* src)
{
    CZuChangeGuard guard(val, FALSE);
    val->CopyFrom(src, ZU_COPY_EXACT);
    return val;
}
