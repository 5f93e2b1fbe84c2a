// Items of sized values for scripts: one item of an array, octet string, bit string, character
// string or object identifier read into a VARIANT or written from one, ranges removed from
// arrays and bit strings, and a character string made of a piece of another.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"

// Item index of the value (DISP_E_BADINDEX outside 0 to size - 1): array elements as dispatch
// objects (raw data followed), octets and bits as VT_UI1, characters as their display text,
// arcs as VT_UI4.
void ZuSizedGetItem(CZuDV* val, VARIANT& result, int32_t index);
// Writes item index from the VARIANT, growing the value when the index lies past its end; a
// negative index raises DISP_E_BADINDEX.
void ZuSizedSetItem(CZuDV* val, const VARIANT& item, int32_t index);
// Removes count items from start: arrays delete their elements and renumber the rest; bit
// strings close the gap; character strings, object identifiers and octet strings remove their
// items through ZuSizedRemoveItems; other kinds raise DISP_E_MEMBERNOTFOUND.
void ZuSizedRemoveAt(CZuDV* val, int32_t start, int32_t count);
// The value's characters become count characters of the source from start (-1: to its end).
void ZuCharStrSetMid(CZuDVCharStr* val, const CZuDVCharStr* source, int32_t start, int32_t count);
