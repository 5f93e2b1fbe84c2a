// CZuGnrlzdPDUType: an entry of a receive filter or of a variable's declared-like type: either
// one registered PDU type (a descriptor at a PCO) or a whole PCO (any PDU registered there).
// CZuGnrlzdPDUTypes is a list of entries.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "stack/model/PCO.h"

class CZuGnrlzdPDUType
{
public:
    CZuGnrlzdPDUType() = default;
    // One registered type (its PCO and descriptor).
    explicit CZuGnrlzdPDUType(const CZuPCO::CRegisteredType* regType)
        : m_pPCO(regType ? regType->GetPCO() : nullptr), m_pDTD(regType ? regType->GetType() : nullptr)
    {
    }
    // A whole PCO (no descriptor), or a registered type given by PCO and descriptor.
    explicit CZuGnrlzdPDUType(CZuPCO* pco, CZuDTD* dtd = nullptr) : m_pPCO(pco), m_pDTD(dtd) {}

    CZuPCO* GetPCO() const { return m_pPCO; }
    CZuDTD* GetDTD() const { return m_pDTD; }
    bool IsEmpty() const { return !m_pPCO && !m_pDTD; }
    bool IsWholePCO() const { return m_pPCO && !m_pDTD; }
    // The registered type, or null for a whole PCO.
    CZuPCO::CRegisteredType* GetRegisteredType() const
    {
        return m_pPCO && m_pDTD ? m_pPCO->FindRegisteredTypeOf(m_pDTD) : nullptr;
    }
    // The display name: the PCO id and the type id joined by a point; the PCO id alone for a
    // whole PCO; empty when empty.
    CString GetName() const;
    // Whether the entry accepts a value: its descriptor belongs to the entry's registered type,
    // or (whole PCO) it is the descriptor of a type registered at that PCO.
    bool Accepts(const CZuDV* val) const;

    bool operator==(const CZuGnrlzdPDUType& o) const { return m_pPCO == o.m_pPCO && m_pDTD == o.m_pDTD; }
    bool operator!=(const CZuGnrlzdPDUType& o) const { return !(*this == o); }

private:
    CZuPCO* m_pPCO = nullptr;
    CZuDTD* m_pDTD = nullptr;
};

class CZuGnrlzdPDUTypes : public CArrayEx<CZuGnrlzdPDUType>
{
public:
    // Whether some entry accepts the value.
    bool Accepts(const CZuDV* val) const;
};
