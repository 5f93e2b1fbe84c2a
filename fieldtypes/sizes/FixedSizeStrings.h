// Strings whose encoded length is fixed by the type: an octet string of one permitted size, a
// character string of one permitted length, and a character string that always occupies a
// fixed number of character positions (shorter texts filled up with a fill character).
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

namespace fieldtypes {

// Decodes an octet string of a given size as setting its size and then the octet string
// decoding do, without their steps that change nothing where the value's decoding runs: the
// value suspended (its own change notices wait), a parent suspended or none, no table constraint
// or pending recalculation (the size's change mark only drops cached encodings), no fields, and
// whole octets of its own read from a string on whole octets. The resizing and its change mark
// stay as setting the size makes them; the octets are copied in. The value's class must keep the
// octet string's own resizing and change notices. Answers false, having changed nothing, where
// it does not apply (the caller takes the general way).
bool DecodeOctetsOfSize(CZuDVOctetStr* val, UINT octets, const CZuBitString& bits, int32_t& pos);

} // namespace fieldtypes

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
