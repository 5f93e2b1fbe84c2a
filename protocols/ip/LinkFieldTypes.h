// Small field types of the link-layer definitions (the leading-bits condition, the SLL address
// size rule and the padding are the field-type library's).
#pragma once

#include "datatypes/datatypes.h"

// The presence condition of the MPLS pseudowire control word: its first four bits are 0 (an IP
// header starts with 4 or 6) and the entry is the bottom of the label stack (above any other entry
// the next label follows, whose first bits are 0 for every label below 65536).
class CIPControlWordCondition : public CZuDCInnerMultiple
{
public:
    CIPControlWordCondition() : CZuDCInnerMultiple("Reserved", 0) {}
    BOOL Check(const CZuDV* val, DWORD flags) const override;
};
