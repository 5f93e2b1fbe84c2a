// Event sets: the things a received PDU can show that scripts and logs name with small integer
// codes (its registered type, a set flag of a flags field, a named constant in a field). Each
// set owns a dedicated range of codes; an event's code is the range's first code plus the
// event's local code in the set.
#pragma once

#include "stack/model/PCO.h"

#include <vector>

// A list of event indexes of one set; the value -2 marks a value that is none of the set's
// events. The first kInline entries (every flag of a usual flags field) need no heap block.
class CZuEventIndexList
{
public:
    static constexpr int32_t unrecognized = -2;
    static constexpr int32_t kInline = 16;

    int32_t GetSize() const { return m_nCount; }
    int32_t operator[](int32_t i) const { return i < kInline ? m_inline[i] : m_more[static_cast<size_t>(i - kInline)]; }
    // Appends an index; answers its position.
    int32_t Add(int32_t index)
    {
        if (m_nCount < kInline)
            m_inline[m_nCount] = index;
        else
            m_more.push_back(index);
        return m_nCount++;
    }
    void RemoveAll()
    {
        m_nCount = 0;
        m_more.clear();
    }

private:
    int32_t m_nCount = 0;
    int32_t m_inline[kInline] = {};
    std::vector<int32_t> m_more;
};

// A list of event codes.
class CEventList : public CArrayEx<uint32_t>
{
};

class CZuPCO::CEventSet : public CZuIDispatchImplWoTI, public CZuIdentified
{
public:
    CEventSet(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident, const CZuValPath& path);
    ~CEventSet() override = default;

    // Script face (members of the script layer).
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

    virtual int32_t GetEventCount() const = 0;
    // The local code of event i (added to the first code of the range).
    virtual int64_t GetEventCode(int32_t i) const = 0;
    // The identification that names event i.
    virtual const CZuIdentified* GetEventItem(int32_t i) const = 0;
    // Appends the indexes of the events that a value shows.
    virtual void GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const = 0;

    // No events when the first code is -1.
    int32_t GetEventCountChecked() const { return HasCodes() ? GetEventCount() : 0; }
    bool HasCodes() const { return m_range.min != -1; }
    uint32_t GetGlobalEventCode(int32_t i) const { return static_cast<uint32_t>(m_range.min + GetEventCode(i)); }
    const CZuEventCodeRange& GetRange() const { return m_range; }
    const CZuValPath& GetValPath() const { return m_path; }
    int32_t GetValue() const { return m_nValue; }

    // Evaluates a PDU value: appends the codes (when codes is given) and the names (when names
    // is given) of the events it shows; answers the number of recognised events.
    int32_t EvaluateValue(const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names) const;

protected:
    int32_t m_nValue;
    CZuEventCodeRange m_range;
    const CZuValPath m_path; // fixed by the constructor (the plain-path flag is worked out from it)

private:
    // The value that a path of plain member names reaches from the PDU through members (null when
    // a member is absent); false (the carrier left as it is) when a step meets a value that only
    // the general search can walk.
    bool FindPlainCarrier(CZuDV* pdu, CZuDV*& carrier) const;

    bool m_bPlainPath = false; // every step of the path (set once, by the constructor) is a member name

protected:
    // The set is the set of a PCO's registered types (set once, by its constructor).
    bool m_bRegTypes = false;
};

// The set of a PCO's registered types: always the first event set of a PCO.
class CZuPCO::CEventSetRegTypes final : public CZuPCO::CEventSet
{
public:
    CEventSetRegTypes(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident, CZuPCO* pco);
    int32_t GetEventCount() const override;
    int64_t GetEventCode(int32_t i) const override;
    const CZuIdentified* GetEventItem(int32_t i) const override;
    void GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const override;
    CZuPCO* GetPCO() const { return m_pPCO; }
    // EvaluateValue for a PDU with codes: a value shows at most one event of the set (its
    // registered type), so it is looked up straight, without the lists of the general walk.
    int32_t EvaluateRegType(const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names) const;

private:
    CZuPCO* m_pPCO;
};

// Flags of a structured flags type: an event per listed member whose value is set.
class CZuPCO::CEventSetFlags : public CZuPCO::CEventSet
{
public:
    // all: every member of the flags type is listed (in reverse member order with reverse).
    CEventSetFlags(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident, const CZuValPath& path,
                   CZuDTDStructured* flagsType, int32_t all, int32_t reverse);
    int32_t GetEventCount() const override { return static_cast<int32_t>(m_mbrIdxs.GetSize()); }
    int64_t GetEventCode(int32_t i) const override { return i; }
    const CZuIdentified* GetEventItem(int32_t i) const override;
    void GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const override;
    CArrayEx<int32_t>& GetMbrIdxs() { return m_mbrIdxs; }
    CZuDTDStructured* GetFlagsType() const { return m_pFlagsType; }

private:
    CZuDTDStructured* m_pFlagsType;
    CArrayEx<int32_t> m_mbrIdxs;
};

// Named constants of a field: an event per named value.
class CZuPCO::CEventSetNamedConsts : public CZuPCO::CEventSet
{
public:
    CEventSetNamedConsts(int32_t value, const CZuEventCodeRange& range, const CZuIdentified& ident,
                         const CZuValPath& path, CZuDTD* namedValType, int64_t offset, int64_t modulus,
                         int32_t fixedCount);
    int32_t GetEventCount() const override;
    int64_t GetEventCode(int32_t i) const override;
    const CZuIdentified* GetEventItem(int32_t i) const override;
    void GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const override;

private:
    CZuDTD* m_pType;
    int64_t m_nOffset;
    int64_t m_nModulus;
    int32_t m_nFixedCount;
};
