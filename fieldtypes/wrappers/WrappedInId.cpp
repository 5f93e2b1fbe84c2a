#include "fieldtypes/wrappers/WrappedInId.h"

#include "foundation/bits/TextStyle.h"

using namespace fieldtypes;

namespace fieldtypes {

CString IdentifierText(int64_t n, bool upperHex)
{
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(n));
    CString text;
    if (upperHex && !ZuIsLowercaseTextStyle())
        text.Format("%d dec (%.2X hex)", v, static_cast<unsigned>(v));
    else
        text.Format("%d dec (%.2x hex)", v, static_cast<unsigned>(v));
    return text;
}

} // namespace fieldtypes

void CWrappedInId::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    DecodeInnerVal(val, in, pos, flags & ~ZU_CODE_IN_TLV);
    const int32_t idx = GetIdMbrIdx();
    if (idx < 0) return;
    const auto* sv = AsStructuredDV(val);
    const CZuDVInteger* iv = sv ? AsIntegerDV(sv->GetSubVal(idx)) : nullptr;
    if (!iv) return;
    const int64_t n = iv->GetVal();
    if (n == m_nIdValue) return;
    throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, IdentifierText(n));
}

void CWrappedInId::AddIdMember(const CZuIdentified& ident, int64_t value, int32_t widthBits,
                               const CZuIdentified& valueName, int32_t pos)
{
    CZuDTDStruct* st = GetIdStruct();
    auto* type = st->Adopt(std::make_unique<CZuDTDInteger>(TRUE, widthBits, TRUE, 0));
    type->AddNamedVal(value, valueName);
    auto def = NewValue(type, 0, nullptr, -1);
    static_cast<CZuDVInteger*>(def.get())->SetVal(value);
    CZuDV* defVal = st->Adopt(std::move(def));
    const int32_t at = pos < 0 ? st->GetMbrCount() : pos;
    st->InsertMbr(CZuDTDMembered::CMbr(ident, type, FALSE, defVal), at);
    SetIdMember(at, 1);
}

void CWrappedInId::SetIdMember(int32_t idx, BOOL remove)
{
    CZuDTDStruct* st = GetIdStruct();
    if (idx >= 0) {
        if (idx >= st->GetMbrCount()) AfxThrowInvalidArgException();
        const CZuDTDMembered::CMbr& m = st->GetMbr(idx);
        const auto* def = AsIntegerDV(m.GetAttrs().pDefault);
        if (!def) AfxThrowInvalidArgException(); // the identifier member must carry a default
        m_idMbr.Set(m.GetId());
        m_nIdValue = def->GetVal();
        return;
    }
    if (remove)
        if (const int32_t old = GetIdMbrIdx(); old >= 0) st->RemoveMbr(old);
    m_idMbr.Set(CString());
}

CZuDTDInteger* CWrappedInId::GetIdDTD() const
{
    const int32_t idx = GetIdMbrIdx();
    if (idx < 0) return nullptr;
    return GetIdStruct()->GetMbr(idx).pDTD->AsInteger();
}

int32_t CWrappedInId::GetIdBitOffset() const
{
    const int32_t idx = GetIdMbrIdx();
    if (idx < 0) return -1;
    const CZuDTDStruct* st = GetIdStruct();
    int32_t offset = 0;
    for (int32_t i = 0; i < idx; ++i) {
        uint32_t lo = 0;
        uint32_t hi = 0;
        if (const CZuDTDField* f = st->GetMbr(i).pDTD->AsField()) f->GetEncSizeRange(lo, hi);
        offset += static_cast<int32_t>(lo);
    }
    return offset;
}
