// Value references: member and element access, creation of members, alternatives, extension
// values and pseudo sub-values, and the small accessors.
#include "datatypes/paths/ValRef.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ScratchList.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/text/CharStrEscape.h"
#include "datatypes/text/ValueText.h"

#include <cstring>

namespace {

// Reaches the protected alternative setter of unions (the extension value is kept as content
// with no alternative chosen).
struct CUnionAccess : CZuDVUnion
{
    static void SetContent(CZuDVUnion* u, int32_t idx, std::unique_ptr<CZuDV> val)
    {
        (u->*(&CUnionAccess::SetChosen))(idx, std::move(val));
    }
};

CString ConditionText(const CZuDC* cond)
{
    if (!cond) return CString();
    try {
        CZuFormattedList list;
        cond->Describe(list);
        CString text;
        for (int32_t i = 0; i < list.GetSize(); ++i)
            text += list[i].GetText();
        return text;
    } catch (...) {
        return CString();
    }
}

[[noreturn]] void ThrowCondAbsent(CZuDVStructured* val, int32_t idx)
{
    const CZuDTDMembered* dtd = val->GetMemberedDTD();
    const CZuDTDMembered::CMbr& m = dtd->GetMbr(idx);
    const int32_t ctrl = m.GetAttrs().nCtrlMbr;
    const CString ctrlName = ctrl >= 0 && ctrl < dtd->GetMbrCount() ? dtd->GetMbr(ctrl).GetId() : CString();
    const CZuDV* ctrlVal = ctrl >= 0 ? val->GetSubValAt(ctrl) : nullptr;
    CString reason;
    if (ctrlVal) {
        const CString valText = ZuValToStr(ctrlVal, 0x24E0);
        const CString condText = ConditionText(m.GetAttrs().pCond);
        if (valText.IsEmpty() || condText.IsEmpty())
            reason = ZU_SEE_TYPE_DEFINITION;
        else
            reason = ZuFormatError(ZuErr::valueMismatch, valText, condText);
    } else {
        reason = ZuFormatError(ZuErr::optionalMemberAbsent, ctrlName);
    }
    throw CZuExceptionDV(val, ZuErr::conditionalMemberAbsent, static_cast<const char*>(m.GetId()),
                         static_cast<const char*>(ctrlName), static_cast<const char*>(reason));
}

} // namespace

CString ZuAnyPseudoSubValName(const CZuDVAny* any, int32_t idx)
{
    if (idx == -1 && any->GetContained()) return any->GetContained()->GetDTD()->GetKindName();
    if (idx >= 0) {
        const std::vector<CZuDTD*>& alts = any->GetDTD()->AsAny()->GetRegisteredDTDs();
        if (idx < static_cast<int32_t>(alts.size())) return alts[static_cast<size_t>(idx)]->GetKindName();
    }
    return any->CZuDV::GetPseudoSubValName(idx);
}

CZuDV* ZuGetExtVal(CZuDVMembered* val, BOOL create)
{
    CZuDTDMembered* dtd = val->GetMemberedDTD();
    if (!dtd->IsExtensible()) return nullptr;
    const int32_t n = dtd->GetMbrCount();
    if (auto* s = ZuAsStructDV(val)) {
        if (s->GetExtVal() || !create) return s->GetExtVal();
        CZuDTD* extDTD = s->GetStructDTD()->GetDefaultAltDTD();
        if (!extDTD) extDTD = dtd->GetDefaultPlaceHolder();
        std::unique_ptr<CZuDV> made = extDTD->CreateDV(val->GetFlags() & ZU_DV_CHILD_FLAGS, val, n);
        CZuDV* e = made.get();
        s->SetExtVal(std::move(made));
        val->OnSubValChanged(n);
        return e;
    }
    if (auto* u = ZuAsUnionDV(val)) {
        CZuDTD* extDTD = u->GetUnionDTD()->GetDefaultAltDTD();
        CZuDV* cur = u->GetChosenVal();
        if (u->GetChosen() == -1 && cur && cur->GetIdxInParent() == n && (!extDTD || cur->GetDTD() == extDTD))
            return cur;
        if (!create || !extDTD) return nullptr;
        CZuDV* e = nullptr;
        {
            CZuChangeGuard guard(u, FALSE);
            std::unique_ptr<CZuDV> made = extDTD->CreateDV(val->GetFlags() & ZU_DV_CHILD_FLAGS, u, n);
            e = made.get();
            CUnionAccess::SetContent(u, -1, std::move(made));
        }
        e->MarkChanged(1);
        return e;
    }
    return nullptr;
}

