// Small member accessors of structure values that the transceivers use to read the primitives'
// members and to fill their confirms and indications.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "foundation/bits/OctetString.h"

// The present member of a structure value, or null (also when the value is no structure or has
// no member of that name).
CZuDV* ZuMbr(const CZuDV* val, const char* name);
// Whether the structure's type declares the member.
bool ZuHasMbrDecl(const CZuDV* val, const char* name);

// A number of an integer or boolean value (61216 when undefined).
int64_t ZuIntOf(const CZuDV* val);
// The text of a character-string value; the octets of an octet-string value as text.
CString ZuTextOf(const CZuDV* val);

// Setters: the member is made present first; integers and booleans take the number, octet
// strings the octets, character strings the text.
CZuDV* ZuSetMbrInt(CZuDV* val, const char* name, int64_t number);
CZuDV* ZuSetMbrOctets(CZuDV* val, const char* name, const BYTE* bytes, uint32_t count);
CZuDV* ZuSetMbrText(CZuDV* val, const char* name, const char* text);
// Makes the member present (a new value of its type when absent).
CZuDV* ZuMakeMbr(CZuDV* val, const char* name);
// Makes the member absent.
void ZuRemoveMbr(CZuDV* val, const char* name);
