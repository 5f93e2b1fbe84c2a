// Arrays of fixed-size records of plain integers to the end of their data (the hash and
// signature algorithm pairs of the hello extensions): each whole record is decoded directly, with
// the same values, positions and change marks as the general decoding of the structure gives.
#pragma once

#include "fieldtypes/sizes/SpreadTypes.h"

class CTLSFixedRecordArray : public CSpreadArray
{
public:
    explicit CTLSFixedRecordArray(CZuDTD* elementDTD) : CSpreadArray(elementDTD) {}
    CTLSFixedRecordArray(const CTLSFixedRecordArray& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
