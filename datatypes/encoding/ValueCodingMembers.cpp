// The encoding and decoding operations of values and the field-range operations of
// descriptors: each forwards to the implementation of its layer.
#include "datatypes/encoding/FieldExtents.h"
#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/WireCoding.h"

// Values.

CZuBitString& CZuDV::Encode(CZuBitString& out, DWORD opts) const
{
    return ZuEncodeValue(this, out, opts);
}
void CZuDV::EncodeInto(CZuBitString& bits, DWORD opts) const
{
    ZuEncodeInto(this, bits, opts);
}
void CZuDV::EncodeAt(CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    ZuEncodeAt(this, bits, pos, opts);
}
void CZuDV::EncodeSpecific(CZuBitString& bits, DWORD opts) const
{
    ZuEncodeSpecific(this, bits, opts);
}
void CZuDV::EncodeGeneric(CZuBitString& bits, DWORD opts) const
{
    ZuEncodeGeneric(this, bits, opts);
}

void CZuDV::Decode(const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts)
{
    ZuDecodeValue(this, bits, pos, errors, opts);
}

void CZuDV::Decode(const CZuBitString& bits, CZuExceptions* errors, DWORD opts)
{
    int32_t pos = 0;
    ZuDecodeValue(this, bits, pos, errors, opts);
}

void CZuDV::DecodeSpecific(const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    ZuDecodeSpecific(this, bits, pos, opts);
}
void CZuDV::DecodeGeneric(const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    ZuDecodeGeneric(this, bits, pos, opts);
}
void CZuDV::DecodeOrThrow(const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    ZuDecodeOrThrow(this, bits, pos, opts);
}

CZuDV::CEncCache* CZuDV::GetEncCache(DWORD opts) const
{
    return ZuGetEncCache(this, opts);
}
BOOL CZuDV::CountForEncCache(DWORD opts)
{
    return ZuCountForEncCache(this, opts) ? TRUE : FALSE;
}
BOOL CZuDV::CanHaveStrayler(int32_t idx) const
{
    return ZuCanHaveStrayler(this, idx) ? TRUE : FALSE;
}

CZuDV* CZuDV::GetOrMakeStrayler(int32_t idx)
{
    const int32_t code = idx == 0 ? ZU_IDX_STRAY : ZU_IDX_STRAY_PAST_END;
    if (CZuDV* s = GetPseudoSubVal(code)) return s;
    std::unique_ptr<CZuDV> made =
        CZuDTD::GetDefaultPlaceHolderShared()->CreateDV(GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, this, code);
    CZuDV* s = made.get();
    SetPseudoSubVal(code, std::move(made));
    return s;
}

CZuDV* CZuDV::SetStraylerBits(const CZuBitString& bits, int32_t pos, BOOL adjust, int32_t idx, int32_t base)
{
    return ZuSetStraylerBits(this, bits, pos, adjust, idx, base);
}

void CZuDV::StampExceptionPath(CExceptionEx& e) const
{
    ZuStampExceptionPath(this, e);
}

// Encoded sizes and field ranges.

BOOL CZuDTDBitStr::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    return ZuGetEncSizeRange(this, minBits, maxBits);
}
BOOL CZuDTDOctetStr::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    return ZuGetEncSizeRange(this, minBits, maxBits);
}
BOOL CZuDTDCharStr::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    return ZuGetEncSizeRange(this, minBits, maxBits);
}
void CZuDTDField::GetBitRanges(uint32_t start, CZuRangeSize& minRange, CZuRangeSize& maxRange) const
{
    ZuGetFieldBitRanges(this, start, minRange, maxRange);
}
void CZuDTDFielded::GetMbrBitRanges(int32_t idx, CZuRangeSize& minRange, CZuRangeSize& maxRange) const
{
    ZuGetMbrBitRanges(this, idx, minRange, maxRange);
}
BOOL CZuDTDFielded::GetFieldExtents(uint32_t& minEnd, uint32_t& maxEnd) const
{
    return ZuGetFieldExtents(this, minEnd, maxEnd);
}
