// Test-built IPv6 options: Pad1, PadN, Router Alert and a generic option in a one-of-IEs
// union, and the options area over it.
#pragma once

#include "TLVTestTypes.h"
#include "transport/ipopts/IPOptions.h"

namespace ftest {

// The IPv6 options of a Hop-by-Hop or Destination Options header: Pad1, PadN, Router Alert and
// any other option as a generic type-length-value element.
struct COptionTypes
{
    CTLVKit kit;
    CTLVOneOfIEs opts{ZU_TLV_IEI_MAP};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CIPv6OptionsArray area{&opts};
    COptionTypes()
    {
        auto* pad1 = kit.Keep(new CWrapInId<CZuDTDStruct>());
        pad1->AddIdMember(CZuIdentified("Type"), 0, 8, CZuIdentified("Pad1"));
        opts.AddIEAlt(CZuIdentified("Pad1"), pad1);
        opts.AddIEAlt(CZuIdentified("PadN"), kit.IE(1, "PadN"));
        opts.AddIEAlt(CZuIdentified("Router Alert"), kit.IE(5, "Router Alert"));
        auto* generic = kit.Keep(new CWrapInLen<CZuDTDStruct>());
        generic->AddMbr(CZuIdentified("Type"), &u8, FALSE, nullptr);
        generic->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        generic->AddMbr(CZuIdentified("Opt Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        opts.AllowUnrecognizedIEs(generic);
    }
};

} // namespace ftest
