#include "fieldtypes/wrappers/StructKinds.h"

#include "datatypes/encoding/WireCoding.h"
#include "foundation/bits/BitOctStrException.h"

#include <mutex>

namespace fieldtypes {

void UpdateCondMbrs(CZuDVStructured* val, int32_t idx)
{
    ZuUpdateCondMbrs(val, idx, val->GetFlags() & ~ZU_DV_SAMPLE & ZU_DV_CHILD_FLAGS);
}

void DecodeStructMbrsFrom(const CZuDTDStruct* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                          int32_t from)
{
    auto* sv = static_cast<CZuDVStructured*>(val);
    const int32_t count = dtd->GetMbrCount();
    const CZuDTDMembered::CMbr* mbrs = MbrTable(dtd);
    for (int32_t i = 0; i < from && i < count; ++i)
        UpdateCondMbrs(sv, i, mbrs[i]);
    ZuDecodeMbrs(dtd, sv, from < 0 ? 0 : from, count, bits, pos, opts);
    if (count == 0) return;
    ZuSpanReversedMbrs(sv, sv->GetSubValAt(0), sv->GetSubValAt(count - 1));
}

const std::vector<int32_t>& CMandatoryMbrs::Make(const CZuDTDMembered* dtd) const
{
    static std::mutex s_lock;
    std::lock_guard<std::mutex> lock(s_lock);
    const int32_t count = dtd->GetMbrCount();
    const CList* kept = m_pList.load(std::memory_order_acquire);
    if (kept && kept->nStamp == dtd->GetMbrStamp()) return kept->idx;
    auto list = std::make_unique<CList>();
    list->nStamp = dtd->GetMbrStamp();
    for (int32_t i = 0; i < count; ++i)
        if (dtd->GetMbr(i).nKind == ZU_MBR_MANDATORY) list->idx.push_back(i);
    const CList* made = list.get();
    m_made.push_back(std::move(list));
    m_pList.store(made, std::memory_order_release);
    return made->idx;
}

} // namespace fieldtypes

using namespace fieldtypes;

// Trailing optional members.

CStructWithTrailingOpts::CStructWithTrailingOpts() = default;

void CStructWithTrailingOpts::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    DecodeMbrsFrom(val, bits, pos, opts, 0);
}

void CStructWithTrailingOpts::DecodeMbrsFrom(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                                             int32_t from) const
{
    auto* sv = static_cast<CZuDVStructured*>(val);
    const UINT len = bits.GetLengthInBits();
    const int32_t count = GetMbrCount();
    const CMbr* mbrs = MbrTable(this);
    for (int32_t i = 0; i < from && i < count; ++i)
        UpdateCondMbrs(sv, i, mbrs[i]);
    for (int32_t i = from < 0 ? 0 : from; i < count; ++i) {
        const CMbr& m = mbrs[i];
        CZuDV* mv = MbrVal(sv, i);
        if (m.nKind == ZU_MBR_OPTIONAL && m_nTrailingOpts) {
            if (pos >= 0 && static_cast<UINT>(pos) < len) {
                mv = sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
            } else if (mv) {
                sv->DeleteSubVal(i);
                mv = MbrVal(sv, i);
            }
        } else if (m.nKind == ZU_MBR_MANDATORY && !mv) {
            mv = sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
        }
        if (mv) ZuDecodeSpecific(mv, bits, pos, opts);
        UpdateCondMbrs(sv, i, m);
    }
}

std::unique_ptr<CZuDV> CStructWithTrailingOpts::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    if (!m_nTrailingOpts) return v;
    const int32_t count = GetMbrCount();
    const CMbr* mbrs = MbrTable(this);
    // Only an optional member after an absent optional one is dropped: with fewer than two
    // optional members there is none.
    const int32_t optionals = m_optionals.Get(this, [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            n += mbrs[i].nKind == ZU_MBR_OPTIONAL ? 1 : 0;
        return n;
    });
    if (optionals < 2) return v;
    auto* sv = static_cast<CZuDVStructured*>(v.get());
    bool gap = false;
    for (int32_t i = 0; i < count; ++i) {
        if (mbrs[i].nKind != ZU_MBR_OPTIONAL) continue;
        if (!MbrVal(sv, i))
            gap = true;
        else if (gap)
            sv->DeleteSubVal(i);
    }
    return v;
}

