// Growing and shrinking sized values (arrays, bit, octet and character strings, object
// identifiers), their element setters, and the encoding positions of value trees.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

// Inserts count empty items at index (0 <= index <= size): new array elements, zero bits,
// zero octets, characters of code 0, arcs without number or name. A negative count raises
// DISP_E_OVERFLOW, an index outside the value DISP_E_BADINDEX. Marks the value changed.
void ZuSizedInsertAt(CZuDV* val, int32_t index, int32_t count);
// Removes count items at index from a character string, object identifier or octet string
// (index + count within the size); the same errors. Marks the value changed.
void ZuSizedRemoveItems(CZuDV* val, int32_t index, int32_t count);

// Element setters: an index at or past the end grows the value first. Characters mark the
// value changed; octets and bits only store.
void ZuCharStrSetCharAt(CZuDVCharStr* val, int32_t index, DWORD code);
void ZuOctetStrSetOctetAt(CZuDVOctetStr* val, int32_t index, BYTE octet);
BYTE ZuOctetStrGetOctetAt(const CZuDVOctetStr* val, int32_t index);
void ZuBitStrSetBitAt(CZuDVBitStr* val, int32_t index, BOOL bit);
// Stores an arc; an arc without a number is resolved by its name through the arc-name tree
// (61254 without a name, 61253 for an unknown name).
void ZuObjIdSetArcAt(CZuDVObjId* val, int32_t index, const CZuDVObjId::CComponent& arc);

// Encoding positions of sub-values.
BOOL ZuIsEncPosEmpty(const CZuDV::EncPos& pos);
// Bit k of an octet becomes bit 7 - k, unless the range covers whole octets.
void ZuMirrorBitOrder(CZuDV::EncPos& pos);
// Moves the positions of every present sub-value (recursively) by delta bits.
void ZuShiftSubValEncPos(CZuDV* val, int32_t delta);
// Gives every present sub-value (recursively) the empty position.
void ZuClearSubValEncPos(CZuDV* val);

// The octet position of a value error: the first one set prefixes the message "octet n: ".
void ZuSetOctetPos(CZuExceptionDV& e, int32_t octet);
// Cuts the "octet n: " prefix again; false when there was none.
BOOL ZuClearOctetPos(CZuExceptionDV& e);

// "x" while the lower-case text style is on, else "X".
const char* ZuGetHexPrefixLetter();
// The index among the any kind's possible types of the kind whose name equals the name as a
// script identifier (letter case ignored); -1 when none.
int32_t ZuGetAnyAltIdxByName(const CZuDTDAny* dtd, const char* name);
