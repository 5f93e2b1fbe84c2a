// Equality of values: the entry and the comparison of each kind.
#include "datatypes/values/Equality.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/paths/ValRef.h"
#include "datatypes/text/KindText.h"

#include <cstring>

namespace {

bool IsSimpleKind(const CZuDV* v)
{
    return ZuAsIntegerDV(v) || ZuAsBooleanDV(v) || ZuAsRealDV(v) || ZuAsObjIdDV(v) || ZuAsEmptyDV(v);
}

BOOL StructuredEqual(const CZuDVStructured* a, const CZuDV* bv, DWORD flags)
{
    const auto* b = ZuAsStructuredDV(bv);
    if (!b) return FALSE;
    const CZuDTDMembered* dtd = a->GetMemberedDTD();
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        const CZuDV* x = a->GetSubValAt(i);
        const CZuDV* y = i < b->GetMemberedDTD()->GetMbrCount() ? b->GetSubValAt(i) : nullptr;
        if (!x != !y) return FALSE;
        if (x && !ZuIsEqual(x, y, flags)) return FALSE;
    }
    const auto* sa = ZuAsStructDV(a);
    const auto* sb = ZuAsStructDV(b);
    if (sa && sb) {
        const CZuDV* x = sa->GetExtVal();
        const CZuDV* y = sb->GetExtVal();
        if (!x != !y) return FALSE;
        if (x && !ZuIsEqual(x, y, flags)) return FALSE;
    }
    return TRUE;
}

BOOL UnionEqual(const CZuDVUnion* a, const CZuDV* bv, DWORD flags)
{
    const auto* b = ZuAsUnionDV(bv);
    if (!b || a->GetChosen() != b->GetChosen()) return FALSE;
    const CZuDV* x = a->GetChosenVal();
    const CZuDV* y = b->GetChosenVal();
    if (!x && !y) return TRUE;
    if (!x || !y) return FALSE;
    const int32_t idx = a->GetChosen();
    if ((idx < 0 || idx >= a->GetUnionDTD()->GetMbrCount()) && x->GetDTD() != y->GetDTD()) return FALSE;
    return ZuIsEqual(x, y, flags);
}

BOOL AnyEqual(const CZuDVAny* a, const CZuDV* b, DWORD flags)
{
    if (auto* bAny = ZuAsAnyDV(b)) b = bAny->GetContained();
    const CZuDV* x = a->GetContained();
    if (!x && !b) return TRUE;
    if (!x || !b) return FALSE;
    if (!x->GetDTD()->IsCompatibleWith(b->GetDTD())) return FALSE;
    return ZuIsEqual(x, b, flags);
}

} // namespace

int32_t ZuStringKindIsEqual(const CZuDV* a, const CZuDV* b, DWORD flags)
{
    if (auto* ca = ZuAsCharStrDV(a)) {
        const auto* cb = ZuAsCharStrDV(b);
        if (!cb) return 0;
        const bool caseInsensitive =
            ca->GetDTD()->AsCharStr()->IsCaseInsensitive() || cb->GetDTD()->AsCharStr()->IsCaseInsensitive();
        return ca->GetChars().Compare(cb->GetChars(), !caseInsensitive) ? 1 : 0;
    }
    const auto* fa = ZuAsFieldedDV(a);
    if (!fa || !(ZuAsOctetStrDV(a) || ZuAsBitStrDV(a))) return -1;
    const auto* bitsA = ZuAsBitsDV(a);
    const auto* bitsB = ZuAsBitsDV(b);
    if (!bitsB) return 0;
    if (flags & ZU_EQ_FIELDS) {
        const auto* fb = ZuAsFieldedDV(b);
        if (!fb) return 0;
        const CZuDTDMembered* dtd = fa->GetMemberedDTD();
        for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
            const CZuDV* x = fa->GetSubValAt(i);
            const CZuDV* y = i < fb->GetMemberedDTD()->GetMbrCount() ? fb->GetSubValAt(i) : nullptr;
            if (!x != !y) return 0;
            if (x && !ZuIsEqual(x, y, flags)) return 0;
        }
    }
    return bitsA->IsEqual(*bitsB) ? 1 : 0;
}

BOOL ZuIsEqualToKinds(const CZuDV* a, const CZuDV* b, DWORD flags, bool askOthers)
{
    const int32_t r = ZuStringKindIsEqual(a, b, flags);
    if (r >= 0) return r;
    if (IsSimpleKind(a)) return a->IsEqualTo(b, flags);
    if (auto* arr = ZuAsArrayDV(a)) {
        const auto* o = ZuAsArrayDV(b);
        if (!o || o->GetSize() != arr->GetSize()) return FALSE;
        for (int32_t i = 0; i < arr->GetSize(); ++i)
            if (!ZuIsEqual(arr->GetElement(i), o->GetElement(i), flags)) return FALSE;
        return TRUE;
    }
    if (auto* s = ZuAsStructuredDV(a)) return StructuredEqual(s, b, flags);
    if (auto* u = ZuAsUnionDV(a)) return UnionEqual(u, b, flags);
    if (auto* any = ZuAsAnyDV(a)) return AnyEqual(any, b, flags);
    if (auto* fv = ZuAsFreeVariantDV(a)) {
        const auto* o = ZuAsFreeVariantDV(b);
        return o && VarCmp(&fv->GetVariant(), &o->GetVariant(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
    }
    return askOthers ? a->IsEqualTo(b, flags) : FALSE;
}

BOOL ZuIsEqualTo(const CZuDV* a, const CZuDV* b, DWORD flags)
{
    return ZuIsEqualToKinds(a, b, flags, true);
}

BOOL ZuIsEqual(const CZuDV* a, const CZuDV* b, DWORD flags)
{
    if (!a || !b) return a == b;
    if (a->HoldsRawData() != b->HoldsRawData()) return FALSE;
    while (a->HoldsRawData() && b->HoldsRawData()) {
        a = a->GetRawData();
        b = b->GetRawData();
        flags = 0;
    }
    if (!a->GetDTD()->IsCompatibleWith(b->GetDTD())) {
        const auto* any = ZuAsAnyDV(b);
        const CZuDV* c = any ? any->GetContained() : nullptr;
        if (!c || !a->GetDTD()->IsCompatibleWith(c->GetDTD())) ZuThrowDispError(DISP_E_TYPEMISMATCH);
        b = c;
    }
    return ZuIsEqualTo(a, b, flags);
}

BOOL ZuEqualsNoThrow(const CZuDV* a, const CZuDV* b)
{
    try {
        return ZuIsEqual(a, b, 0);
    } catch (...) {
        return FALSE;
    }
}

int32_t CompareNamesNoCase(const char* name, const char* other)
{
    return ZuStrICmp(name ? name : "", other ? other : "");
}

int32_t ZuCompareByPath(const CZuDV* a, const CZuDV* b)
{
    CZuValPath pa;
    CZuValPath pb;
    CZuDVRef(a, 1).GetAbsPath(pa);
    CZuDVRef(b, 1).GetAbsPath(pb);
    return strcmp(pa.ToStr(), pb.ToStr());
}

BOOL CZuDV::IsEqualTo(const CZuDV* other, DWORD eqFlags) const
{
    return ZuIsEqualToKinds(this, other, eqFlags, false);
}
