#include "protocols/oui/VendorTable.h"

void ZuBuildVendorTable()
{
    ZuVendorMap& map = g_ouiVendorMap;
    if (!map.IsEmpty()) return;
    map.InitHashTable(kVendorMapExpectedCount);
    for (size_t i = 0; i < kVendorRowCount; ++i)
        ZuAddVendor(kVendorRows[i].oui, kVendorRows[i].shortName, kVendorRows[i].fullName);
}
