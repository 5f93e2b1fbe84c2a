// The hardware vendor table: one process-wide map from a 24-bit IEEE OUI (first address octet in
// bits 16 to 23) to the vendor's identification, whose id is the full name and whose alias the
// short name. The table of rows lives in a higher library (protocols/oui), which fills the map
// once through ZuAddVendor; the MAC-address display reads it through AppendMACVendorName.
// Every text is a constant of the program: records point at the texts and never copy them.
#pragma once

#include "foundation/containers/Map2012.h"
#include "foundation/script/Identified.h"
#include "platform/String.h"

#include <cstdint>

using ZuVendorMap = CMapEx<uint32_t, uint32_t, CZuIdentified, const CZuIdentified&>;

// The process-wide table, made empty on first use and destroyed at exit.
ZuVendorMap& ZuGetVendorMap();
#define g_ouiVendorMap (ZuGetVendorMap())

// Adds one row: the OUI's record (made when absent) gets the full name as its id and the short
// name as its alias, both kept as pointers to the given constant texts; the last call for a key
// wins.
void ZuAddVendor(uint32_t oui, const char* shortName, const char* fullName);

// A look-up that a test (or another table) puts in place of the map: answers the short and full
// name of an OUI, false when the OUI is unknown. Null (the default) reads the map.
using ZuOUILookupHook = bool (*)(uint32_t oui, CString& shortName, CString& fullName);
void ZuSetOUILookupHook(ZuOUILookupHook hook);

// The short and full name of an OUI from the installed look-up or the map; false when unknown
// or when the map is not built yet. Never changes the map.
bool ZuLookupVendor(uint32_t oui, CString& shortName, CString& fullName);

// Appends " (" vendor ")" to the text when the bits hold at least 24 bits and their first 24
// bits, most significant first, are an OUI of the table: the short name, or the full name when
// the short one is empty. Appends nothing otherwise.
void AppendMACVendorName(const uint8_t* data, uint32_t lengthInBits, CString& text);
