// The ESP payload and trailer: the payload takes what is left less a recognisable trailer (pad
// length, a next header of TCP, UDP, IPv4 or IPv6 and an integrity check value of 12, 16, 24 or
// 32 octets); the trailer decodes only when it is recognisable and keeps "Pad Length" equal to
// the size of "Padding" when encoded.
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
