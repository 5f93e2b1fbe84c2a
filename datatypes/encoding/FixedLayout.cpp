// Fixed-layout records: the decoding that keeps a structure's bits and the making of its members
// from them.
#include "datatypes/encoding/FixedLayout.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/model/TableDCList.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

namespace {

std::atomic<bool> g_fixedLayoutRecords{true};
thread_local uint64_t t_recordsTaken = 0;
thread_local uint64_t t_recordsMade = 0;

// Whether the structure or one of its members is bound to a table now (the layout was worked out
// in an earlier generation of the table constraints).
bool ZuHasTableBindings(const CZuDTDStruct* dtd)
{
    if (dtd->GetLastTableDC() || dtd->GetLastCompRelDC()) return true;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        const CZuDTD* m = dtd->GetMbr(i).pDTD;
        if (m->GetLastTableDC() || m->GetLastCompRelDC()) return true;
    }
    return false;
}

} // namespace

void ZuSetFixedLayoutRecords(bool on)
{
    g_fixedLayoutRecords.store(on, std::memory_order_relaxed);
}

bool ZuAreFixedLayoutRecordsOn()
{
    return g_fixedLayoutRecords.load(std::memory_order_relaxed);
}

uint64_t ZuFixedLayoutRecordsTaken()
{
    return t_recordsTaken;
}

uint64_t ZuFixedLayoutRecordsMade()
{
    return t_recordsMade;
}

bool ZuDecodeFixedLayout(const CZuDTDStruct* dtd, CZuDVStruct* sv, const CZuBitString& bits, int32_t& pos)
{
    std::unique_ptr<CZuDeferredMbrs> had = sv->TakeDeferredMbrs();
    const CZuFixedLayout* layout = dtd->GetFixedLayout();
    if (!layout || !ZuAreFixedLayoutRecordsOn() || layout->mbrStamp != dtd->GetMbrStamp() ||
        &typeid(*dtd) != &typeid(CZuDTDStruct))
        return false;
    // The plain structure class (another may make, decode or mark its members its own way), its
    // decoding running (the members' change marks stop at it), its places all empty (as a fresh
    // value's, or a value's whose members were deferred).
    if (sv->Kind() != ZuDVKind::structure || &typeid(*sv) != &typeid(CZuDVStruct) || sv->GetStructDTD() != dtd ||
        !sv->IsSuspended() || sv->HoldsRawData())
        return false;
    const int32_t m = dtd->GetMbrCount();
    if (m != static_cast<int32_t>(layout->fields.size()) || sv->GetMbrPlaceCount() != m) return false;
    for (int32_t i = 0; i < m; ++i)
        if (sv->GetMbrPlace(i)) return false;
    // The members would be made with these flags; member defaults are given through assignments.
    const DWORD flags = sv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
    if (flags & ZU_DV_MBR_DEFAULTS) return false;
    // At the depth limit the members would raise the error of nesting too deep.
    if (CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth) return false;
    if (layout->tableGeneration != ZuGetTableDCGeneration() && ZuHasTableBindings(dtd)) return false;
    UINT length = 0;
    UINT bitOffset = 0;
    const BYTE* data = bits.GetDataAndLength(length, bitOffset);
    if (pos < 0 || static_cast<uint64_t>(pos) + static_cast<uint64_t>(layout->totalBits) > length) return false;

    std::unique_ptr<CZuFixedLayoutMbrs> kept;
    if (had && &typeid(*had) == &typeid(CZuFixedLayoutMbrs))
        kept.reset(static_cast<CZuFixedLayoutMbrs*>(had.release()));
    else
        kept = std::make_unique<CZuFixedLayoutMbrs>();
    kept->Keep(layout, data, length, bitOffset, pos, flags);
    sv->DeferMbrs(std::move(kept));
    // What the members' change marks would have done: the structure, whose decoding runs, hears
    // of them when it ends; when it is not the value of the innermost marking decoding, the
    // cached encodings up to the root go now.
    if (sv != CZuMarkedDecodeScope::Innermost()) sv->DropEncCachesToRoot();
    // The structure's own position as the members' positions would have set it.
    const CZuFixedLayout::CField& first = layout->fields.front();
    const CZuFixedLayout::CField& last = layout->fields.back();
    ZuSpanReversedRanges(sv, CZuEncRange{3, pos + first.offset, pos + first.offset + first.width - 1},
                         CZuEncRange{3, pos + last.offset, pos + last.offset + last.width - 1});
    pos += layout->totalBits;
    ++t_recordsTaken;
    return true;
}

