// The ESP payload and trailer: the payload takes what is left less a recognisable trailer (pad
// length, next header 6 or 17 and a 12-octet integrity check value); the trailer decodes only
// when it is recognisable and keeps "Pad Length" equal to the size of "Padding" when encoded.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "fieldtypes/wrappers/StructKinds.h"

class CESPPayloadStr : public CZuDTDOctetStr
{
public:
    CESPPayloadStr() = default;
    CESPPayloadStr(const CESPPayloadStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL) const override { return std::make_unique<CESPPayloadStr>(*this); }
    static CESPPayloadStr* GetShared();
};

// "Padding", "Pad Length", "Next Header", "Auth Data".
class CESPTrailerStruct : public CZuDTDStruct
{
public:
    CESPTrailerStruct();
    CESPTrailerStruct(const CESPTrailerStruct& src) = default;
    // A copy keeps the trailer rule.
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
};