CZuDV* ZuCreateSubVal(CZuDVMembered* val, int32_t idx)
{
    CZuDTDMembered* dtd = val->GetMemberedDTD();
    const int32_t n = dtd->GetMbrCount();
    if (idx == n && dtd->IsExtensible()) return ZuGetExtVal(val, TRUE);
    if (idx < 0 || idx >= n) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    if (auto* s = ZuAsStructuredDV(val)) {
        if (CZuDV* present = s->GetSubValAt(idx)) return present;
        if (dtd->GetMbr(idx).nKind == ZU_MBR_CONDITIONAL) ThrowCondAbsent(s, idx);
        return s->GetOrCreateSubVal(idx, s->GetFlags() & ZU_DV_CHILD_FLAGS);
    }
    if (auto* u = ZuAsUnionDV(val)) {
        CZuDV* old = u->GetChosenVal();
        if (u->GetChosen() == idx && old && old->GetDTD() == dtd->GetMbr(idx).pDTD) return old;
        // Replacing a content that a table constraint governs: the values that component
        // relations tie to it are conformed to the new content afterwards.
        std::vector<CZuDV*> governed;
        bool conform = false;
        if (old && old->GetDTD()->GetLastTableDC() && !old->GetDTD()->GetLastCompRelDC()) {
            CZuDV* root = u->GetRoot();
            if (root->IsSuspended()) {
                root->AddFlags(ZU_DV_RECALC_PENDING);
            } else {
                root->CollectCompRelVals(old, governed);
                conform = true;
            }
        }
        CZuDV* made = u->SelectAlt(idx, u->GetFlags() & ZU_DV_CHILD_FLAGS);
        if (conform)
            for (CZuDV* v : governed)
                if (CZuDCComponentRelation* rel = v->GetDTD()->GetLastCompRelDC()) rel->Conform(v);
        return made;
    }
    ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
}

CZuDV* ZuAnySelectAlt(CZuDVAny* any, CZuDTD* dtd)
{
    if (CZuDV* c = any->GetContained())
        if (c->GetDTD() == dtd) return c;
    const int32_t pos = any->GetDTD()->AsAny()->GetRegisteredIdx(dtd);
    std::unique_ptr<CZuDV> made = dtd->CreateDV(any->GetFlags() & ZU_DV_CHILD_FLAGS, any, pos);
    CZuDV* v = made.get();
    any->SetContained(std::move(made));
    return v;
}

CZuDV* ZuGetPseudoSubVal(CZuDV* val, int32_t code, BOOL create)
{
    if (CZuDV* p = val->GetPseudoSubVal(code)) return p;
    if (!create) return nullptr;
    const DWORD flags =
        code == ZU_IDX_RAW_DATA ? ((val->GetFlags() & ZU_DV_CHILD_FLAGS) | ZU_DV_DEFINED) : (val->GetFlags() & 0x80E6);
    std::unique_ptr<CZuDV> made = val->GetDTD()->GetDefaultPlaceHolder()->CreateDV(flags, val, code);
    CZuDV* p = made.get();
    if (code == ZU_IDX_RAW_DATA) p->AddFlags(ZU_DV_DEFINED);
    val->SetPseudoSubVal(code, std::move(made));
    val->DropEncCachesToRoot();
    return p;
}

CZuDVRef CZuDVRef::GetSubValByIdx(int32_t idx) const
{
    auto* arr = ZuAsArrayDV(m_pVal);
    if (!arr) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    // The largest index leaves no room for the size that would hold it.
    if (idx < 0 || idx == INT32_MAX) ZuThrowDispError(DISP_E_BADINDEX);
    if (idx >= arr->GetSize()) {
        if (m_nReadOnly) ZuThrowDispError(DISP_E_BADINDEX);
        arr->SetSize(idx + 1);
    }
    return CZuDVRef(arr->GetElement(idx), m_nReadOnly);
}

