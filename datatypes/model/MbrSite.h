// The member index that a look-up gives for a name on values of one type, kept per call site and
// thread for the type met last: a finished type keeps its members, and the member at the kept
// index is checked to bear the name at each use, so a type met anew or changed is looked up again.
#pragma once

#include "datatypes/model/DTD.h"

#include <cstdint>
#include <cstring>

struct CZuMbrSite
{
    const CZuDTDMembered* type = nullptr;
    int32_t idx = -1;
};

// The index find() gives for name on type t, answered from the site while it still holds.
template <class Find> int32_t ZuMbrSiteIdx(CZuMbrSite& site, const CZuDTDMembered* t, const char* name, Find find)
{
    auto bears = [t, name](int32_t idx) {
        return idx >= 0 && idx < t->GetMbrCount() && std::strcmp(t->GetMbr(idx).ident.GetIdText(), name) == 0;
    };
    if (t != nullptr && t == site.type && bears(site.idx)) return site.idx;
    const int32_t idx = find();
    if (t != nullptr && bears(idx)) site = {t, idx};
    return idx;
}
