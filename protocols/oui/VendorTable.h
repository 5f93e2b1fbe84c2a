// The rows of the hardware vendor table (one per assignment of the IEEE MA-L listing, in the
// listing's order) and the builder that fills the field-type library's vendor map with them.
#pragma once

#include "fieldtypes/vendors/VendorMap.h"

#include <cstddef>
#include <cstdint>

struct ZuVendorRow
{
    uint32_t oui;          // first address octet in bits 16 to 23
    const char* shortName; // ASCII, never empty
    const char* fullName;  // UTF-8, as the listing writes it
};

extern const ZuVendorRow kVendorRows[];
extern const size_t kVendorRowCount;

// The expected count for which the map is sized.
constexpr int64_t kVendorMapExpectedCount = 0x8000;

// Sizes the vendor map for the expected count and adds every row in order (a repeated OUI:
// the later row wins). Fills only an empty map: a second call leaves the table as it is.
void ZuBuildVendorTable();