void CZuFixedLayoutMbrs::Keep(const CZuFixedLayout* layout, const BYTE* data, UINT length, UINT bitOffset, int32_t pos,
                              DWORD creationFlags)
{
    m_pLayout = layout;
    m_nStart = pos;
    m_dwCreationFlags = creationFlags;
    // The span from its first bit, 56 bits (seven octets) at a time.
    const int32_t total = layout->totalBits;
    for (int32_t k = 0; k < total; k += 56) {
        const int32_t w = std::min<int32_t>(56, total - k);
        const uint64_t chunk = ZuReadMsbFirstBits(data, length, bitOffset, pos + k, w) << (56 - w);
        for (int32_t j = 0; j < 7 && k / 8 + j < kMaxOctets; ++j)
            m_octets[k / 8 + j] = static_cast<BYTE>(chunk >> (48 - 8 * j));
    }
}

uint64_t CZuFixedLayoutMbrs::ReadRawField(int32_t idx) const
{
    const CZuFixedLayout::CField& f = m_pLayout->fields[static_cast<size_t>(idx)];
    return ZuReadMsbFirstBits(m_octets, static_cast<UINT>(m_pLayout->totalBits), 0, f.offset, f.width);
}

bool CZuFixedLayoutMbrs::ReadMbrNumber(const CZuDVStructured& val, int32_t idx, int64_t& number) const
{
    const CZuDTDMembered* dtd = val.GetMemberedDTD();
    if (idx < 0 || static_cast<size_t>(idx) >= m_pLayout->fields.size() || dtd->GetMbrStamp() != m_pLayout->mbrStamp ||
        idx >= val.GetMbrPlaceCount())
        return false;
    // The flags word MakeMbrs stores the number with: the member's type's own.
    const CZuDTD* type = dtd->GetMbr(idx).pDTD;
    number =
        ZuPlainIntegerNumber(type->GetFlags(), ReadRawField(idx), m_pLayout->fields[static_cast<size_t>(idx)].width);
    return true;
}

void CZuFixedLayoutMbrs::MakeMbrs(CZuDVStructured& val)
{
    ++t_recordsMade;
    val.MakeMandatoryMbrsWith(m_dwCreationFlags);
    const int32_t m = static_cast<int32_t>(m_pLayout->fields.size());
    for (int32_t i = 0; i < m && i < val.GetMbrPlaceCount(); ++i) {
        CZuDV* mv = val.GetMbrPlace(i);
        // The layout admits only members whose values are of the plain integer class.
        if (!mv || mv->Kind() != ZuDVKind::integer || &typeid(*mv) != &typeid(CZuDVInteger))
            AfxThrowInvalidArgException();
        auto* iv = static_cast<CZuDVInteger*>(mv);
        const CZuDTD* type = iv->GetIntegerDTD();
        const CZuFixedLayout::CField& f = m_pLayout->fields[static_cast<size_t>(i)];
        // What the direct path of plain integers stores and marks for a member of a structure
        // whose decoding runs.
        ZuStorePlainIntegerBits(iv, type->GetFlags(), ReadRawField(i), m_nStart + f.offset, f.width, 0);
        iv->AddFlags(ZU_DV_CHANGED);
        iv->DropEncCache();
    }
}
