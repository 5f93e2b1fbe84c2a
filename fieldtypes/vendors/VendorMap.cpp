#include "fieldtypes/vendors/VendorMap.h"

#include <atomic>

namespace {
std::atomic<ZuOUILookupHook> g_ouiHook{nullptr};
} // namespace

ZuVendorMap& ZuGetVendorMap()
{
    static ZuVendorMap s_map;
    return s_map;
}

void ZuAddVendor(uint32_t oui, const char* shortName, const char* fullName)
{
    CZuIdentified& rec = ZuGetVendorMap()[oui];
    // Neither side owns a text, so the record keeps pointers to the constants.
    rec = CZuIdentified(fullName, shortName);
}

void ZuSetOUILookupHook(ZuOUILookupHook hook)
{
    g_ouiHook.store(hook);
}

bool ZuLookupVendor(uint32_t oui, CString& shortName, CString& fullName)
{
    if (const ZuOUILookupHook hook = g_ouiHook.load()) return hook(oui, shortName, fullName);
    const auto* assoc = ZuGetVendorMap().GetAssocAt(oui);
    if (!assoc) return false;
    const char* alias = assoc->value.GetAliasText();
    const char* id = assoc->value.GetIdText();
    shortName = alias ? alias : "";
    fullName = id ? id : "";
    return true;
}

void AppendMACVendorName(const uint8_t* data, uint32_t lengthInBits, CString& text)
{
    if (!data || lengthInBits < 24) return;
    const uint32_t oui = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
    CString shortName, fullName;
    if (!ZuLookupVendor(oui, shortName, fullName)) return;
    text += " (";
    text += shortName.IsEmpty() ? fullName : shortName;
    text += ")";
}
