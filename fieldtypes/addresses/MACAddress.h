// CMACAddress: the field type of 48-bit IEEE MAC addresses, a plain 6-octet string with the
// named value "broadcast" (all ones) whose display ends with the vendor of the address's OUI.
#pragma once

#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/vendors/VendorMap.h"

class CMACAddress : public CFixedSizeOctetStr
{
public:
    CMACAddress();
    CMACAddress(const CMACAddress& src) = default;
    ~CMACAddress() override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The decoration of the octet string (" (broadcast)" for the all-ones address), then, unless
    // the flags hold 0x10 or 0x80, " (" vendor ")" for an OUI of the vendor table (the short
    // name, or the full name when the short one is empty).
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;

    // The process-wide instance, made on first use and destroyed at exit.
    static CMACAddress* GetShared();
};
