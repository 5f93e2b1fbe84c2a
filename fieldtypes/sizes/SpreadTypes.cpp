#include "fieldtypes/sizes/SpreadTypes.h"

#include "datatypes/encoding/PlainIntegerDecode.h"
#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include <typeinfo>

using namespace fieldtypes;

namespace fieldtypes {

CZuDV* AppendElem(CZuDVArray* av)
{
    const int32_t n = av->GetSize();
    av->SetSize(n + 1);
    return av->GetElement(n);
}

} // namespace fieldtypes

// Octet string.

void CSpreadOctetStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const UINT rest = RemainingBits(bits, pos);
    if (&typeid(*val) == &typeid(CZuDVOctetStr) &&
        DecodeOctetsOfSize(static_cast<CZuDVOctetStr*>(val), rest / 8, bits, pos))
        return;
    static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(rest / 8));
    if (RemainingBits(bits, pos) == 0) return; // at or past the end: empty, nothing read
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CSpreadOctetStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CSpreadOctetStr* CSpreadOctetStr::GetShared()
{
    static CSpreadOctetStr s_shared;
    return &s_shared;
}

// Granular octet string.

CSpreadGranularOctetStr::CSpreadGranularOctetStr(uint32_t granularity, uint32_t baseSize)
    : m_nGranularity(granularity < 1 ? 1 : granularity), m_nBaseSize(baseSize)
{
    if (baseSize != 0) GetLastEntry()->GetPart1().AddRange(CZuRangeInt(ZU_RANGE_MIN, baseSize, 0));
}

void CSpreadGranularOctetStr::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    auto* ov = static_cast<CZuDVOctetStr*>(const_cast<CZuDV*>(val));
    const uint32_t size = static_cast<uint32_t>(ov->GetSize());
    if (size > m_nBaseSize) {
        const uint32_t d = (size - m_nBaseSize) % m_nGranularity;
        if (d != 0) {
            // The new octets are zero (a string keeps no bits beyond its length cleared).
            const uint32_t grown = size + m_nGranularity - d;
            ov->SetSize(static_cast<int32_t>(grown));
            for (uint32_t i = size; i < grown; ++i)
                ov->SetBits(i * 8, 0, 8, 0);
        }
    }
    CZuDTDOctetStr::EncodeValSpecific(val, bits, opts);
}

std::unique_ptr<CZuDTD> CSpreadGranularOctetStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// Bit string.

void CSpreadBitStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    static_cast<CZuDVBitStr*>(val)->SetSize(static_cast<int32_t>(RemainingBits(bits, pos)));
    if (RemainingBits(bits, pos) == 0) return; // at or past the end: empty, nothing read
    CZuDTDBitStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CSpreadBitStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CSpreadBitStr* CSpreadBitStr::GetShared()
{
    static CSpreadBitStr s_shared;
    return &s_shared;
}

// Character string.

CSpreadCharStr::CSpreadCharStr(int32_t bitsPerChar, int32_t order, BOOL option)
    : CZuDTDCharStr(bitsPerChar, FALSE, order, option)
{
}

void CSpreadCharStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const UINT per = static_cast<UINT>(GetBitsPerChar());
    static_cast<CZuDVCharStr*>(val)->SetSize(static_cast<int32_t>(RemainingBits(bits, pos) / per));
    if (RemainingBits(bits, pos) == 0) return; // at or past the end: empty, nothing read
    CZuDTDCharStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CSpreadCharStr::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CSpreadCharStr* CSpreadCharStr::GetShared()
{
    static CSpreadCharStr s_shared(8, 0, FALSE);
    return &s_shared;
}

// Array.

namespace {

// Arrays of at most this many elements are made in one step (the size above which a value's
// size is checked against its limits).
constexpr UINT kAllAtOnceLimit = 4096;

// The width of an integer of the plain integer class, 0 for any other type.
int32_t PlainIntegerBits(const CZuDTD* dtd)
{
    if (typeid(*dtd) != typeid(CZuDTDInteger)) return 0;
    return dtd->AsInteger()->GetBitWidth();
}

// The size in bits of an element that decodes to the same size each time and that only the end
// of the data can stop: a plain integer, or a plain structure of mandatory plain integers; 0 for
// any other element.
int32_t FixedElementBits(const CZuDTD* dtd)
{
    if (!dtd) return 0;
    if (typeid(*dtd) == typeid(CZuDTDInteger)) return PlainIntegerBits(dtd);
    if (typeid(*dtd) != typeid(CZuDTDStruct)) return 0;
    const CZuDTDStruct* st = const_cast<CZuDTD*>(dtd)->AsStruct();
    int32_t bits = 0;
    for (int32_t i = 0; i < st->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = st->GetMbr(i);
        const int32_t w = m.nKind == ZU_MBR_MANDATORY ? PlainIntegerBits(m.pDTD) : 0;
        if (w <= 0) return 0;
        bits += w;
    }
    return bits;
}

} // namespace

CSpreadArray::CSpreadArray(CZuDTD* elementDTD) : CZuDTDArray(elementDTD, TRUE) {}

void CSpreadArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* av = static_cast<CZuDVArray*>(val);
    const UINT end = bits.GetLengthInBits();
    // Elements of one fixed size that only the end of the data can stop are made in one step,
    // as many as begin before the end (the last may be cut, as one by one).
    const int32_t size = FixedElementBits(GetElementDTD());
    if (size > 0 && pos >= 0) {
        const UINT left = RemainingBits(bits, pos);
        const UINT count = (left + static_cast<UINT>(size) - 1) / static_cast<UINT>(size);
        if (count <= kAllAtOnceLimit) {
            av->SetSize(0);
            av->SetSize(static_cast<int32_t>(count));
            // Plain integer elements are read as the decode entry reads them, from the data of
            // the bits asked once for the run; the data is asked again after an element that
            // took another path or a marking that may have reached anything.
            CZuPlainIntegerSource source(bits);
            for (int32_t k = 0; k < static_cast<int32_t>(count); ++k) {
                CZuDV* elem = av->GetElement(k);
                const ZuPlainIntegerResult r = ZuDecodePlainIntegerFrom(elem, source, pos);
                if (r == ZuPlainIntegerResult::decoded) continue;
                source.Forget();
                if (r == ZuPlainIntegerResult::notTaken) elem->DecodeSpecific(bits, pos, opts);
            }
            return;
        }
    }
    av->SetSize(0);
    while (pos >= 0 && static_cast<UINT>(pos) < end) {
        const int32_t before = pos;
        AppendElem(av)->DecodeSpecific(bits, pos, opts);
        // An element that consumed nothing would be decoded again and again at the same place.
        if (pos <= before) break;
    }
}

std::unique_ptr<CZuDTD> CSpreadArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
