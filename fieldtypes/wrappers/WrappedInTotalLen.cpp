#include "fieldtypes/wrappers/WrappedInTotalLen.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "fieldtypes/tlv/TLVContainer.h"

#include <exception>
#include <typeinfo>

using namespace fieldtypes;

namespace {

// The width of an integer that reads only its own bits, most significant first (of the plain
// integer class or one that decodes as it does, at most 56 bits); 0 for any other type.
int32_t PlainIntBits(const CZuDTD* dtd)
{
    if (!dtd || dtd->Kind() != ZuDTDKind::integer) return 0;
    const std::type_info& cls = typeid(*dtd);
    if (cls != typeid(CZuDTDInteger) && !ZuIsPlainIntegerClass(cls)) return 0;
    const CZuDTDInteger* t = const_cast<CZuDTD*>(dtd)->AsInteger();
    if (!t || t->GetOrderCode() == 1) return 0;
    const int32_t w = t->GetBitWidth();
    return w > 0 && w <= 56 ? w : 0;
}

// The size in bits of a type that decodes to the same size each time and that only the end of
// the data can stop: such an integer, or a plain structure of mandatory ones; 0 for any other.
int32_t FixedBits(const CZuDTD* dtd)
{
    if (const int32_t w = PlainIntBits(dtd)) return w;
    if (!dtd || typeid(*dtd) != typeid(CZuDTDStruct)) return 0;
    const CZuDTDStruct* st = const_cast<CZuDTD*>(dtd)->AsStruct();
    int32_t bits = 0;
    for (int32_t i = 0; i < st->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = st->GetMbr(i);
        const int32_t w = m.nKind == ZU_MBR_MANDATORY ? PlainIntBits(m.pDTD) : 0;
        if (w <= 0) return 0;
        bits += w;
    }
    return bits;
}

} // namespace

int32_t CWrappedInTotalLen::LeadingFixedBits(const CZuDTDStruct* st) const
{
    const int64_t count = st->GetMbrCount();
    const int64_t kept = m_leadBits.load(std::memory_order_relaxed);
    if (kept >= 0 && (kept >> 32) == count) return static_cast<int32_t>(kept & 0xFFFFFFFF) - 1;
    int32_t bits = -1;
    if (m_nTotalLenMbr >= 0 && m_nTotalLenMbr < count && PlainIntBits(st->GetMbr(m_nTotalLenMbr).pDTD) > 0 &&
        st->GetMbr(m_nTotalLenMbr).nKind == ZU_MBR_MANDATORY) {
        bits = 0;
        for (int32_t i = 0; i < m_nTotalLenMbr && bits >= 0; ++i) {
            const CZuDTDMembered::CMbr& m = st->GetMbr(i);
            const int32_t w = m.nKind == ZU_MBR_MANDATORY ? FixedBits(m.pDTD) : 0;
            bits = w > 0 ? bits + w : -1;
        }
    }
    m_leadBits.store(count << 32 | static_cast<int64_t>(bits + 1), std::memory_order_relaxed);
    return bits;
}

void CWrappedInTotalLen::SetTotalLenMember(int32_t idx)
{
    CZuDTDStruct* st = GetTotalLenStruct();
    if (idx >= st->GetMbrCount()) AfxThrowInvalidArgException();
    if (m_nTotalLenMbr >= 0 && m_nTotalLenMbr < st->GetMbrCount() && m_nTotalLenMbr != idx)
        st->GetMbr(m_nTotalLenMbr).GetOrMakeAttrs().dwAttrs &= ~ZU_MBR_AUTOCALC;
    m_nTotalLenMbr = idx < 0 ? -1 : idx;
    m_leadBits.store(-1, std::memory_order_relaxed);
    if (m_nTotalLenMbr >= 0) st->GetMbr(m_nTotalLenMbr).GetOrMakeAttrs().dwAttrs |= ZU_MBR_AUTOCALC;
}

void CWrappedInTotalLen::SetLastMemberAsTotalLen()
{
    SetTotalLenMember(GetTotalLenStruct()->GetMbrCount() - 1);
}

