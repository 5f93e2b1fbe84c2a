// Small accessors that encoders, decoders and the script face use: sender flags, elements,
// bits, characters and arcs by index, named bits, and the process-wide map of registered type
// keys.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

// The sender-option bits 4-11 that the value keeps, shifted back into place.
DWORD ZuGetSenderOptBits(const CZuDV* val);
// Element i of an array value; DISP_E_BADINDEX outside 0 to count - 1.
CZuDV* ZuGetElem(const CZuDVArray* val, int32_t idx);
// Bit i of a bit string (normal order); DISP_E_BADINDEX at or past the length.
int32_t ZuGetBitAt(const CZuDVBitStr* val, int32_t idx);
// Character i of a character string; DISP_E_BADINDEX outside the string.
int32_t ZuGetCharAt(const CZuDVCharStr* val, int32_t idx);
// Arc i of an object identifier; DISP_E_BADINDEX outside the arcs.
const CZuDVObjId::CComponent& ZuGetArc(const CZuDVObjId* val, int32_t idx);
// Index of the named bit whose id equals the name without regard to case, -1 when none.
int32_t ZuFindNamedBit(const CZuDTDBitStr* dtd, const char* name);

// The descriptor registered under a 32-bit key (value serializers read stored keys back).
void ZuRegisterDTDKey(uint32_t key, CZuDTD* dtd);
CZuDTD* ZuFindRegisteredDTD(uint32_t key);
