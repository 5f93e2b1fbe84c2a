// A DSO message behind its two-octet length, as a hand-built type: the header, then TLVs to its
// end (DSO-TYPE, DSO-LENGTH, DSO-DATA).
#pragma once

#include "fieldtypes/fieldtypes.h"

struct CDSOTestTypes
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CWrapInLen<CZuDTDStruct> tlv;
    CSpreadArray tlvs{&tlv};
    CWrapInLen<CZuDTDStruct> msg;
    CDSOTestTypes()
    {
        tlv.AddMbr(CZuIdentified("DSO-TYPE"), &u16, FALSE, nullptr);
        tlv.AddLenMember(CZuIdentified("DSO-LENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        tlv.AddMbr(CZuIdentified("DSO-DATA"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        msg.AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        for (const char* m : {"ID", "Flags", "ZOCOUNT", "PRCOUNT", "UPCOUNT", "ADCOUNT"})
            msg.AddMbr(CZuIdentified(m), &u16, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("TLVs"), &tlvs, FALSE, nullptr);
    }
};
