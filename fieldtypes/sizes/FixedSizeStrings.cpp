#include "fieldtypes/sizes/FixedSizeStrings.h"

#include <cstring>
#include <typeinfo>

using namespace fieldtypes;

namespace {

int32_t FirstSizeOf(const CZuDCSize& size)
{
    return size.HasSizes() ? static_cast<int32_t>(size.GetMinSize()) : 0;
}

// Sizes above this are checked against the value's limits when set (CZuDVOctetStr::SetSize).
constexpr UINT kUncheckedSizeLimit = 0x10000;

} // namespace

bool fieldtypes::DecodeOctetsOfSize(CZuDVOctetStr* ov, UINT octets, const CZuBitString& bits, int32_t& pos)
{
    CZuDV* val = ov;
    const CZuDTD* dtd = val->GetDTD();
    const CZuDV* parent = val->GetParent();
    if (octets > kUncheckedSizeLimit || !val->IsSuspended() || (parent && !parent->IsSuspended()) ||
        (val->GetFlags() & ZU_DV_RECALC_PENDING) || dtd->Kind() != ZuDTDKind::octetStr || dtd->GetLastTableDC() ||
        ov->HasFields())
        return false;
    CZuOctetString& target = *ov;
    if (target.GetParent() || pos < 0 || pos % 8) return false;
    // The bits are no view of the value's own octets, so resizing the value leaves them as they are.
    for (const CZuBitString* s = &bits; s; s = s->GetParent())
        if (s == &target) return false;
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* data = bits.GetDataAndLength(length, firstBit);
    if (firstBit != 0 || static_cast<uint64_t>(pos) + static_cast<uint64_t>(octets) * 8 > length) return false;
    // What setting the size does (the size is below the checked ones).
    target.CZuOctetString::SetSize(octets);
    val->DropEncCachesToRoot();
    val->MarkChanged(1);
    // The octet string decoding of a suspended value without fields: the octets copied in; its
    // resizing to the same size and its drops of the cached encodings, which the mark above
    // dropped already, change nothing.
    if (octets) std::memcpy(target.GetData(), data + pos / 8, octets);
    pos += static_cast<int32_t>(octets * 8);
    return true;
}

CFixedSizeOctetStr::CFixedSizeOctetStr(int32_t size)
{
    GetLastEntry()->GetPart1().AddSize(static_cast<uint32_t>(size));
}

int32_t CFixedSizeOctetStr::GetFixedSize() const
{
    const auto* set = GetLastSetOrEmpty();
    return FirstSizeOf(static_cast<const CZuDCSize&>(*set));
}

void CFixedSizeOctetStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t size = GetFixedSize();
    if (&typeid(*val) == &typeid(CZuDVOctetStr) &&
        DecodeOctetsOfSize(static_cast<CZuDVOctetStr*>(val), static_cast<UINT>(size), bits, pos))
        return;
    static_cast<CZuDVOctetStr*>(val)->SetSize(size);
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CFixedSizeOctetStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CFixedSizeCharStr::CFixedSizeCharStr(int32_t length) : CZuDTDCharStr(8, FALSE, 0, FALSE)
{
    GetLastEntry()->GetPart1().AddSize(static_cast<uint32_t>(length));
}

void CFixedSizeCharStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    if (const CZuDCSize* size = GetSizeSet(); size && size->HasSizes())
        static_cast<CZuDVCharStr*>(val)->SetSize(static_cast<int32_t>(size->GetMinSize()));
    CZuDTDCharStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CFixedSizeCharStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CCharStrWithFixedEncodingSize::CCharStrWithFixedEncodingSize(uint32_t encodingSize, int32_t fillChar)
    : CZuDTDCharStr(8, FALSE, 0, FALSE), m_nEncodingSize(encodingSize), m_nFillChar(fillChar)
{
}

void CCharStrWithFixedEncodingSize::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    CZuDTDCharStr::EncodeValSpecific(val, bits, opts);
    const int order = GetOrderCode() == 1 ? 1 : 0;
    const UINT width = static_cast<UINT>(GetBitsPerChar());
    uint32_t n = static_cast<uint32_t>(dynamic_cast<const CZuDVSized*>(val)->GetSize());
    for (; n < m_nEncodingSize; ++n)
        bits.AppendBits(static_cast<ULONGLONG>(static_cast<uint32_t>(m_nFillChar)), width, order);
}

void CCharStrWithFixedEncodingSize::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                                      DWORD opts) const
{
    auto* cv = dynamic_cast<CZuDVCharStr*>(val);
    cv->SetSize(static_cast<int32_t>(m_nEncodingSize));
    CZuDTDCharStr::DecodeValSpecific(val, bits, pos, opts);
    int32_t n = cv->GetSize();
    while (n > 0 && cv->GetChars().GetAt(n - 1) == m_nFillChar)
        --n;
    if (n != cv->GetSize()) cv->SetSize(n);
}

std::unique_ptr<CZuDTD> CCharStrWithFixedEncodingSize::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
