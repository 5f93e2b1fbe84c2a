// The mobile country code (ITU-T E.212, coded in BCD by 3GPP TS 24.008): three BCD digits whose
// numbers carry the country or area name as a named value. Three filler nibbles 0xF read as the
// number 1665, named "Unset", and are written back as 0xFFF.
#pragma once

#include "fieldtypes/numbers/PresentedIntegers.h"

class CGSMMCC : public CBCDInteger
{
public:
    // The number that three filler nibbles decode to.
    static constexpr int64_t unsetCode = 1665;

    explicit CGSMMCC(int32_t order);
    CGSMMCC(const CGSMMCC& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    // The program-wide instance with bit order 1 (the first digit in the low half of the first
    // octet, as TS 24.008 places it).
    static CGSMMCC* GetShared();
};
