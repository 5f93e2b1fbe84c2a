// Padding members and whole-octet bit strings. CPaddingBits and CPaddingOctets size themselves to
// the gap between the current position and the next multiple of their alignment (counted with
// an offset); CBitStrWithHeadPadding and CBitStrWithTailPadding complete a bit string of a size
// given from outside to whole octets with zero bits before or after it.
#pragma once

#include "fieldtypes/wrappers/Padded.h"

class CPaddingBits : public CZuDTDBitStr, public CPaddingParms
{
public:
    // alignUnit in bits (at least 1); bit order 1 writes the padding least significant bit first.
    CPaddingBits(int32_t alignUnit, int32_t bitOrder, BOOL zeroFill);
    CPaddingBits(const CPaddingBits& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // Clone is the base kind's: the copy is a plain bit string with the same constraint sets and
    // no padding.
};

class CPaddingOctets : public CZuDTDOctetStr, public CPaddingParms
{
public:
    // alignUnit and alignOffset in octets; tolerant: a decoding cuts the padding at the end of
    // the data.
    CPaddingOctets(int32_t alignUnit, BOOL zeroFill, BOOL tolerant, int32_t alignOffset);
    CPaddingOctets(const CPaddingOctets& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // Clone is the base kind's: a plain octet string with the preset size and no padding.
};

class CBitStrWithHeadPadding : public CZuDTDBitStr
{
public:
    CBitStrWithHeadPadding() = default;
    CBitStrWithHeadPadding(const CBitStrWithHeadPadding& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CBitStrWithHeadPadding* GetShared();
};

class CBitStrWithTailPadding : public CZuDTDBitStr
{
public:
    CBitStrWithTailPadding() = default;
    CBitStrWithTailPadding(const CBitStrWithTailPadding& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CBitStrWithTailPadding* GetShared();
};
