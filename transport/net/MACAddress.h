// CMACAddress: the MAC-address field type (a 6-octet string) whose value texts carry the vendor
// of the address's OUI, from the hardware vendor table that a higher subsystem installs.
#pragma once

#include "datatypes/model/DTDKinds.h"

// The hardware vendor table: answers the short and full vendor name of a 24-bit OUI; false when
// the OUI is unknown.
using ZuOUILookupHook = bool (*)(uint32_t oui, CString& shortName, CString& fullName);
void ZuSetOUILookupHook(ZuOUILookupHook hook);

class CMACAddress : public CZuDTDOctetStr
{
public:
    CMACAddress();
    CMACAddress(const CMACAddress& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The decoration of the octet string, then, unless the flags hold 0x10 or 0x80 and when the
    // value has at least 24 bits, " (" vendor ")" for an OUI the vendor table knows (the short
    // name, or the full name when the short one is empty).
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;

    // The process-wide instance, made on first use and destroyed at exit.
    static CMACAddress* GetShared();
};
