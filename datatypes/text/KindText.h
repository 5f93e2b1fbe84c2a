// Text forms of the string kinds and object identifiers, used by the display line and by the
// readers of value text (each answers false for a value of another kind).
#pragma once

#include "datatypes/model/DVKinds.h"

bool ZuFormatStringKindVal(const CZuDV* val, CString& text, DWORD dispFlags, int32_t* prefixLen);
// FromStr of the string kinds; -1 for a value of another kind, else 0 or 1.
int32_t ZuStringKindFromStr(CZuDV* val, const char* text);
// FromVariant of the string kinds; false for a value of another kind.
bool ZuStringKindFromVariant(CZuDV* val, const VARIANT& var);
