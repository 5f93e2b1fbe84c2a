// Members of structured values by index and by name, with the extension place of extensible
// structures and unions.
#pragma once

#include "datatypes/model/DVKinds.h"

// The member index of a name; the extension place (the member count) for its three names when
// the type is extensible; -1 otherwise.
int32_t ZuFindMbrIdx(const CZuDV* val, const char* name);
// The value at member place idx (the extension value at the member count); DISP_E_MEMBERNOTFOUND
// for a place the type does not have.
CZuDV* ZuGetSubVal(const CZuDV* val, int32_t idx);
// Sets member place idx to a copy of v, or removes it when v is null: a mandatory or conditional
// member raises 61249, a union alternative 61303; DISP_E_MEMBERNOTFOUND for other places.
void ZuSetSubVal(CZuDV* val, int32_t idx, const CZuDV* v);
CZuDV* ZuGetSubValByName(const CZuDV* val, const char* name);
void ZuSetSubValByName(CZuDV* val, const char* name, const CZuDV* v);
