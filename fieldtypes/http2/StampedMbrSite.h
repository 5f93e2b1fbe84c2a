// The member index that FindMbrIdx gives for a name on values of one type, kept per call site for
// the type met last and the state of its member table. A member table draws a new stamp whenever
// a member comes, goes or takes another name, and no two tables share one: the answer kept (also
// "no such member") holds while the type and its stamp do, and is given without a name compare.
// A name of the extension place is looked up every time (the place comes and goes with the
// type's extensibility, which leaves the stamp alone).
#pragma once

#include "datatypes/datatypes.h"

#include <cstdint>
#include <strings.h>

namespace fieldtypes {

struct CStampedMbrSite
{
    const CZuDTDMembered* type = nullptr;
    uint64_t stamp = 0;
    int32_t idx = -1;
};

inline int32_t StampedMbrIdx(CStampedMbrSite& site, const CZuDVStructured* v, const char* name)
{
    const CZuDTDMembered* t = v->GetDTD()->AsMembered();
    if (t != nullptr && t == site.type && t->GetMbrStamp() == site.stamp) return site.idx;
    const int32_t idx = v->FindMbrIdx(name);
    const bool extension =
        name != nullptr && (strncasecmp(name, "extension", 9) == 0 || strncasecmp(name, "...extension", 12) == 0);
    if (t != nullptr && !extension) site = {t, t->GetMbrStamp(), idx};
    return idx;
}

} // namespace fieldtypes
