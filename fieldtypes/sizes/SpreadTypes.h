// Spread types: fields without a length of their own that take all the rest of the data they
// are decoded from (the end of the PDU, or of the innermost length-delimited region). Encoding
// is the base kind's, except that the granular octet string first lengthens its value to a
// multiple of its granularity.
#pragma once

#include "datatypes/datatypes.h"

class CSpreadOctetStr : public CZuDTDOctetStr
{
public:
    CSpreadOctetStr() = default;
    CSpreadOctetStr(const CSpreadOctetStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CSpreadOctetStr* GetShared();
};

class CSpreadGranularOctetStr : public CSpreadOctetStr
{
public:
    // granularity in octets (at least 1); the first baseSize octets are not subject to it.
    CSpreadGranularOctetStr(uint32_t granularity, uint32_t baseSize);
    CSpreadGranularOctetStr(const CSpreadGranularOctetStr& src) = default;
    // Lengthens the value itself with zero octets, then encodes it.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    uint32_t m_nGranularity;
    uint32_t m_nBaseSize;
};

class CSpreadBitStr : public CZuDTDBitStr
{
public:
    CSpreadBitStr() = default;
    CSpreadBitStr(const CSpreadBitStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CSpreadBitStr* GetShared();
};

class CSpreadCharStr : public CZuDTDCharStr
{
public:
    CSpreadCharStr(int32_t bitsPerChar, int32_t order, BOOL option);
    CSpreadCharStr(const CSpreadCharStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // 8 bits per character, bit order 0, option off.
    static CSpreadCharStr* GetShared();
};

// Elements until the input is used up. An element that consumes no bit ends the array (it is
// kept), so a decoding never runs without end.
class CSpreadArray : public CZuDTDArray
{
public:
    explicit CSpreadArray(CZuDTD* elementDTD);
    CSpreadArray(const CSpreadArray& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

namespace fieldtypes {

// The bits from pos to the end of the input; 0 when pos is at or past the end.
inline UINT RemainingBits(const CZuBitString& bits, int32_t pos)
{
    const UINT end = bits.GetLengthInBits();
    return pos >= 0 && static_cast<UINT>(pos) < end ? end - static_cast<UINT>(pos) : 0;
}

// Appends a new element at the end of an array value and answers it.
CZuDV* AppendElem(CZuDVArray* av);

} // namespace fieldtypes
