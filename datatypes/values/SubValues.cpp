// Members of structured values by index and by name.
#include "datatypes/values/SubValues.h"
#include "datatypes/model/ValueCasts.h"

#include "datatypes/checking/ConstraintAccess.h"

namespace {

[[noreturn]] void NotFound()
{
    AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return ZuStrNICmp(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

} // namespace

int32_t ZuFindMbrIdx(const CZuDV* val, const char* name)
{
    const CZuDTDMembered* dtd = val->GetDTD()->AsMembered();
    if (!dtd || !name) return -1;
    const int32_t idx = dtd->GetMbrIdxByName(name);
    if (idx >= 0) return idx;
    if (!dtd->IsExtensible() || !(StartsWithNoCase(name, "extension") || StartsWithNoCase(name, "...extension")))
        return -1;
    for (int32_t form = 0; form <= 2; ++form)
        if (ZuStrICmp(name, dtd->GetExtPlaceName(form)) == 0) return dtd->GetMbrCount();
    return -1;
}

CZuDV* ZuGetSubVal(const CZuDV* val, int32_t idx)
{
    const CZuDTDMembered* dtd = val->GetDTD()->AsMembered();
    if (!dtd) NotFound();
    const int32_t m = dtd->GetMbrCount();
    if (const auto* u = ZuAsUnionDV(val)) {
        if (idx < 0 || idx > m || (idx == m && !dtd->IsExtensible())) NotFound();
        const int32_t chosen = u->GetChosen() < 0 && u->GetChosenVal() ? m : u->GetChosen();
        return chosen == idx ? u->GetChosenVal() : nullptr;
    }
    if (const auto* s = ZuAsStructDV(val)) {
        if (idx == m && dtd->IsExtensible()) return s->GetExtVal();
        if (idx < 0 || idx >= m) NotFound();
        return s->CZuDVStructured::GetSubVal(idx);
    }
    if (const auto* st = ZuAsStructuredDV(val)) {
        if (idx < 0 || idx >= m) NotFound();
        return st->CZuDVStructured::GetSubVal(idx);
    }
    NotFound();
}

void ZuSetSubVal(CZuDV* val, int32_t idx, const CZuDV* v)
{
    const CZuDTDMembered* dtd = val->GetDTD()->AsMembered();
    if (!dtd) NotFound();
    const int32_t m = dtd->GetMbrCount();
    if (auto* u = ZuAsUnionDV(val)) {
        if (idx < 0 || idx > m || (idx == m && !dtd->IsExtensible())) NotFound();
        if (!v) throw CZuExceptionDV(val, ZuErr::unionAltNotRemovable);
        if (idx == m) NotFound(); // the extension alternative takes values only from decoding
        CZuDV* alt = ZuCreateMbrVal(u, idx);
        alt->Assign(v);
        return;
    }
    if (auto* s = ZuAsStructDV(val); s && idx == m) {
        if (!dtd->IsExtensible()) NotFound();
        if (!v) {
            if (s->GetExtVal()) {
                s->DeleteExtVal();
                s->OnSubValChanged(idx);
            }
            return;
        }
        std::unique_ptr<CZuDV> made = v->GetDTD()->CreateDV(s->GetFlags() & ZU_DV_CHILD_FLAGS, s, idx);
        CZuDV* ext = made.get();
        s->SetExtVal(std::move(made));
        ext->Assign(v);
        s->OnSubValChanged(idx);
        return;
    }
    auto* st = ZuAsStructuredDV(val);
    if (!st || idx < 0 || idx >= m) NotFound();
    if (v) {
        ZuCreateMbrVal(st, idx)->Assign(v);
        return;
    }
    ZuRemoveMbrVal(st, idx);
}

CZuDV* ZuGetSubValByName(const CZuDV* val, const char* name)
{
    const int32_t idx = ZuFindMbrIdx(val, name);
    if (idx < 0) NotFound();
    return ZuGetSubVal(val, idx);
}

void ZuSetSubValByName(CZuDV* val, const char* name, const CZuDV* v)
{
    const int32_t idx = ZuFindMbrIdx(val, name);
    if (idx < 0) NotFound();
    ZuSetSubVal(val, idx, v);
}

void CZuDVStructured::SetSubVal(int32_t idx, const CZuDV* v)
{
    ZuSetSubVal(this, idx, v);
}

void CZuDVStructured::SetSubValByName(const char* name, const CZuDV* v)
{
    ZuSetSubValByName(this, name, v);
}

int32_t CZuDVStructured::FindMbrIdx(const char* name) const
{
    return ZuFindMbrIdx(this, name);
}

// The value model's members whose bodies belong to this layer.

CZuDV* CZuDVStructured::GetSubValByName(const char* name) const
{
    return ZuGetSubValByName(this, name);
}
