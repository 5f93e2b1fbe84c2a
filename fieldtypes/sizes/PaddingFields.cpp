#include "fieldtypes/sizes/PaddingFields.h"

#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/sizes/SpreadTypes.h"

using namespace fieldtypes;

namespace {

// Padding bits at bit position p: up to the next multiple of the unit, counted with the offset.
uint32_t PadBitsAt(const CPaddingParms& parms, uint32_t p)
{
    if (parms.m_nAlignUnit <= 0) return 0; // no alignment, no padding
    const uint32_t unit = static_cast<uint32_t>(parms.m_nAlignUnit);
    const uint32_t r = (static_cast<uint32_t>(parms.m_nAlignOffset) + p) % unit;
    return r ? unit - r : 0;
}

// The padding at the position, cut at the end of the data when the padding is tolerant.
uint32_t PadBitsForDecoding(const CPaddingParms& parms, const CZuBitString& bits, int32_t pos)
{
    uint32_t b = PadBitsAt(parms, static_cast<uint32_t>(pos));
    if (parms.GetPadFlags() & ZU_PAD_TOLERANT) {
        const UINT left = RemainingBits(bits, pos);
        if (b >= left) b = left;
    }
    return b;
}

// Sets every storage octet of a string to the octet (a last partial octet gets its high bits).
void FillOctets(CZuBitString& bits, BYTE octet)
{
    const UINT len = bits.GetLengthInBits();
    for (UINT p = 0; p < len; p += 8) {
        const UINT k = len - p < 8 ? len - p : 8;
        bits.SetBits(p, static_cast<ULONGLONG>(octet >> (8 - k)), k, 0);
    }
}

// Resizes a string value to n bits (octet strings: n / 8 octets); bits added are zero.
void ResizeZeroed(CZuDV* val, uint32_t nBits)
{
    auto* sized = dynamic_cast<CZuDVSized*>(val);
    CZuBitString* bits = ZuAsBitsDV(val);
    const UINT old = bits->GetLengthInBits();
    const bool octets = val->GetDTD()->AsOctetStr() != nullptr;
    sized->SetSize(static_cast<int32_t>(octets ? nBits / 8 : nBits));
    const UINT now = bits->GetLengthInBits();
    for (UINT p = old; p < now;) {
        const UINT k = now - p > 64 ? 64 : now - p;
        bits->SetBits(p, 0, k, 0);
        p += k;
    }
}

void AppendZeroBits(CZuBitString& bits, uint32_t n)
{
    if (n) bits.AppendBits(0, n, 0);
}

} // namespace

// ---- CPaddingBits

CPaddingBits::CPaddingBits(int32_t alignUnit, int32_t bitOrder, BOOL zeroFill)
    : CPaddingParms(alignUnit, zeroFill ? ZU_PAD_ZERO_FILLED : 0, bitOrder, 0, 0)
{
    GetLastEntry()->GetPart1().AddRange(CZuRangeInt(0, alignUnit > 0 ? alignUnit - 1 : 0));
}

void CPaddingBits::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    const UINT a = out.GetLengthInBits();
    CZuBitString* own = ZuAsBitsDV(const_cast<CZuDV*>(val));
    uint32_t b = own->GetLengthInBits();
    if (!(opts & ZU_CODE_AS_IS)) {
        b = PadBitsAt(*this, a);
        if (b != own->GetLengthInBits()) ResizeZeroed(const_cast<CZuDV*>(val), b);
    }
    if (m_nBitOrder != 1) {
        CZuDTDBitStr::EncodeValSpecific(val, out, opts);
        return;
    }
    val->StoreEncPos(CZuDV::EncPos(static_cast<int32_t>(a), static_cast<int32_t>(a + b) - 1));
    // The value's bits as one number (first bit most significant), written least significant
    // bit first; a run longer than 64 bits goes out in pieces, the last piece first.
    for (uint32_t end = b; end > 0;) {
        const uint32_t k = end > 64 ? 64 : end;
        out.AppendBits(own->GetBits(end - k, k, 0), k, 1);
        end -= k;
    }
    val->DropEncCachesToRoot();
}

