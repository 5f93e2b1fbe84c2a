#include "fieldtypes/addresses/MACAddress.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/vendors/VendorMap.h"

CMACAddress::CMACAddress() : CFixedSizeOctetStr(6)
{
    std::unique_ptr<CZuDV> all = CreateDV(0, nullptr, -1);
    auto* octets = static_cast<CZuDVOctetStr*>(all.get());
    octets->SetSize(6);
    const BYTE ones[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    octets->SetData(ones, 6);
    AddNamedValDV(std::move(all), CZuIdentified("broadcast"));
}

CMACAddress::~CMACAddress() = default;

std::unique_ptr<CZuDTD> CMACAddress::Clone(BOOL) const
{
    return std::make_unique<CMACAddress>(*this);
}

void CMACAddress::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CFixedSizeOctetStr::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & (0x10 | 0x80)) return;
    const auto* octets = dynamic_cast<const CZuDVOctetStr*>(val);
    if (!octets) return;
    AppendMACVendorName(octets->GetData(), octets->GetLengthInBits(), text);
}

CMACAddress* CMACAddress::GetShared()
{
    static CMACAddress s_shared;
    return &s_shared;
}