CZuDVRef CZuDVRef::GetSubValByName(const char* name) const
{
    if (!m_pVal) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    if (auto* any = ZuAsAnyDV(m_pVal)) {
        if (ZuIsMatchAllStep(name)) {
            if (!any->GetContained()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
            return CZuDVRef(any->GetContained(), m_nReadOnly);
        }
        CZuDTD* alt = nullptr;
        for (CZuDTD* d : any->GetDTD()->AsAny()->GetRegisteredDTDs())
            if (ZuVBizeIdEqual(d->GetKindName(), name)) {
                alt = d;
                break;
            }
        if (!alt) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
        if (m_nReadOnly) {
            if (!any->GetContained() || any->GetContained()->GetDTD() != alt) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
            return CZuDVRef(any->GetContained(), 1);
        }
        return CZuDVRef(ZuAnySelectAlt(any, alt), 0);
    }
    auto* membered = ZuAsMemberedDV(m_pVal);
    const int32_t idx = m_pVal->GetSubValIdxByName(name);
    if (idx < 0) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    if (m_nReadOnly || !membered) return CZuDVRef(m_pVal->GetSubValAt(idx), m_nReadOnly);
    return CZuDVRef(ZuCreateSubVal(membered, idx), 0);
}

int64_t CZuDVRef::GetVal64() const
{
    if (auto* i = ZuAsIntegerDV(m_pVal)) return i->GetVal();
    if (auto* b = ZuAsBooleanDV(m_pVal)) return b->GetVal() ? 1 : 0;
    if (auto* r = ZuAsRealDV(m_pVal)) return static_cast<int64_t>(r->GetVal());
    ZuThrowDispError(DISP_E_TYPEMISMATCH);
}

void CZuDVRef::SetVal(int64_t number) const
{
    if (auto* i = ZuAsIntegerDV(m_pVal)) return i->SetVal(number);
    if (auto* b = ZuAsBooleanDV(m_pVal)) return b->SetVal(number ? 1 : 0);
    if (auto* r = ZuAsRealDV(m_pVal)) return r->SetVal(static_cast<double>(number));
    ZuThrowDispError(DISP_E_TYPEMISMATCH);
}

CZuDVRef& CZuDVRef::operator=(const CZuDV* other)
{
    m_pVal->Assign(other);
    return *this;
}

BOOL CZuDVRef::FromStr(const char* text) const
{
    return m_pVal->FromStr(text, nullptr);
}

CZuDVRef CZuDVRef::GetContent() const
{
    auto* u = ZuAsUnionDV(m_pVal);
    if (!u) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return CZuDVRef(u->GetChosenVal(), 0);
}

CString CZuDVRef::ToStr(DWORD dispFlags) const
{
    return ZuValToStr(m_pVal, dispFlags);
}

CZuDV* CZuDVRef::FindByPath(const CZuValPath& path, DWORD flags, const std::vector<CZuDV*>* excluded) const
{
    CZuScratchList out;
    FindAllByPath(*out, path, flags | ZU_FIND_FIRST, excluded);
    return out->empty() ? nullptr : out->front();
}

CZuDVRef CZuDVRef::GetRefByPath(const CZuValPath& path) const
{
    CZuDV* v = FindByPath(path);
    if (!v) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    return CZuDVRef(v, 0);
}

CZuDV* CZuDVRef::FindByPathReadOnly(const CZuValPath& path, DWORD flags) const
{
    return CZuDVRef(m_pVal, 1).FindByPath(path, flags);
}

int64_t CZuDVRef::GetValByPath(const CZuValPath& path, int64_t defaultVal) const
{
    CZuDV* v = FindByPath(path);
    return v ? CZuDVRef(v, 1).GetVal64() : defaultVal;
}

void CZuDVRef::GetAbsPath(CZuValPath& out) const
{
    out.RemoveAll();
    std::vector<CString> names;
    int32_t idx = -1;
    for (const CZuDV* v = m_pVal; v;) {
        const CZuDV* parent = v->GetParent(&idx);
        if (!parent) break;
        const auto* any = ZuAsAnyDV(parent);
        names.push_back(any ? ZuAnyPseudoSubValName(any, idx) : parent->GetPseudoSubValName(idx));
        v = parent;
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        out.Add(*it);
}

void CZuDVRef::SetBits(const CZuBitString& bits) const
{
    auto* target = ZuAsBitsDV(m_pVal);
    if (!target) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    *target = bits;
    m_pVal->MarkChanged(1);
}

CZuBitString* CZuDVRef::AsBitString() const
{
    return ZuAsBitsDV(m_pVal);
}

CString CZuDVRef::GetStr() const
{
    auto* c = ZuAsCharStrDV(m_pVal);
    if (!c) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return ZuCharStrToText(c->GetDTD()->AsCharStr(), c->GetChars(), 0);
}

CString CZuDVAny::GetPseudoSubValName(int32_t idx) const
{
    return ZuAnyPseudoSubValName(this, idx);
}
