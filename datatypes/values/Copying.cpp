// Copying values: the common deep copy, assignment, and each kind's own value part.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"

#include <memory>

// The encoding cache (when the source has one) and the encoding position travel with a full
// copy; the position goes through SetEncPos when either side keeps a full record.
void CZuDV::CopyEncState(const CZuDV* src)
{
    if (const CEncCache* c = src->GetEncCache()) SetEncCache(c->Clone());
    if (m_pEncPos || src->m_pEncPos)
        SetEncPos(src->GetEncPos());
    else
        m_dwPackedEncPos = src->m_dwPackedEncPos;
}

void CZuDV::CopyFrom(const CZuDV* src, DWORD copyFlags)
{
    if (!src) return;
    const bool full = (copyFlags & ZU_COPY_EXACT) != 0;
    const DWORD childFlags = GetFlags() & ZU_DV_CHILD_FLAGS;
    if (full) CopyEncState(src);
    {
        CZuChangeGuard guard(this, TRUE);
        // Raw data. A clone is always made before the old raw data goes, so a value copied
        // onto itself never reads freed data.
        const CZuDV* srcRaw = src->GetRawData();
        CZuDV* raw = GetRawData();
        if (full && !srcRaw)
            SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
        else if (full && raw && srcRaw->GetDTD()->IsCompatibleWith(raw->GetDTD()))
            raw->CopyFrom(srcRaw, copyFlags);
        else
            SetPseudoSubVal(ZU_IDX_RAW_DATA, srcRaw ? srcRaw->Clone(childFlags, copyFlags) : nullptr);
        // A value with raw data stands for its raw data: a plain copy stops here.
        if (!full && src->HoldsRawData()) return;
        if (src != this) CopyValFrom(src, copyFlags);
    }
    if (!full) return;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t code = i == 0 ? ZU_IDX_STRAY : ZU_IDX_STRAY_PAST_END;
        const CZuDV* s = src->GetPseudoSubVal(code);
        CZuDV* d = GetPseudoSubVal(code);
        if (!s)
            SetPseudoSubVal(code, nullptr);
        else if (d && s->GetDTD()->IsCompatibleWith(d->GetDTD()))
            d->CopyFrom(s, copyFlags);
        else
            SetPseudoSubVal(code, CanHaveStrayler(i) ? s->Clone(GetFlags() & 0x80E6, copyFlags) : nullptr);
    }
    // Marking the value changed dropped its cache: the cache and the position travel again.
    CopyEncState(src);
    SetOptFlags(src->GetSenderFlags() << 4);
    CopySenderOpts(src);
}

void CZuDV::CopySenderOpts(const CZuDV* src)
{
    const CZuDTD::CXSenderOpts* opts = src ? src->GetXSenderOpts() : nullptr;
    SetXSenderOpts(opts ? opts->Clone() : nullptr);
}

void CZuDV::Assign(const CZuDV* other)
{
    if (!other) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    if (!GetDTD()->IsCompatibleWith(other->GetDTD())) {
        const auto* any = ZuAsAnyDV(other);
        const CZuDV* c = any ? any->GetContained() : nullptr;
        if (!c || !GetDTD()->IsCompatibleWith(c->GetDTD())) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        other = c;
    }
    CopyFrom(other, 0);
}

namespace {
// Integers and booleans copy alike: an exact copy also copies "undefined"; otherwise an undefined
// source leaves the value alone when asked to, and is read as its stored number when not.
template <class T, class ClearDefined>
void CopyScalarVal(T* dst, const CZuDV* src, DWORD copyFlags, ClearDefined clearDefined)
{
    const auto* s = dynamic_cast<const T*>(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    if (copyFlags & ZU_COPY_EXACT) {
        if (s->IsUndefined())
            clearDefined();
        else
            dst->DoSetVal(s->DoGetVal());
        return;
    }
    if (s->IsUndefined() && (copyFlags & ZU_COPY_KEEP_UNDEFINED)) return;
    dst->DoSetVal(s->DoGetVal());
}
} // namespace

void CZuDVInteger::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CopyScalarVal(this, src, copyFlags, [this] { m_dwFlags &= ~ZU_DV_DEFINED; });
}

void CZuDVBoolean::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CopyScalarVal(this, src, copyFlags, [this] { m_dwFlags &= ~ZU_DV_DEFINED; });
}

void CZuDVReal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    if (const auto* i = ZuAsIntegerDV(src)) {
        DoSetVal(static_cast<double>(i->DoGetVal()));
        return;
    }
    const auto* s = ZuAsRealDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    if (!(copyFlags & ZU_COPY_EXACT) && s->m_strVal.IsEmpty() && (copyFlags & ZU_COPY_KEEP_UNDEFINED)) return;
    m_strVal = s->m_strVal;
}

void CZuDVObjId::CopyValFrom(const CZuDV* src, DWORD)
{
    const auto* s = ZuAsObjIdDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    if (s == this) return;
    m_components = s->m_components;
}

