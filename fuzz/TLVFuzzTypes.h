// The TLV containers of the TLVDecode fuzz target, shared with the seed writer (fuzz_seeds): the
// PDU in four ordering modes (8-bit identifiers and lengths) and a length-wrapped list of 16-bit
// ones that allows unrecognized IEs. A selector octet picks one (modulo 5).
#pragma once

#include "tests/fieldtypes/TLVTestTypes.h"

namespace fuzzing {

struct CTLVTypes
{
    static constexpr DWORD kFlags[4] = {0, 0xF0000, 0x70000, 0x10000 | ZU_TLV_REPEAT_ENDS};
    ftest::CTLVKit kit;
    CTLVPDU pdus[4] = {CTLVPDU(kFlags[0]), CTLVPDU(kFlags[1]), CTLVPDU(kFlags[2]), CTLVPDU(kFlags[3])};
    CWrapInLen<CTLVPDU> wide;

    CTLVTypes()
    {
        for (int i = 0; i < 4; ++i) {
            pdus[i].AddIE(CZuIdentified("M"), kit.IE(1, "M"));
            pdus[i].AddOptionalIE(CZuIdentified("A"), kit.IE(2, "A"), i == 1);
            pdus[i].AddOptionalIE(CZuIdentified("B"), kit.IE(3, "B"));
            pdus[i].AddOptionalIE(CZuIdentified("C"), kit.IE(4, "C"), TRUE);
        }
        wide.SetFlags(wide.GetFlags() | 0xF0000);
        wide.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        wide.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A", 16, 16));
        wide.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B", 16, 16));
        wide.AllowUnrecognizedIEs();
    }

    static constexpr int kCount = 5;
    const CZuDTD& Pick(uint8_t selector) const
    {
        const int pick = selector % kCount;
        return pick < 4 ? static_cast<const CZuDTD&>(pdus[pick]) : wide;
    }
};

} // namespace fuzzing
