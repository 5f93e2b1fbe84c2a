// CZuDataTypeRef: a reference to one node of the name tree of the registry (a registry, a PCO
// or a type descriptor) that resolves dotted names one level at a time ("IPv4", then "Frame",
// then a member). CZuDCRegType: the constraint that a value's type is one of a list of named
// registered types of a PCO.
#pragma once

#include "stack/registry/DataTypeRegistry.h"

class CZuDataTypeRef
{
public:
    CZuDataTypeRef() = default;
    explicit CZuDataTypeRef(CZuDTD* type) : m_pType(type) {}
    explicit CZuDataTypeRef(CZuPCO* pco) : m_pPCO(pco) {}
    // A null registry means the current provider's registry.
    explicit CZuDataTypeRef(CZuDataTypeRegistry* registry);

    bool IsEmpty() const { return !m_pType && !m_pPCO && !m_pRegistry; }
    // One level down by name; the empty reference when the name is not found.
    CZuDataTypeRef Child(const char* name) const;
    // The reference that a path of names reaches, one Child per name.
    CZuDataTypeRef FindByPath(const CArrayEx<CString>& path) const;

    CZuDTD* GetType() const { return m_pType; }
    CZuPCO* GetPCO() const { return m_pPCO; }
    CZuDataTypeRegistry* GetRegistry() const { return m_pRegistry; }
    CZuDTDStruct* GetStruct() const { return m_pType ? m_pType->AsStruct() : nullptr; }
    CZuDTDInteger* GetInteger() const { return m_pType ? m_pType->AsInteger() : nullptr; }
    // The PCO at which the referenced descriptor is registered in the current registry.
    CZuPCO* GetOwningPCO() const;
    // Whether the referenced descriptor is membered and has a member of that name.
    bool HasMember(const char* name) const;

private:
    CZuDTD* m_pType = nullptr;
    CZuPCO* m_pPCO = nullptr;
    CZuDataTypeRegistry* m_pRegistry = nullptr;
};

class CZuDCRegType : public CZuDC
{
public:
    // A null PCO stands for the PCO at which the checked value's type is registered; empty
    // names are not kept.
    CZuDCRegType(CZuPCO* pco, const char* name1, const char* name2 = nullptr, const char* name3 = nullptr,
                 const char* name4 = nullptr);
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // The names joined by " | ".
    void Describe(CZuFormattedList& out) const override;
    CZuPCO* GetPCO() const { return m_pPCO; }
    const CArrayEx<CString>& GetNames() const { return m_names; }

private:
    CZuPCO* m_pPCO;
    CArrayEx<CString> m_names;
};