void CWrappedInTotalLen::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    const UINT start = out.GetLengthInBits();
    const bool compute = m_nTotalLenMbr >= 0 && !(flags & ZU_CODE_AS_IS);
    auto* sv = static_cast<CZuDVStructured*>(const_cast<CZuDV*>(val));
    CZuDVInteger* tl = nullptr;
    if (compute && m_nTotalLenMbr < GetTotalLenStruct()->GetMbrCount()) {
        // The member is computed here, so a value may leave it unset.
        CZuChangeGuard guard(sv, FALSE);
        tl = AsIntegerDV(sv->GetOrCreateSubVal(m_nTotalLenMbr, MbrCreationFlags(sv)));
        if (tl && tl->IsUndefined()) tl->SetVal(0);
    }
    EncodeInnerVal(val, out, flags);
    if (const CZuDV* stray = val->GetPseudoSubVal(ZU_IDX_STRAY)) stray->EncodeSpecific(out, flags);
    if (!tl) return;
    const int64_t total = (static_cast<int64_t>(out.GetLengthInBits()) - start) / 8;
    {
        CZuChangeGuard guard(sv, FALSE);
        tl->SetVal(total);
    }
    const CZuEncRange r = tl->GetEncPos().valuePos;
    if (r.first < 0 || r.last < r.first || r.last - r.first + 1 > 64) return;
    out.SetBits(static_cast<UINT>(r.first), static_cast<ULONGLONG>(total), static_cast<UINT>(r.last - r.first + 1), 0);
}

void CWrappedInTotalLen::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    const int32_t idx = m_nTotalLenMbr;
    const CZuDTDStruct* st = GetTotalLenStruct();
    if (idx < 0 || idx >= st->GetMbrCount()) {
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    // The members before the total length all have one size: the length is read from the octets
    // where it lies, and the structure decodes once, bounded by it, where the members up to the
    // length lie inside that bound (the decoding of the whole would give those members the values
    // that reading them first gives). Any other length, and a bounded decoding that fails, take
    // the general decoding from the start (which decodes every member it reaches again, as it
    // would have done after no such attempt).
    const int32_t lead = pos >= 0 ? LeadingFixedBits(st) : -1;
    if (lead >= 0) {
        const int32_t start = pos;
        const CZuDTDInteger* lenType = st->GetMbr(idx).pDTD->AsInteger();
        const uint64_t lenPos = static_cast<uint64_t>(start) + static_cast<uint64_t>(lead);
        const uint64_t leadEnd = lenPos + static_cast<uint64_t>(lenType->GetBitWidth());
        const UINT inBits = in.GetLengthInBits();
        if (leadEnd <= inBits && CZuDecodeDepthGuard::Depth() < kZuMaxDecodeDepth) {
            const int64_t n = CTLVIEContainer::PeekInt(lenType, in, static_cast<int64_t>(lenPos));
            const int64_t end = fieldtypes::EndOfLength(start, n, nullptr);
            if (n != 0 && end >= static_cast<int64_t>(leadEnd) && end <= static_cast<int64_t>(inBits)) {
                CZuBitString v(const_cast<CZuBitString*>(&in), 0);
                v.SetBitLength(static_cast<UINT>(end));
                bool done = false;
                try {
                    DecodeInnerVal(val, v, pos, flags);
                    done = true;
                } catch (...) {
                }
                if (done) {
                    if (static_cast<UINT>(pos) < v.GetLengthInBits()) {
                        val->SetStraylerBits(v, pos, FALSE, 0, 0);
                        pos = static_cast<int32_t>(v.GetLengthInBits());
                    }
                    return;
                }
                pos = start;
            }
        }
    }
    DecodeReadingLeadFirst(val, in, pos, flags);
}

void CWrappedInTotalLen::DecodeReadingLeadFirst(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    const int32_t idx = m_nTotalLenMbr;
    const CZuDTDStruct* st = GetTotalLenStruct();
    auto* sv = static_cast<CZuDVStructured*>(val);
    const int32_t start = pos;
    for (int32_t i = 0; i <= idx; ++i) {
        if (st->GetMbr(i).nKind == ZU_MBR_MANDATORY && !sv->GetSubVal(i))
            sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
        if (CZuDV* mv = sv->GetSubVal(i)) mv->DecodeSpecific(in, pos, flags);
    }
    const auto* tl = AsIntegerDV(sv->GetSubVal(idx));
    const int64_t n = tl ? tl->GetVal() : 0;
    if (n == 0) {
        pos = start;
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    const int64_t end = fieldtypes::EndOfLength(start, n, nullptr);
    const UINT inBits = in.GetLengthInBits();
    if (end < 0 || static_cast<uint64_t>(end) > inBits) {
        int32_t p2 = start;
        try {
            DecodeInnerVal(val, in, p2, flags);
        } catch (const CExceptionEx&) {
        }
        auto e =
            LengthBeyondData(val, st->GetMbr(idx).GetId(), n, start == 0, start, end < 0 ? INT64_MAX : end, inBits);
        pos = static_cast<int32_t>(inBits);
        throw e;
    }
    CZuBitString v(const_cast<CZuBitString*>(&in), 0);
    v.SetBitLength(static_cast<UINT>(end));
    pos = start;
    DecodeInnerVal(val, v, pos, flags);
    if (static_cast<UINT>(pos) < v.GetLengthInBits()) {
        val->SetStraylerBits(v, pos, FALSE, 0, 0);
        pos = static_cast<int32_t>(v.GetLengthInBits());
    }
}
