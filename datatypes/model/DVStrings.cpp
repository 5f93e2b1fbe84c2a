// Bit-string and octet-string values.
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ChangeMark.h"
#include "datatypes/model/ValueCasts.h"

#include <typeinfo>

namespace {

bool ZuWantsSample(DWORD creationFlags)
{
    return (creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE);
}

} // namespace

CZuDVFielded::CZuDVFielded(CZuDTDFielded* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVStructured(dtd, creationFlags, parent, idx), m_pFieldedDTD(dtd)
{
}

std::unique_ptr<CZuDV> CZuDVFielded::CreateMbrDV(int32_t idx, DWORD creationFlags)
{
    const CZuDTDMembered::CMbr& m = m_pFieldedDTD->GetMbr(idx);
    const CZuDTDField* f = m.pDTD->AsField();
    if (!f) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return f->NewFieldDV(GetBitStorage(), m_pFieldedDTD->GetFieldOffset(idx), creationFlags & ZU_DV_CHILD_FLAGS, this,
                         idx);
}

int64_t CZuDVFielded::SmallestSize(const CZuDCSize* sizeDC)
{
    int64_t lo = 0;
    int64_t hi = 0;
    if (sizeDC && ZuGetSizeBounds(*sizeDC, lo, hi)) return lo;
    return 0;
}

// Bit string.

CZuDVBitStr::CZuDVBitStr(CZuDTDBitStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVFielded(dtd ? dtd : CZuDTDBitStr::Default(), creationFlags, parent, idx),
      m_pBitDTD(dtd ? dtd : CZuDTDBitStr::Default())
{
    SetKind(ZuDVKind::bitStr);
    FillSample(creationFlags);
}

CZuDVBitStr::CZuDVBitStr(CZuDTDBitStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                         int32_t bitOffset)
    : CZuBitString(source, bitOffset), CZuDVFielded(dtd ? dtd : CZuDTDBitStr::Default(), creationFlags, parent, idx),
      m_pBitDTD(dtd ? dtd : CZuDTDBitStr::Default())
{
    SetKind(ZuDVKind::bitStr);
}

// The smallest permitted size raised to the first bit after all fields; every bit 0, or random.
void CZuDVBitStr::FillSample(DWORD creationFlags)
{
    if (!ZuWantsSample(creationFlags) || ZuFillSampleByLayer(this, creationFlags)) return;
    const int32_t n = m_pBitDTD->GetSetCount();
    int64_t size = SmallestSize(n > 0 ? &m_pBitDTD->GetSetAt(n - 1)->GetPart1() : nullptr);
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    m_pBitDTD->GetFieldExtent(firstFree, lastEnd);
    if (size < firstFree) size = firstFree;
    CZuChangeGuard guard(this, FALSE);
    CZuBitString::SetBitLength(static_cast<UINT>(size));
    for (UINT p = 0; p < static_cast<UINT>(size); ++p)
        SetBits(p, (creationFlags & ZU_DV_RANDOM) ? (ZuRand() & 1) : 0, 1, 0);
}

void CZuDVBitStr::SetSize(int32_t size)
{
    if (size < 0) AfxThrowInvalidArgException();
    const int32_t sets = m_pBitDTD->GetSetCount();
    ZuCheckHugeDV(this, size, 0x80000, sets > 0 ? &m_pBitDTD->GetSetAt(sets - 1)->GetPart1() : nullptr);
    SetBitLength(static_cast<UINT>(size));
    MarkChanged(1);
}

void CZuDVBitStr::OnModified(UINT first, UINT end)
{
    DropEncCachesToRoot();
    if (!IsSuspended()) SyncFields(first, end, GetFlags() & ZU_DV_SENDER_OPTS ? 0x2000 : 0);
}

void CZuDVBitStr::SetBitLength(UINT bits, int32_t growStep)
{
    CZuBitString::SetBitLength(bits, growStep);
    DropEncCachesToRoot();
}

void CZuDVBitStr::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* bits = ZuAsBitsDV(src);
    if (!bits) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const bool sameType = (copyFlags & ZU_COPY_EXACT) && src->GetDTD() == GetDTD();
    CZuChangeGuard guard(this, FALSE);
    if (sameType) CZuDVStructured::CopyValFrom(src, copyFlags);
    CZuBitString::operator=(*bits);
    DropEncCachesToRoot();
    if (!sameType) SyncFields(0, GetLengthInBits(), GetFlags() & ZU_DV_SENDER_OPTS ? 0x2000 : 0);
}

BOOL CZuDVBitStr::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* bits = ZuAsBitsDV(other);
    return bits && IsEqual(*bits);
}

// Octet string.

