#include "fieldtypes/http2/HPACKIndexedField.h"

#include "datatypes/encoding/PlainIntegerDecode.h"
#include "fieldtypes/http2/HPACKCondMemo.h"
#include "fieldtypes/http2/HTTP2Headers.h"

#include <typeinfo>

namespace fieldtypes {

namespace {

std::atomic<bool> g_compactFields{true};
thread_local uint64_t t_fieldsTaken = 0;

// The integer value of a member made by the compact form: the plain class (as the plain integer
// paths require), else the deferral was made wrongly.
CZuDVInteger* PlainInteger(CZuDV* v)
{
    if (!v || v->Kind() != ZuDVKind::integer || &typeid(*v) != &typeid(CZuDVInteger)) AfxThrowInvalidArgException();
    return static_cast<CZuDVInteger*>(v);
}

} // namespace

void ZuSetHPACKCompactFields(bool on)
{
    g_compactFields.store(on, std::memory_order_relaxed);
}

bool ZuAreHPACKCompactFieldsOn()
{
    return g_compactFields.load(std::memory_order_relaxed);
}

uint64_t ZuHPACKCompactFieldsTaken()
{
    return t_fieldsTaken;
}

void ZuCountHPACKCompactField()
{
    ++t_fieldsTaken;
}

void CHPACKIndexedField::MakeMbrs(CZuDVStructured& val)
{
    // What the member decoding stores and marks, in its order: the pattern bit by the plain
    // integer path, then the prefix integer as a number just read.
    CZuDVInteger* presentation = PlainInteger(val.GetOrCreateSubVal(m_nPresentationIdx, m_dwCreationFlags));
    const DWORD typeFlags = static_cast<const CZuDTD*>(presentation->GetIntegerDTD())->GetFlags();
    ZuStorePlainIntegerBits(presentation, typeFlags, 1, m_nStart, 1, 0);
    presentation->AddFlags(ZU_DV_CHANGED);
    presentation->DropEncCache();
    CZuDVInteger* index = PlainInteger(val.GetOrCreateSubVal(m_nIndexIdx, m_dwCreationFlags));
    index->StorePlainVal(m_nIndex);
    index->AddFlags(ZU_DV_CHANGED);
    index->DropEncCache();
    if (!index->StorePackedEncPos(m_nStart + 1, m_nEnd - 1)) index->SetEncPos(CZuDV::EncPos(m_nStart + 1, m_nEnd - 1));
}

bool CHPACKIndexedMemo::Admits(const CHTTP2Header& type)
{
    const int32_t n = type.GetMbrCount();
    if (n < 2 || n > kMaxMbrs || type.GetMbr(0).GetId() != "Presentation") return false;
    const int32_t index = type.GetMbrIdxByName("Index");
    if (index < 1) return false;
    for (int32_t i = 0; i < n; ++i) {
        const CZuDTDMembered::CMbr& m = type.GetMbr(i);
        if (i == 0 || i == index) {
            const CZuDTD* dtd = m.pDTD;
            if (m.nKind != ZU_MBR_MANDATORY || dtd->Kind() != ZuDTDKind::integer || dtd->GetLastTableDC() ||
                dtd->GetLastCompRelDC())
                return false;
            if (i == 0 && ((&typeid(*dtd) != &typeid(CZuDTDInteger) && !ZuIsPlainIntegerClass(typeid(*dtd))) ||
                           dtd->GetOrderCode() == 1 || ((dtd->GetFlags() & ZU_DTD_WIDTH_MASK) >> 8) != 0))
                return false;
            continue;
        }
        const int32_t ctrl = m.GetAttrs().nCtrlMbr;
        if (m.nKind != ZU_MBR_CONDITIONAL || ctrl < 0 || ctrl >= n ||
            !CHPACKCondMemo::DependsOnValueAlone(m.GetAttrs().pCond))
            return false;
    }
    return true;
}

bool CHPACKIndexedMemo::Current(const CHTTP2Header& type) const
{
    if (m_stamp.load(std::memory_order_acquire) == type.GetMbrStamp()) {
        if (!m_admits.load(std::memory_order_relaxed)) return false;
        bool same = true;
        for (int32_t i = 0; same && i < type.GetMbrCount(); ++i)
            same = type.GetMbr(i).GetAttrs().pCond == m_conds[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        if (same) return true;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& c : m_cells)
        c.store(static_cast<uint8_t>(Answer::unknown), std::memory_order_relaxed);
    const bool admits = Admits(type);
    for (int32_t i = 0; i < kMaxMbrs; ++i)
        m_conds[static_cast<size_t>(i)].store(
            admits && i < type.GetMbrCount() ? type.GetMbr(i).GetAttrs().pCond : nullptr, std::memory_order_relaxed);
    m_admits.store(admits, std::memory_order_relaxed);
    m_stamp.store(type.GetMbrStamp(), std::memory_order_release);
    return admits;
}

CHPACKIndexedMemo::Answer CHPACKIndexedMemo::Ask(const CHTTP2Header& type, int64_t index) const
{
    if (index < 0 || index >= kIndexes || !Current(type)) return Answer::members;
    return static_cast<Answer>(m_cells[static_cast<size_t>(index)].load(std::memory_order_acquire));
}

void CHPACKIndexedMemo::Learn(const CHTTP2Header& type, int64_t index, bool compact) const
{
    if (index < 0 || index >= kIndexes || !Current(type)) return;
    m_cells[static_cast<size_t>(index)].store(static_cast<uint8_t>(compact ? Answer::compact : Answer::members),
                                              std::memory_order_release);
}

} // namespace fieldtypes
