#include "engine/records/PDUTypeFilter.h"

#include "datatypes/model/DV.h"

CString CZuGnrlzdPDUType::GetName() const
{
    if (!m_pPCO) return CString();
    if (!m_pDTD) return m_pPCO->GetId();
    if (const CZuPCO::CRegisteredType* rt = GetRegisteredType()) return rt->GetQualifiedName();
    return m_pPCO->GetId();
}

bool CZuGnrlzdPDUType::Accepts(const CZuDV* val) const
{
    if (!val || !m_pPCO) return false;
    const CZuDTD* dtd = val->GetDTD();
    if (!dtd) return false;
    if (m_pDTD) return dtd == m_pDTD;
    return m_pPCO->FindRegisteredTypeOf(dtd) != nullptr;
}

bool CZuGnrlzdPDUTypes::Accepts(const CZuDV* val) const
{
    for (int64_t i = 0; i < GetSize(); ++i)
        if (GetAt(i).Accepts(val)) return true;
    return false;
}