CZuDVOctetStr::CZuDVOctetStr(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVFielded(dtd ? dtd : CZuDTDOctetStr::Default(), creationFlags, parent, idx),
      m_pOctetDTD(dtd ? dtd : CZuDTDOctetStr::Default())
{
    SetKind(ZuDVKind::octetStr);
    FillSample(creationFlags);
}

CZuDVOctetStr::CZuDVOctetStr(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                             int32_t bitOffset)
    : CZuOctetString(source, bitOffset / 8),
      CZuDVFielded(dtd ? dtd : CZuDTDOctetStr::Default(), creationFlags, parent, idx),
      m_pOctetDTD(dtd ? dtd : CZuDTDOctetStr::Default())
{
    SetKind(ZuDVKind::octetStr);
}

void CZuDVOctetStr::FillSample(DWORD creationFlags)
{
    if (!ZuWantsSample(creationFlags) || ZuFillSampleByLayer(this, creationFlags)) return;
    const int32_t n = m_pOctetDTD->GetSetCount();
    int64_t size = SmallestSize(n > 0 ? &m_pOctetDTD->GetSetAt(n - 1)->GetPart1() : nullptr);
    int32_t firstFree = 0;
    int32_t lastEnd = 0;
    m_pOctetDTD->GetFieldExtent(firstFree, lastEnd);
    if (size < (firstFree + 7) / 8) size = (firstFree + 7) / 8;
    CZuChangeGuard guard(this, FALSE);
    CZuOctetString::SetSize(static_cast<UINT>(size));
    for (UINT i = 0; i < static_cast<UINT>(size); ++i)
        SetBits(i * 8, (creationFlags & ZU_DV_RANDOM) ? static_cast<ULONGLONG>(ZuRand() % 255) : 0, 8, 0);
}

void CZuDVOctetStr::SetSize(int32_t size)
{
    if (size < 0) AfxThrowInvalidArgException();
    // The large-value check passes every size up to its limit: those need no call.
    constexpr int32_t kLimit = 0x10000;
    if (size > kLimit) {
        const int32_t sets = m_pOctetDTD->GetSetCount();
        ZuCheckHugeDV(this, size, kLimit, sets > 0 ? &m_pOctetDTD->GetSetAt(sets - 1)->GetPart1() : nullptr);
    }
    CZuOctetString::SetSize(static_cast<UINT>(size));
    DropEncCachesToRoot();
    // The class itself keeps the base's MarkChanged: its deep mark is made without the call (a
    // class of another layer may override it, so the class is told by identity).
    if (&typeid(*this) == &typeid(CZuDVOctetStr))
        ZuMarkChangedDeep(this);
    else
        MarkChanged(1);
}

void CZuDVOctetStr::OnModified(UINT first, UINT end)
{
    DropEncCachesToRoot();
    if (!IsSuspended()) SyncFields(first, end, GetFlags() & ZU_DV_SENDER_OPTS ? 0x2000 : 0);
}

void CZuDVOctetStr::SetBitLength(UINT bits, int32_t growStep)
{
    CZuOctetString::SetBitLength(bits, growStep);
    DropEncCachesToRoot();
}

void CZuDVOctetStr::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* bits = ZuAsBitsDV(src);
    if (!bits) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const bool sameType = (copyFlags & ZU_COPY_EXACT) && src->GetDTD() == GetDTD();
    CZuChangeGuard guard(this, FALSE);
    if (sameType) CZuDVStructured::CopyValFrom(src, copyFlags);
    CZuOctetString::operator=(*bits);
    DropEncCachesToRoot();
    if (!sameType) SyncFields(0, GetLengthInBits(), GetFlags() & ZU_DV_SENDER_OPTS ? 0x2000 : 0);
}

BOOL CZuDVOctetStr::IsEqualTo(const CZuDV* other, DWORD) const
{
    const auto* bits = ZuAsBitsDV(other);
    return bits && IsEqual(*bits);
}

// Octet strings of more than 16 octets have a long text: a prefix and one line per 16 octets.
BOOL CZuDVOctetStr::HasLongText(int32_t* prefixLen, int32_t* lineCount) const
{
    const int32_t n = GetSize();
    if (n <= 16) return FALSE;
    if (prefixLen) *prefixLen = ZuFormat("%d octets: ", n).GetLength();
    if (lineCount) *lineCount = (n + 15) / 16;
    return TRUE;
}

// Creation.

std::unique_ptr<CZuDV> CZuDTDBitStr::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVBitStr>(const_cast<CZuDTDBitStr*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDBitStr::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVBitStr>(const_cast<CZuDTDBitStr*>(this), creationFlags, parent, idx, storage,
                                         bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDOctetStr::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVOctetStr>(const_cast<CZuDTDOctetStr*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDOctetStr::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                  CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVOctetStr>(const_cast<CZuDTDOctetStr*>(this), creationFlags, parent, idx, storage,
                                           bitOffset);
}
