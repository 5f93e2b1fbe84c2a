#include "fieldtypes/sizes/FixedSizeStrings.h"

using namespace fieldtypes;

namespace {

int32_t FirstSizeOf(const CZuDCSize& size)
{
    return size.HasSizes() ? static_cast<int32_t>(size.GetMinSize()) : 0;
}

} // namespace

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
    static_cast<CZuDVOctetStr*>(val)->SetSize(GetFixedSize());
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
