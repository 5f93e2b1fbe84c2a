// The values that may be chosen for a descriptor: the single values of its last constraint set
// (when that set has no integer ranges), else its named values, else true and false for
// booleans.
#pragma once

#include "datatypes/model/DVKinds.h"

int32_t ZuEnumValCount(const CZuDTD* dtd);
// The value at index 0 .. count-1 (owned by the descriptor, its constraint or the shared
// booleans) and, for named values only, the name's identification (else null).
CZuDV* ZuEnumValAt(const CZuDTD* dtd, int32_t index, const CZuIdentified** ident);
// The display text of the enumerable value as a value of the descriptor ("[raw data]" for raw data).
CString ZuEnumValText(const CZuDTD* dtd, int32_t index);
