// Values from text and from script VARIANTs, and the parse-validate-copy wrapper around them.
#pragma once

#include "datatypes/model/DVKinds.h"

// The kind's FromStr: true when the text was accepted and the value set; false with the value
// unchanged.
BOOL ZuValFromStr(CZuDV* val, const char* text);
// The kind's FromVariant: DISP_E_TYPEMISMATCH when the VARIANT is not acceptable.
void ZuValFromVariant(CZuDV* val, const VARIANT& var);
// Parses into a fresh value of the same type, optionally validates it, and copies it over the
// value only when all succeeded; the message tells what failed.
BOOL ZuTryFromStr(CZuDV* val, const char* text, CString* error, BOOL validate);
// The same under its other name (the temporary value is made with flags 0).
inline BOOL ZuSetValueFromText(CZuDV* val, const char* text, CString* error, BOOL validate)
{
    return ZuTryFromStr(val, text, error, validate);
}
// The elements of a one-dimensional SAFEARRAY of VARIANTs with lower bound 0 (also by
// reference, also inside a VARIANT by reference); false for any other VARIANT.
bool ZuGetVariantVector(const VARIANT& var, std::vector<VARIANT>& elems);
