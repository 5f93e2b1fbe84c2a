#include "fieldtypes/tls/ConnectionState.h"
#include "datatypes/model/ValueCasts.h"

#include <cstring>

using namespace fieldtypes;

int64_t CTLSConnView::Int(const char* name, int64_t def) const
{
    CZuDV* v = FindSubVal(m_pConn, name);
    if (auto* i = ZuAsIntegerDV(v)) return i->GetVal();
    if (auto* b = ZuAsBooleanDV(v)) return b->GetVal();
    return def;
}

void CTLSConnView::SetInt(const char* name, int64_t v)
{
    CZuDV* m = m_pConn->CreateSubValByName(name, MbrCreationFlags(m_pConn));
    if (auto* i = ZuAsIntegerDV(m))
        i->SetVal(v);
    else if (auto* b = ZuAsBooleanDV(m))
        b->SetVal(v);
}

const CZuBitString* CTLSConnView::Octets(const char* name) const
{
    return ZuAsOctetStrDV(FindSubVal(m_pConn, name));
}

void CTLSConnView::SetOctets(const char* name, const BYTE* data, size_t size)
{
    SetElementOctets(m_pConn, name, data, size);
}

CZuDVArray* CTLSConnView::History(BOOL create)
{
    CZuDV* h = FindSubVal(m_pConn, Hist());
    if (h == nullptr && create) h = m_pConn->CreateSubValByName(Hist(), MbrCreationFlags(m_pConn));
    return ZuAsArrayDV(h);
}

const CZuBitString* CTLSConnView::ElementOctets(CZuDV* elem, const char* name)
{
    auto* st = ZuAsStructuredDV(elem);
    return ZuAsOctetStrDV(FindSubVal(st, name));
}

void CTLSConnView::SetElementOctets(CZuDV* elem, const char* name, const BYTE* data, size_t size)
{
    auto* st = ZuAsStructuredDV(elem);
    if (st == nullptr) return;
    auto* s = ZuAsOctetStrDV(st->CreateSubValByName(name, MbrCreationFlags(st)));
    if (s == nullptr) return;
    s->SetSize(static_cast<int32_t>(size));
    if (size) std::memcpy(s->GetData(), data, size);
}

CZuDV* CTLSConnView::AppendElement(CZuDVArray* arr)
{
    arr->SetSize(arr->GetSize() + 1);
    return arr->GetElement(arr->GetSize() - 1);
}
