// Checking values against constraints and conforming values to them. The constraint classes'
// Check and Conform members are defined in this folder.
#pragma once

#include "datatypes/model/DVKinds.h"

// Does the value satisfy the constraint (any constraint kind).
BOOL ZuCheckDC(const CZuDC* dc, const CZuDV* val, DWORD flags);
// Adjusts the value towards the constraint; true when the constraint considers it handled.
BOOL ZuConformDC(CZuDC* dc, CZuDV* val);
// The test of a full constraint set: satisfied when every part is empty or one part accepts.
BOOL ZuCheckSetParts(const CZuDC* set, const CZuDV* val, DWORD flags);
// The descriptor-level test over a list of constraint sets; failIdx gets the failing set.
BOOL ZuCheckMultiple(const CZuDCMultiple* list, const CZuDV* val, DWORD flags, int32_t* failIdx);
// What ZuCheckMultiple answers for a type of the plain integer class itself: the position of the
// first failing entry of its list, or -1.
int32_t ZuFirstFailingIntegerSet(const CZuDTDInteger* type, const CZuDV* val, DWORD flags);
// The check every integer type makes: width and sign, then, when confined, the named values.
BOOL ZuCheckIntegerImplicit(const CZuDTDInteger* owner, const CZuDV* val);
// The width and sign part of that check for a number, from the type's flags word.
// The bits above the width are compared instead of the bounds: an unsigned number of width w
// (below 64) has none set (0 .. 2^w - 1); a signed one has the bits from w - 1 up all equal
// (-2^(w-1) .. 2^(w-1) - 1), so that shifted down by w - 1 it is 0 or -1.
inline bool ZuFitsIntegerWidth(DWORD typeFlags, int64_t v)
{
    const uint32_t shift = (typeFlags & ZU_DTD_WIDTH_MASK) >> 8; // the width - 1
    if (shift >= 63) return true;
    if (typeFlags & ZU_DTD_OPTION_B) return (static_cast<uint64_t>(v) >> (shift + 1)) == 0;
    return static_cast<uint64_t>(v >> shift) + 1 <= 1;
}
// Whether a permitted-alphabet part accepts the string value.
BOOL ZuCheckAlphabet(const CZuDCAlphabet& alphabet, const CZuDV* val);
// The discrimination refresh of a value whose type's governing table constraint is a component
// relation with one related component (a union chosen by a key member): the first row of the
// relation's object sets whose cell in the relation's column matches the value gives its cell in
// the key's column to the related component, so the two agree. Answers whether the component
// was changed.
BOOL ZuRefreshRelatedKey(CZuDV* val);