void CZuDVFreeVariant::CopyValFrom(const CZuDV* src, DWORD)
{
    const auto* s = ZuAsFreeVariantDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    VariantCopy(&m_var, &s->m_var);
}

void CZuDVArray::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* s = ZuAsArrayDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    Resize(s->GetSize(), GetChildFlags());
    for (int32_t i = 0; i < s->GetSize(); ++i)
        m_elements[i]->CopyFrom(s->m_elements[i].get(), copyFlags);
}

void CZuDVStructured::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* s = ZuAsStructuredDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const bool otherDTD = (copyFlags & ZU_COPY_OTHER_DTD) && s->m_pDTD != m_pDTD;
    // Both sides' deferred members are made first: the copy reads the source's places and
    // writes over the destination's.
    s->MakeDeferredMbrs();
    MakeDeferredMbrs();
    const int32_t n = std::min(m_mbrVals.GetSize(), s->m_mbrVals.GetSize());
    for (int32_t i = 0; i < n; ++i) {
        if (otherDTD) {
            const CZuMbrAttrs& a = m_pDTD->GetMbr(i).GetAttrs();
            if (a.pDefault) {
                const CZuDTD* md = m_pDTD->GetMbr(i).pDTD;
                if (!a.linked.empty() || (md && md->GetLastTableDC())) break;
                continue;
            }
        }
        const CZuDV* sv = (copyFlags & ZU_COPY_EXACT) ? s->m_mbrVals[i].get() : s->GetSubVal(i);
        if (!sv) {
            DeleteSubVal(i);
            continue;
        }
        GetOrCreateSubVal(i, GetFlags() & ZU_DV_CHILD_FLAGS)->CopyFrom(sv, copyFlags);
    }
}

void CZuDVStruct::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVStructured::CopyValFrom(src, copyFlags);
    if (!m_pDTD->IsExtensible()) return;
    const auto* s = ZuAsStructDV(src);
    const CZuDV* se = s ? s->GetExtVal() : nullptr;
    if (!se) {
        DeleteExtVal();
        return;
    }
    if (!m_pExtVal || m_pExtVal->GetDTD() != se->GetDTD())
        SetExtVal(se->GetDTD()->CreateDV(GetFlags() & ZU_DV_CHILD_FLAGS, this, m_pDTD->GetMbrCount()));
    m_pExtVal->CopyFrom(se, copyFlags);
}

void CZuDVUnion::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* s = ZuAsUnionDV(src);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const CZuDV* sv = s->m_pChosenVal.get();
    if (!sv || (m_pChosenVal && (m_pChosenVal->GetDTD() != sv->GetDTD() || m_nChosen != s->m_nChosen)))
        m_pChosenVal.reset();
    m_nChosen = s->m_nChosen;
    if (!sv) return;
    if (!m_pChosenVal) {
        std::unique_ptr<CZuDV> v;
        if (m_nChosen >= 0 && m_nChosen < m_pDTD->GetMbrCount())
            v = m_pDTD->GetMbr(m_nChosen).pDTD->CreateDV(GetFlags() & ZU_DV_CHILD_FLAGS, this, m_nChosen);
        else
            v = sv->GetDTD()->CreateDV(GetFlags() & ZU_DV_CHILD_FLAGS, this, m_pDTD->GetMbrCount());
        SetChosen(m_nChosen, std::move(v));
    }
    m_pChosenVal->CopyFrom(sv, copyFlags);
}

void CZuDVAny::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    const auto* sa = ZuAsAnyDV(src);
    if ((copyFlags & ZU_COPY_EXACT) && sa && sa->m_pDTD == m_pDTD && sa->m_pContained && m_pContained &&
        sa->m_pContained->GetDTD() == m_pContained->GetDTD()) {
        m_pContained->CopyFrom(sa->m_pContained.get(), copyFlags);
    } else {
        const CZuDV* s = sa ? sa->m_pContained.get() : src;
        if (!s) {
            m_pContained.reset();
        } else {
            CZuDTD* d = s->GetDTD();
            std::unique_ptr<CZuDV> v(d->CreateDV(GetFlags() & ZU_DV_CHILD_FLAGS, this, m_pDTD->GetRegisteredIdx(d)));
            v->CopyFrom(s, copyFlags);
            m_pContained = std::move(v);
        }
    }
    if ((copyFlags & ZU_COPY_EXACT) && sa) m_dwFlags = (m_dwFlags & ~ZU_DV_DEFINED) | (sa->m_dwFlags & ZU_DV_DEFINED);
}

void CZuDVAny::SetContainedCopy(const CZuDV* val)
{
    if (!val) {
        SetContained(nullptr);
        return;
    }
    // A value inside the current content would go with it when the content is replaced.
    std::unique_ptr<CZuDV> keep;
    for (const CZuDV* v = val->GetParent(); v; v = v->GetParent())
        if (v == this) {
            keep = val->Clone(0, 0);
            val = keep.get();
            break;
        }
    ZuAnySelectAlt(this, val->GetDTD())->Assign(val);
}
