#include "stack/registry/DataTypeRef.h"

#include "datatypes/paths/TypePaths.h"
#include "stack/provider/ProviderState.h"

CZuDataTypeRef::CZuDataTypeRef(CZuDataTypeRegistry* registry)
    : m_pRegistry(registry ? registry : ZuGetCurrentRegistry())
{
}

CZuDataTypeRef CZuDataTypeRef::Child(const char* name) const
{
    if (m_pType) {
        CZuDTD* sub = nullptr;
        try {
            CZuValPath path;
            path.AddStep(name);
            sub = ZuGetSubDTDByPath(m_pType, path, ZU_TYPEPATH_NULL_ON_FAIL);
        } catch (const CException&) {
            sub = nullptr;
        }
        return sub ? CZuDataTypeRef(sub) : CZuDataTypeRef();
    }
    if (m_pPCO) {
        const CZuPCO::CRegisteredType* r = m_pPCO->FindRegisteredType(name);
        return r ? CZuDataTypeRef(r->GetType()) : CZuDataTypeRef();
    }
    if (m_pRegistry) {
        CZuPCO* p = m_pRegistry->FindPCO(name);
        return p ? CZuDataTypeRef(p) : CZuDataTypeRef();
    }
    return CZuDataTypeRef();
}

CZuDataTypeRef CZuDataTypeRef::FindByPath(const CArrayEx<CString>& path) const
{
    CZuDataTypeRef ref = *this;
    for (const CString& name : path) {
        ref = ref.Child(name);
        if (ref.IsEmpty()) break;
    }
    return ref;
}

CZuPCO* CZuDataTypeRef::GetOwningPCO() const
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (!m_pType || !reg || !reg->LookupType(m_pType, where)) return nullptr;
    return where.pPCO;
}

bool CZuDataTypeRef::HasMember(const char* name) const
{
    const CZuDTDMembered* m = m_pType ? m_pType->AsMembered() : nullptr;
    return m && m->GetMbrIdxByName(name) >= 0;
}

CZuDCRegType::CZuDCRegType(CZuPCO* pco, const char* name1, const char* name2, const char* name3, const char* name4)
    : m_pPCO(pco)
{
    for (const char* n : {name1, name2, name3, name4})
        if (n && *n) m_names.Add(CString(n));
}

BOOL CZuDCRegType::Check(const CZuDV* val, DWORD /*flags*/) const
{
    if (!val) return FALSE;
    const CZuPCO::CRegisteredType* r = nullptr;
    if (m_pPCO) {
        r = m_pPCO->FindRegisteredTypeOf(val->GetDTD());
    } else if (CZuDataTypeRegistry* reg = ZuGetCurrentRegistry()) {
        r = reg->FindRegisteredType(val->GetDTD());
    }
    if (!r) return FALSE;
    for (const CString& n : m_names)
        if (n.CompareNoCase(r->GetIdText()) == 0) return TRUE;
    return FALSE;
}

void CZuDCRegType::Describe(CZuFormattedList& out) const
{
    CString text;
    for (int64_t i = 0; i < m_names.GetSize(); ++i) {
        if (i > 0) text += " | ";
        text += m_names[i];
    }
    out.Add(CZuFormatted(text));
}