void CPaddingBits::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const uint32_t b = PadBitsForDecoding(*this, bits, pos);
    static_cast<CZuDVBitStr*>(val)->SetSize(static_cast<int32_t>(b));
    if (m_nBitOrder != 1) {
        CZuDTDBitStr::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    if (static_cast<uint64_t>(pos) + b > bits.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>(pos) + b,
                                    bits.GetLengthInBits());
    val->SetEncPos(b ? ZuIntegerFieldPos(pos, static_cast<int32_t>(b), true) : CZuDV::EncPos(pos, pos - 1));
    CZuBitString* own = ZuAsBitsDV(val);
    UINT at = static_cast<UINT>(pos);
    for (uint32_t end = b; end > 0;) {
        const uint32_t k = end > 64 ? 64 : end;
        own->SetBits(end - k, bits.GetBits(at, k, 1), k, 0);
        at += k;
        end -= k;
    }
    pos += static_cast<int32_t>(b);
}

std::unique_ptr<CZuDV> CPaddingBits::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDBitStr::CreateDV(creationFlags, parent, idx);
    if (GetPadFlags() & ZU_PAD_ZERO_FILLED)
        FillOctets(*ZuAsBitsDV(v.get()), 0);
    else if (m_nPadValue != 0)
        FillOctets(*ZuAsBitsDV(v.get()), static_cast<BYTE>(m_nPadValue & 0xFF));
    return v;
}

// ---- CPaddingOctets

CPaddingOctets::CPaddingOctets(int32_t alignUnit, BOOL zeroFill, BOOL tolerant, int32_t alignOffset)
    : CPaddingParms(alignUnit * 8, (zeroFill ? ZU_PAD_ZERO_FILLED : 0) | (tolerant ? ZU_PAD_TOLERANT : 0), 0, 0,
                    alignOffset * 8)
{
    GetLastEntry()->GetPart1().AddRange(CZuRangeInt(0, alignUnit > 0 ? alignUnit - 1 : 0));
}

void CPaddingOctets::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    if (!(opts & ZU_CODE_AS_IS)) {
        const uint32_t octets = PadBitsAt(*this, out.GetLengthInBits()) / 8;
        if (static_cast<int32_t>(octets) != static_cast<const CZuDVOctetStr*>(val)->GetSize())
            ResizeZeroed(const_cast<CZuDV*>(val), octets * 8);
    }
    CZuDTDOctetStr::EncodeValSpecific(val, out, opts);
}

void CPaddingOctets::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const uint32_t b = PadBitsForDecoding(*this, bits, pos);
    static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(b / 8));
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDV> CPaddingOctets::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDOctetStr::CreateDV(creationFlags, parent, idx);
    if (GetPadFlags() & ZU_PAD_ZERO_FILLED) FillOctets(*ZuAsBitsDV(v.get()), 0);
    return v;
}

// ---- head- and tail-padded bit strings

void CBitStrWithHeadPadding::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const UINT n = ZuAsBitsDV(val)->GetLengthInBits();
    if (n % 8) AppendZeroBits(bits, 8 - n % 8);
    CZuDTDBitStr::EncodeValSpecific(val, bits, opts);
}

void CBitStrWithHeadPadding::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const UINT n = ZuAsBitsDV(val)->GetLengthInBits();
    if (n % 8) pos += static_cast<int32_t>(8 - n % 8);
    CZuDTDBitStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CBitStrWithHeadPadding::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CBitStrWithHeadPadding* CBitStrWithHeadPadding::GetShared()
{
    static CBitStrWithHeadPadding s_shared;
    return &s_shared;
}

void CBitStrWithTailPadding::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const UINT n = ZuAsBitsDV(val)->GetLengthInBits();
    CZuDTDBitStr::EncodeValSpecific(val, bits, opts);
    if (n % 8) AppendZeroBits(bits, 8 - n % 8);
}

void CBitStrWithTailPadding::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const UINT n = ZuAsBitsDV(val)->GetLengthInBits();
    CZuDTDBitStr::DecodeValSpecific(val, bits, pos, opts);
    if (n % 8) pos += static_cast<int32_t>(8 - n % 8);
}

std::unique_ptr<CZuDTD> CBitStrWithTailPadding::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CBitStrWithTailPadding* CBitStrWithTailPadding::GetShared()
{
    static CBitStrWithTailPadding s_shared;
    return &s_shared;
}
