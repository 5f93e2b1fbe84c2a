// Reading script arguments out of VARIANTs and writing results into them.
//
// The number readers come in two kinds: the Try readers answer false on failure and never
// raise; the To readers raise the failure's status as a COleException. A string argument (a
// VT_BSTR, or a VT_BSTR by reference) must consist only of the characters a number of the
// target kind may hold ("0123456789+-", "0123456789+" for unsigned targets, "0123456789+-.eE"
// for doubles) before it is converted at all, so " 12", "0x1F" and "1,5" are no numbers.
#pragma once

#include "platform/Automation.h"
#include "platform/String.h"

// Texts between VARIANTs and strings.
void ZuBstrToStr(BSTR bstr, CString& out);
// The narrow text of a VARIANT; a failed conversion raises its status (COleException).
CString ZuVariantToStr(const VARIANT& v);
// Display text: Booleans as "True"/"False"; "??? (generic VARIANT)" when there is none. Never raises.
CString ZuVariantToDisplayStr(const VARIANT& v);
// out becomes VT_BSTR holding a copy of the text (lack of memory raises CMemoryException).
void ZuSetVariantStr(const char* text, VARIANT& out);
inline void ZuSetVariantStr(const CString& text, VARIANT& out)
{
    ZuSetVariantStr(text.GetString(), out);
}
bool ZuVariantTryStr(const VARIANT& v, CString& out);

// Numbers out of VARIANTs.
bool ZuVariantTryInt(const VARIANT& v, int32_t& out);
bool ZuVariantTryInt64(const VARIANT& v, int64_t& out);
bool ZuVariantTryDouble(const VARIANT& v, double& out);
bool ZuVariantTryUInt(const VARIANT& v, uint32_t& out);
int32_t ZuVariantToInt(const VARIANT& v);
uint32_t ZuVariantToUInt(const VARIANT& v);
BYTE ZuVariantToByte(const VARIANT& v);

// The VARIANT Boolean (-1 true, 0 false); a failed conversion raises.
VARIANT_BOOL ZuVariantToBool(const VARIANT& v);
// The object of a VARIANT, without a reference of its own (valid while the VARIANT holds the
// object); a failed conversion raises.
IDispatch* ZuVariantToDispatch(const VARIANT& v);
// True when v already has the type or was changed to it in place.
bool ZuCoerceVariant(VARIANT& v, VARTYPE vt);
// True for an omitted optional argument (VT_ERROR with DISP_E_PARAMNOTFOUND) and for VT_NULL.
bool ZuIsMissingArg(const VARIANT& v);

// Results into VARIANTs (out is cleared first, so it must be initialised).
// VT_I4 when the value fits 32 signed bits, else VT_UI4 when it fits 32 unsigned bits, else VT_I8.
void ZuSetVariantInt(int64_t value, VARIANT& out);
void ZuSetVariantBool(bool value, VARIANT& out);
void ZuSetVariantDouble(double value, VARIANT& out);
void ZuSetVariantByte(BYTE value, VARIANT& out);
