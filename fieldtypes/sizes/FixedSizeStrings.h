// Strings whose encoded length is fixed by the type: an octet string of one permitted size, a
// character string of one permitted length, and a character string that always occupies a
// fixed number of character positions (shorter texts filled up with a fill character).
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

class CFixedSizeOctetStr : public CZuDTDOctetStr
{
public:
    explicit CFixedSizeOctetStr(int32_t size);
    CFixedSizeOctetStr(const CFixedSizeOctetStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The first permitted size of the last constraint set (0 when none).
    int32_t GetFixedSize() const;
};

class CFixedSizeCharStr : public CZuDTDCharStr
{
public:
    explicit CFixedSizeCharStr(int32_t length);
    CFixedSizeCharStr(const CFixedSizeCharStr& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CCharStrWithFixedEncodingSize : public CZuDTDCharStr
{
public:
    CCharStrWithFixedEncodingSize(uint32_t encodingSize, int32_t fillChar);
    CCharStrWithFixedEncodingSize(const CCharStrWithFixedEncodingSize& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    uint32_t m_nEncodingSize;
    int32_t m_nFillChar;
};
