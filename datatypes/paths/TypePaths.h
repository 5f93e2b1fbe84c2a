// Path resolution on types: which type a path reaches from a type, and the member and
// alternative look-ups by names that may be regular expressions.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "datatypes/paths/ValPath.h"

// Flags of the type walk.
constexpr DWORD ZU_TYPEPATH_NULL_ON_FAIL = 0x1; // a step that finds nothing gives null instead of raising
constexpr DWORD ZU_TYPEPATH_STOP_AT_OPEN = 0x2; // stop at an any type or an open membered type

// The member index for a name that may be a pattern; with a value, a pattern counts only
// members present in it. -1 when none.
int32_t ZuFindMbrIdx(const CZuDTDMembered* dtd, const char* name, const CZuDV* val = nullptr);
// The alternative index (by kind name) for a name that may be a pattern; with a value, a
// pattern counts only the alternative the value holds. -1 when none.
int32_t ZuFindAltIdx(const CZuDTDAny* dtd, const char* name, const CZuDVAny* val = nullptr);
// The type that the path reaches from the type; null (flag 0x1) or DISP_E_TYPEMISMATCH /
// DISP_E_MEMBERNOTFOUND when a step finds nothing. stoppedOpen is set when flag 0x2 ended the
// walk early.
CZuDTD* ZuGetSubDTDByPath(const CZuDTD* dtd, const CZuValPath& path, DWORD flags, int32_t* stoppedOpen = nullptr);
