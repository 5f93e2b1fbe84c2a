// Script forms of names. Protocol elements carry free-text names ("Source Port", "Type#",
// "TTL/HopLimit"); scripts reach them by an identifier form of the name ("Source_Port",
// "Typenumber_sign", "TTL_HopLimit"). These functions build that form, compare and hash names
// the way scripts see them (without regard to case), and make short names for generated
// variables.
//
// Letters, digits and white space are those of the C locale: bytes of 128 or more are none.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <string>

// The script form of a name: the name itself when it already is an identifier (a letter, then
// letters, digits and '_', not ending with '_'), else ZuVBizeIdInto with the "the_" prefix.
CString ZuVBizeId(const char* name);
// Writes the identifier form of a name that is none into out and answers true; answers false
// and leaves out alone for a name that already is an identifier.
bool ZuVBizeIdInto(const char* name, CString& out, bool prefix);
// The script form of a name in lower case (ZuVBizeId, then ASCII lower case), written into out
// without other allocations than out's own for the names that need no more than '_' in place of
// single separators.
void ZuLowerScriptIdInto(const char* name, std::string& out);
// Whether two names mean the same script identifier (a null name counts as empty).
bool ZuVBizeIdEqual(const char* a, const char* b);
// A hash that agrees with ZuVBizeIdEqual.
uint32_t ZuVBizeIdHash(const char* name);
// Case-insensitive FNV-1 hash over at most about ten sampled characters and the last one.
uint32_t ZuHashStrNoCase(const char* text, int length);
uint32_t ZuHashStrNoCase(const char* text);
// The normaliser of name tables whose names are kept as they are.
inline CString ZuDoNothingId(const char* name)
{
    return CString(name);
}
// 1 to 255 characters, a letter first, then letters, digits and '_'.
bool ZuIsValidId(const char* name);
// The identifier form with dashes: "Source Port" gives "source-port" (capital first: "Source-port").
CString ZuDashedId(const char* name, bool capitalFirst);
// The next candidate short name for a generated variable; state starts at 0 and is kept by
// the caller between calls: initials of the words ("sourcePortNumber" gives "SPN"), then the
// name cut before its second run of vowels ("counter" gives "count"), then nothing.
CString ZuAbbreviateName(const char* name, int& state);
// Lower-cases a name unless it is written in camel case ("IPv4" gives "ipv4", "sourcePort"
// stays, "MY_fieldName" gives "my_fieldName").
void ZuNormalizeNameCase(CString& name);
