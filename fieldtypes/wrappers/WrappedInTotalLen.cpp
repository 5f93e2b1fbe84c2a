#include "fieldtypes/wrappers/WrappedInTotalLen.h"

#include <exception>

using namespace fieldtypes;

void CWrappedInTotalLen::SetTotalLenMember(int32_t idx)
{
    CZuDTDStruct* st = GetTotalLenStruct();
    if (idx >= st->GetMbrCount()) AfxThrowInvalidArgException();
    if (m_nTotalLenMbr >= 0 && m_nTotalLenMbr < st->GetMbrCount() && m_nTotalLenMbr != idx)
        st->GetMbr(m_nTotalLenMbr).GetOrMakeAttrs().dwAttrs &= ~ZU_MBR_AUTOCALC;
    m_nTotalLenMbr = idx < 0 ? -1 : idx;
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
