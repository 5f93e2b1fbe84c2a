// Value equality under the equality flags, validation against the type with the violation
// errors, and the small comparison services built on them.
#pragma once

#include "datatypes/model/DVKinds.h"

// Equality flags.
constexpr DWORD ZU_EQ_THIS_MAY_BE_UNDEFINED = 0x1;
constexpr DWORD ZU_EQ_OTHER_MAY_BE_UNDEFINED = 0x2;
constexpr DWORD ZU_EQ_FIELDS = 0x4; // octet and bit strings compare their fields as well

// Validation flags.
constexpr DWORD ZU_VALIDATE_NO_RAW = 0x1;    // raw data and trailing stray data are not reported
constexpr DWORD ZU_VALIDATE_EXT_RULES = 0x4; // extension rules; fields of strings validated
constexpr DWORD ZU_VALIDATE_ALL_WEAK = 0x8;  // every violation is weak

// The equality entry: raw data first, then compatibility (DISP_E_TYPEMISMATCH for incompatible
// types, an Any on the other side looked through), then the kind's comparison.
BOOL ZuIsEqual(const CZuDV* a, const CZuDV* b, DWORD flags);
// The kind's own comparison of a compatible value.
BOOL ZuIsEqualTo(const CZuDV* a, const CZuDV* b, DWORD flags);
// The same; a kind this layer does not know answers unequal unless askOthers (then its own
// IsEqualTo answers).
BOOL ZuIsEqualToKinds(const CZuDV* a, const CZuDV* b, DWORD flags, bool askOthers);
// Equality that answers unequal on any error.
BOOL ZuEqualsNoThrow(const CZuDV* a, const CZuDV* b);
// Case-insensitive comparison of names, an absent first name counting as empty.
int32_t CompareNamesNoCase(const char* name, const char* other);
// The texts of the two values' absolute paths compared as byte strings.
int32_t ZuCompareByPath(const CZuDV* a, const CZuDV* b);

// Equality of the string kinds; -1 for a value of another kind.
int32_t ZuStringKindIsEqual(const CZuDV* a, const CZuDV* b, DWORD flags);
// Validation of the fields of octet and bit strings (after the base steps); false for a value
// of another kind.
bool ZuStringKindValidate(const CZuDV* val, DWORD flags);
// Raises a CZuExceptionConstraintViolation when the value does not conform to its type.
void ZuValidate(const CZuDV* val, DWORD flags);
// The base steps: raw data, constraint sets, trailing stray data.
void ZuValidateBase(const CZuDV* val, DWORD flags);
// Raises the violation with the message (first letter lower-cased; weak forced by flag 0x8).
[[noreturn]] void ZuThrowViolation(const CZuDV* val, const CString& message, int32_t weak, DWORD flags);
