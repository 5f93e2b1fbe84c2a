// Conversions between values of different descriptors: the assignment and the comparison that
// the run-time assignments, the operations and the instance keys share, the addition of a number
// to a value, and the compile-time convertibility tests of two descriptors.
#pragma once

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"

#include <cstdint>

// Makes target hold the value of source, converting between compatible kinds, through the text
// form of primitive values, between integers and booleans, and element by element between
// arrays of which one has an Any element type. 1 on success. A read-only target raises 61230.
// When no conversion exists: 0 when strict is 0, else DISP_E_TYPEMISMATCH; with strict the
// errors of the assignment itself propagate, without it they answer 0.
int32_t ZuAssignConverted(const CZuDV* source, CZuDV* target, int32_t strict);
// Equality of two values across descriptors: deep equality for compatible values (their texts
// when that fails on primitives), integers with booleans as numbers, other primitive pairs by
// their texts (byte-wise, case-sensitive), arrays with an Any element type element by element.
// DISP_E_TYPEMISMATCH for any other pair.
int32_t ZuEqualsConverted(const CZuDV* a, const CZuDV* b);
// Adds a signed amount to an integer, to an octet string taken as a little-endian unsigned
// number (first octet least significant, length unchanged, the last carry dropped), or to the
// decimal digits of a sized primitive value's text (first digit least significant). 1 when the
// value changed as asked, 0 otherwise (the value is then unchanged).
int32_t ZuAddToValue(CZuDV* value, int64_t amount);

// Whether an assignment or comparison between values of the two descriptors can succeed at run
// time; the looser test also accepts any primitive with a character string and decides
// whether a failed strict test is an error or a warning.
bool ZuIsConvertibleWith(const CZuDTD* self, const CZuDTD* other);
bool ZuIsLooselyConvertibleWith(const CZuDTD* self, const CZuDTD* other);
