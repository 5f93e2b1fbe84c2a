#include "transport/net/ValueAccess.h"

#include "datatypes/model/ValueCasts.h"

CZuDV* ZuMbr(const CZuDV* val, const char* name)
{
    const CZuDVStructured* s = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    if (!s) return nullptr;
    const int32_t i = s->FindMbrIdx(name);
    if (i < 0) return nullptr;
    return s->GetSubVal(i);
}

bool ZuHasMbrDecl(const CZuDV* val, const char* name)
{
    const CZuDVStructured* s = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    return s && s->FindMbrIdx(name) >= 0;
}

int64_t ZuIntOf(const CZuDV* val)
{
    // Told by the kind code first: a cross cast is dear, and the lower layers' numbers are read on
    // every frame.
    const CZuDVInteger* i = ZuAsIntegerDV(val);
    if (i == nullptr) i = dynamic_cast<const CZuDVInteger*>(val);
    if (i != nullptr) {
        if (i->IsUndefined()) throw CZuExceptionDV(val, ZU_ERR_UNDEFINED_VALUE);
        return i->GetVal();
    }
    if (auto* b = dynamic_cast<const CZuDVBoolean*>(val)) return b->DoGetVal();
    throw CZuExceptionDV(val, ZU_ERR_UNDEFINED_VALUE);
}

CString ZuTextOf(const CZuDV* val)
{
    if (auto* c = dynamic_cast<const CZuDVCharStr*>(val)) return c->GetText();
    if (auto* o = dynamic_cast<const CZuDVOctetStr*>(val))
        return CString(reinterpret_cast<const char*>(o->GetData()), o->GetSize());
    return CString();
}

CZuDV* ZuMakeMbr(CZuDV* val, const char* name)
{
    CZuDVStructured* s = ZuAsStructuredDV(val);
    if (!s) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    return s->CreateSubValByName(name, 0);
}

void ZuRemoveMbr(CZuDV* val, const char* name)
{
    CZuDVStructured* s = ZuAsStructuredDV(val);
    if (!s) return;
    const int32_t i = s->FindMbrIdx(name);
    if (i >= 0 && s->GetSubVal(i)) {
        s->DeleteSubVal(i);
        s->MarkChanged(TRUE);
    }
}

CZuDV* ZuSetMbrInt(CZuDV* val, const char* name, int64_t number)
{
    CZuDV* m = ZuMakeMbr(val, name);
    if (auto* i = dynamic_cast<CZuDVInteger*>(m))
        i->SetVal(number);
    else if (auto* b = dynamic_cast<CZuDVBoolean*>(m))
        b->SetVal(number != 0);
    else
        ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return m;
}

CZuDV* ZuSetMbrOctets(CZuDV* val, const char* name, const BYTE* bytes, uint32_t count)
{
    CZuDV* m = ZuMakeMbr(val, name);
    CZuDVOctetStr* o = ZuAsOctetStrDV(m);
    if (!o) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    o->SetData(bytes, count);
    o->MarkChanged(TRUE);
    return m;
}

CZuDV* ZuSetMbrText(CZuDV* val, const char* name, const char* text)
{
    CZuDV* m = ZuMakeMbr(val, name);
    if (auto* c = dynamic_cast<CZuDVCharStr*>(m))
        c->SetChars(CZuCharString(text));
    else if (CZuDVOctetStr* o = ZuAsOctetStrDV(m)) {
        o->SetData(text, static_cast<UINT>(strlen(text)));
        o->MarkChanged(TRUE);
    } else
        ZuThrowDispError(DISP_E_TYPEMISMATCH);
    return m;
}