std::unique_ptr<CZuDTD> CStructWithTrailingOpts::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// Trailing optional members that must fit.

CStructWithTrailingFittingOpts::CStructWithTrailingFittingOpts(int32_t stopAfterMisfit)
    : m_nStopAfterMisfit(stopAfterMisfit)
{
}

void CStructWithTrailingFittingOpts::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                                       DWORD opts) const
{
    auto* sv = static_cast<CZuDVStructured*>(val);
    const UINT len = bits.GetLengthInBits();
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CMbr& m = GetMbr(i);
        const bool optional = m.nKind == ZU_MBR_OPTIONAL;
        if (optional) {
            if (pos >= 0 && static_cast<UINT>(pos) < len)
                sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
            else if (sv->GetSubVal(i))
                sv->DeleteSubVal(i);
        } else if (m.nKind == ZU_MBR_MANDATORY && !sv->GetSubVal(i)) {
            sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
        }
        if (CZuDV* mv = sv->GetSubVal(i)) {
            const int32_t saved = pos;
            try {
                mv->DecodeSpecific(bits, pos, opts);
            } catch (const CExceptionEx& e) {
                if (!optional || !IsInsufficientData(e)) throw;
                sv->DeleteSubVal(i);
                pos = saved;
                if (m_nStopAfterMisfit) return;
            }
        }
        UpdateCondMbrs(sv, i);
    }
}

std::unique_ptr<CZuDV> CStructWithTrailingFittingOpts::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    if ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE)) {
        auto* sv = static_cast<CZuDVStructured*>(v.get());
        for (int32_t i = 0; i < GetMbrCount(); ++i)
            if (GetMbr(i).nKind == ZU_MBR_OPTIONAL && !sv->GetSubVal(i)) sv->GetOrCreateSubVal(i, creationFlags);
    }
    return v;
}

std::unique_ptr<CZuDTD> CStructWithTrailingFittingOpts::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// Unencoded trailing members.

CStructWithUnencodedTrailingMbrs::CStructWithUnencodedTrailingMbrs() = default;

void CStructWithUnencodedTrailingMbrs::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    if (m_nEncodedMbrCount == -1) {
        CZuDTDStruct::EncodeValSpecific(val, bits, opts);
        return;
    }
    const auto* sv = static_cast<const CZuDVStructured*>(val);
    const int32_t n = std::min(m_nEncodedMbrCount, GetMbrCount());
    for (int32_t i = 0; i < n; ++i)
        if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(bits, opts);
}

void CStructWithUnencodedTrailingMbrs::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                                         DWORD opts) const
{
    if (m_nEncodedMbrCount == -1) {
        CZuDTDStruct::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    auto* sv = static_cast<CZuDVStructured*>(val);
    const int32_t n = std::min(m_nEncodedMbrCount, GetMbrCount());
    // Every mandatory member exists before the first is read, so that a size holder sizes the
    // member it governs.
    for (int32_t i = 0; i < n; ++i)
        if (GetMbr(i).nKind == ZU_MBR_MANDATORY && !sv->GetSubVal(i)) sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
    for (int32_t i = 0; i < n; ++i) {
        if (CZuDV* mv = sv->GetSubVal(i)) mv->DecodeSpecific(bits, pos, opts);
        UpdateCondMbrs(sv, i);
    }
    if (n <= 0) return;
    ZuSpanReversedMbrs(sv, sv->GetSubVal(0), sv->GetSubVal(n - 1));
}

std::unique_ptr<CZuDTD> CStructWithUnencodedTrailingMbrs::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
