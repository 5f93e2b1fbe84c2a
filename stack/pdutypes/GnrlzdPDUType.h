// Generalized PDU types: a specific registered type ("Query" of "DNS") or any PDU of one PCO, and
// lists of them, as Send and Receive steps, message sequences and the PDU wizard name PDUs. Also
// the type selections of the step editors' PDU choosers.
#pragma once

#include "stack/model/PCO.h"

class CZuGnrlzdPDUType
{
public:
    CZuGnrlzdPDUType() = default;
    explicit CZuGnrlzdPDUType(const CZuPCO::CRegisteredType* regType) : m_pRegType(regType) {}
    // The record under which the descriptor is registered in the current registry (none when it
    // is not registered: the value is then empty).
    explicit CZuGnrlzdPDUType(const CZuDTD* dtd);
    // Any PDU of the PCO.
    explicit CZuGnrlzdPDUType(const CZuPCO* pco) : m_pPCO(pco) {}
    // The type registered at the PCO with that descriptor (empty when there is none); with no
    // descriptor, any PDU of the PCO.
    CZuGnrlzdPDUType(const CZuPCO* pco, const CZuDTD* dtd);

    const CZuPCO::CRegisteredType* GetRegisteredType() const { return m_pRegType; }
    // The PCO field (set only when the value stands for a whole PCO).
    const CZuPCO* GetPCOField() const { return m_pRegType ? nullptr : m_pPCO; }
    // The record's descriptor; null when the value stands for a PCO.
    CZuDTD* GetDTD() const { return m_pRegType ? m_pRegType->GetType() : nullptr; }
    // The record's PCO, or the PCO it stands for.
    CZuPCO* GetPCO() const;
    // "PCO.Type" of the record, or the PCO's id.
    CString GetName() const;
    bool IsEmpty() const { return !m_pRegType && !m_pPCO; }
    bool IsWholePCO() const { return !m_pRegType && m_pPCO; }
    bool operator==(const CZuGnrlzdPDUType& o) const { return m_pRegType == o.m_pRegType && m_pPCO == o.m_pPCO; }
    bool operator!=(const CZuGnrlzdPDUType& o) const { return !(*this == o); }

    // Whether a descriptor is of this type: the named record's descriptor, or (for a whole PCO)
    // a descriptor registered at that PCO in the current registry.
    bool Matches(const CZuDTD* dtd) const;
    // Whether a value is of this type (its descriptor matches).
    bool Accepts(const CZuDV* val) const;
    // A named type matches exactly its record; a whole PCO every registered type of that PCO.
    bool MatchesRegisteredType(const CZuPCO::CRegisteredType* regType) const;

private:
    const CZuPCO::CRegisteredType* m_pRegType = nullptr;
    const CZuPCO* m_pPCO = nullptr;
};

class CZuGnrlzdPDUTypes : public CArrayEx<CZuGnrlzdPDUType>
{
public:
    CZuGnrlzdPDUTypes() = default;
    explicit CZuGnrlzdPDUTypes(const CZuGnrlzdPDUType& a) { Add(a); }
    CZuGnrlzdPDUTypes(const CZuGnrlzdPDUType& a, const CZuGnrlzdPDUType& b)
    {
        Add(a);
        Add(b);
    }
    CZuGnrlzdPDUTypes(const CZuGnrlzdPDUTypes&) = default;
    CZuGnrlzdPDUTypes& operator=(const CZuGnrlzdPDUTypes&) = default;
    virtual ~CZuGnrlzdPDUTypes() = default;

    // 1 when some element, in order, matches the descriptor.
    int32_t MatchesDTD(const CZuDTD* dtd) const;
    // Whether some element accepts the value.
    bool Accepts(const CZuDV* val) const;
    // 1 when some element covers the given type: for a named type with a descriptor, an element
    // that matches the descriptor; for a whole PCO, an element standing for that same PCO.
    int32_t Covers(const CZuGnrlzdPDUType& type) const;
};

// The first index at or after start whose pair equals the sought one; -1 when none.
int32_t ZuFindGnrlzdPDUType(const CArrayEx<CZuGnrlzdPDUType>& types, const CZuGnrlzdPDUType& sought, int32_t start);

// The type selection of a PDU chooser: registry indexes of PCOs, and per PCO the indexes of its
// registered types.
class CZuPDUTypeSelection
{
public:
    CZuPDUTypeSelection() = default;
    // From descriptors, in order (unregistered ones give -1 entries).
    explicit CZuPDUTypeSelection(const CArrayEx<const CZuDTD*>& dtds);
    // From the registered types of the PCOs whose flag word shares a bit with the mask.
    CZuPDUTypeSelection(const CArrayEx<CZuPCO*>& pcos, DWORD mask);

    const CArrayEx<int32_t>& GetPCOIndexes() const { return m_pcos; }
    // The type indexes listed for a PCO index (null when none).
    const CArrayEx<int32_t>* GetTypeIndexes(int32_t pcoIndex) const;
    // The registered type of the first listed PCO at the first index listed for it; null when
    // there is none.
    CZuPCO::CRegisteredType* GetFirstChoice() const;

private:
    void AddDTD(const CZuDTD* dtd);
    CArrayEx<int32_t> m_pcos;
    std::unordered_map<int32_t, CArrayEx<int32_t>> m_types;
};
