#include "stack/pdutypes/GnrlzdPDUType.h"

#include "datatypes/model/DV.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

CZuGnrlzdPDUType::CZuGnrlzdPDUType(const CZuDTD* dtd)
{
    if (CZuDataTypeRegistry* reg = ZuGetCurrentRegistry(); reg && dtd) m_pRegType = reg->FindRegisteredType(dtd);
}

CZuGnrlzdPDUType::CZuGnrlzdPDUType(const CZuPCO* pco, const CZuDTD* dtd)
{
    if (!dtd)
        m_pPCO = pco;
    else if (pco)
        m_pRegType = pco->FindRegisteredTypeOf(dtd);
}

CZuPCO* CZuGnrlzdPDUType::GetPCO() const
{
    if (m_pRegType) return m_pRegType->GetPCO();
    return const_cast<CZuPCO*>(m_pPCO);
}

CString CZuGnrlzdPDUType::GetName() const
{
    if (m_pRegType) return m_pRegType->GetQualifiedName();
    return m_pPCO ? CString(m_pPCO->GetIdText()) : CString();
}

bool CZuGnrlzdPDUType::Matches(const CZuDTD* dtd) const
{
    if (!dtd) return false;
    if (m_pRegType) return m_pRegType->GetType() == dtd;
    if (!m_pPCO) return false;
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (reg && reg->LookupType(dtd, where)) return where.pPCO == m_pPCO;
    // Outside a registry (a PCO set built on its own): the PCO's own registered types.
    return m_pPCO->FindRegisteredTypeOf(dtd) != nullptr;
}

bool CZuGnrlzdPDUType::Accepts(const CZuDV* val) const
{
    return val && Matches(val->GetDTD());
}

bool CZuGnrlzdPDUType::MatchesRegisteredType(const CZuPCO::CRegisteredType* regType) const
{
    if (!regType) return false;
    if (m_pRegType) return m_pRegType == regType;
    return m_pPCO && regType->GetPCO() == m_pPCO;
}

int32_t CZuGnrlzdPDUTypes::MatchesDTD(const CZuDTD* dtd) const
{
    for (const CZuGnrlzdPDUType& t : *this)
        if (t.Matches(dtd)) return 1;
    return 0;
}

bool CZuGnrlzdPDUTypes::Accepts(const CZuDV* val) const
{
    for (const CZuGnrlzdPDUType& t : *this)
        if (t.Accepts(val)) return true;
    return false;
}

int32_t CZuGnrlzdPDUTypes::Covers(const CZuGnrlzdPDUType& type) const
{
    if (type.GetDTD()) return MatchesDTD(type.GetDTD());
    const CZuPCO* pco = type.GetPCO();
    for (const CZuGnrlzdPDUType& t : *this)
        if (t.GetPCOField() && t.GetPCOField() == pco) return 1;
    return 0;
}

int32_t ZuFindGnrlzdPDUType(const CArrayEx<CZuGnrlzdPDUType>& types, const CZuGnrlzdPDUType& sought, int32_t start)
{
    if (start < 0) start = 0;
    for (int64_t i = start; i < types.GetSize(); ++i)
        if (types[i] == sought) return static_cast<int32_t>(i);
    return -1;
}

CZuPDUTypeSelection::CZuPDUTypeSelection(const CArrayEx<const CZuDTD*>& dtds)
{
    for (const CZuDTD* d : dtds)
        AddDTD(d);
}

CZuPDUTypeSelection::CZuPDUTypeSelection(const CArrayEx<CZuPCO*>& pcos, DWORD mask)
{
    for (const CZuPCO* p : pcos)
        for (const CZuPCO::CRegisteredType* rt : p->GetRegisteredTypes())
            if (rt->GetFlags() & mask) AddDTD(rt->GetType());
}

void CZuPDUTypeSelection::AddDTD(const CZuDTD* dtd)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    const bool known = reg && dtd && reg->LookupType(dtd, where);
    const int32_t pcoIdx = known ? where.pPCO->GetRegistryIndex() : -1;
    const int32_t typeIdx = known ? where.nIndex : -1;
    bool listed = false;
    for (int32_t p : m_pcos)
        listed = listed || p == pcoIdx;
    if (!listed) m_pcos.Add(pcoIdx);
    CArrayEx<int32_t>& types = m_types[pcoIdx];
    for (int32_t t : types)
        if (t == typeIdx) return;
    types.Add(typeIdx);
}

const CArrayEx<int32_t>* CZuPDUTypeSelection::GetTypeIndexes(int32_t pcoIndex) const
{
    auto it = m_types.find(pcoIndex);
    return it == m_types.end() ? nullptr : &it->second;
}

CZuPCO::CRegisteredType* CZuPDUTypeSelection::GetFirstChoice() const
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (!reg || m_pcos.IsEmpty()) return nullptr;
    const int32_t p = m_pcos[0];
    const CArrayEx<int32_t>* types = GetTypeIndexes(p);
    if (p < 0 || p >= reg->GetPCOCount() || !types || types->IsEmpty()) return nullptr;
    const int32_t t = (*types)[0];
    CZuPCO* pco = reg->GetPCO(p);
    return t >= 0 && t < pco->GetRegisteredTypeCount() ? pco->GetRegisteredType(t) : nullptr;
}
