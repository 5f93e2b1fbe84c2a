// Full constraint sets (one class per value kind, combining every form that applies to the
// kind), the integer and size constraints, and the constraint lists of descriptors.
#pragma once

#include "datatypes/model/Constraint.h"

#include <algorithm>

class CZuDVInteger;
class CZuDVReal;
class CZuDVBoolean;
class CZuDVBitStr;
class CZuDVOctetStr;
class CZuDVObjId;
class CZuDVArray;
class CZuDVStruct;
class CZuDVUnion;

// Sets of the same class whose values are included (referenced).
template <class Self, class DV> class CZuDCContainedSubtype
{
public:
    std::vector<Self*> m_contained;
    BOOL HasContained() const { return !m_contained.empty(); }
};

// The parts common to every full set: single values, contained subtypes, object sets, type
// and component relations.
template <class Self, class DV>
class CZuDCHeterogenousCore : public virtual CZuDC,
                              public CZuDCSingleValTyped<DV>,
                              public CZuDCContainedSubtype<Self, DV>,
                              public CZuDCSimpleTable,
                              public CZuDCType,
                              public CZuDCComponentRelation
{
public:
    CZuDCHeterogenousCore() = default;
    CZuDCHeterogenousCore(const CZuDCHeterogenousCore&) = default;

    BOOL Check(const CZuDV* val, DWORD flags) const override { return CheckParts(val, flags); }
    // Checking, conforming and describing walk the set's parts (bodies in the checking layer).
    BOOL Conform(CZuDV* val) override;
    void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const override
    {
        CZuDCSingleVal::EnumVals(vals, val);
    }
    void Describe(CZuFormattedList& out) const override;
    // The test of a value over the set's non-empty parts.
    virtual BOOL CheckParts(const CZuDV* val, DWORD flags) const;
    // Whether every part of the set is still empty.
    virtual BOOL IsEmptySet() const
    {
        return this->m_vals.empty() && this->m_contained.empty() && this->m_objSets.empty() &&
               this->m_pType == nullptr && this->m_rels.empty() && this->m_relSets.empty();
    }
};

// Sets of kinds without parts of their own (booleans, reals, object identifiers).
template <class DV> class CZuDCHeterogenous : public CZuDCHeterogenousCore<CZuDCHeterogenous<DV>, DV>
{
};

// Whether a kind part of a set is empty.
inline BOOL ZuIsPartEmpty(const CZuDCIntRange& p)
{
    return !p.HasRanges();
}
inline BOOL ZuIsPartEmpty(const CZuDCInnerMultiple& p)
{
    return !p.HasComponents();
}
inline BOOL ZuIsPartEmpty(const CZuDCInnerSingle& p)
{
    return p.m_pConstraint == nullptr;
}
inline BOOL ZuIsPartEmpty(const CZuDCAlphabet& p)
{
    return !p.HasAlphabets();
}
BOOL ZuIsPartEmpty(const CZuDCSize& p);

// Sets with one kind part (value ranges, inner constraints on members).
template <class DV, class P1>
class CZuDCHeterogenous1 : public CZuDCHeterogenousCore<CZuDCHeterogenous1<DV, P1>, DV>, public P1
{
public:
    using Core = CZuDCHeterogenousCore<CZuDCHeterogenous1<DV, P1>, DV>;
    BOOL Check(const CZuDV* val, DWORD flags) const override { return this->CheckParts(val, flags); }
    BOOL Conform(CZuDV* val) override { return Core::Conform(val); }
    void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const override { Core::EnumVals(vals, val); }
    void Describe(CZuFormattedList& out) const override { Core::Describe(out); }
    BOOL IsEmptySet() const override { return Core::IsEmptySet() && ZuIsPartEmpty(static_cast<const P1&>(*this)); }
    P1& GetPart1() { return *this; }
};

// Sets with two kind parts (size and inner constraints, size and alphabets).
template <class DV, class P1, class P2>
class CZuDCHeterogenous2 : public CZuDCHeterogenousCore<CZuDCHeterogenous2<DV, P1, P2>, DV>, public P1, public P2
{
public:
    using Core = CZuDCHeterogenousCore<CZuDCHeterogenous2<DV, P1, P2>, DV>;
    BOOL Check(const CZuDV* val, DWORD flags) const override { return this->CheckParts(val, flags); }
    BOOL Conform(CZuDV* val) override { return Core::Conform(val); }
    void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const override { Core::EnumVals(vals, val); }
    void Describe(CZuFormattedList& out) const override { Core::Describe(out); }
    BOOL IsEmptySet() const override
    {
        return Core::IsEmptySet() && ZuIsPartEmpty(static_cast<const P1&>(*this)) &&
               ZuIsPartEmpty(static_cast<const P2&>(*this));
    }
    P1& GetPart1() { return *this; }
    P2& GetPart2() { return *this; }
};

// The integer constraint set: single values and ranges; extensible.
class CZuDCInteger : public CZuDCHeterogenous1<CZuDVInteger, CZuDCIntRange>, public CZuExtensible
{
public:
    CZuDCInteger() = default;
    explicit CZuDCInteger(int64_t a);
    CZuDCInteger(int64_t a, int64_t b);
    CZuDCInteger(int64_t a, int64_t b, int64_t c);
    CZuDCInteger(const CZuDCInteger&) = default;
    CZuDCInteger* AsInteger() override { return this; }
    // Adds a permitted number (a new value of the shared default integer descriptor).
    void AddNumber(int64_t n);
    // The smallest (0) or largest (1) permitted number; a random permitted number in a window.
    BOOL GetBound(int32_t which, int64_t& out) const;
    BOOL RandomIn(int64_t& n, const CZuRangeInt& window) const;

    int32_t m_nExtensible = 0;
};

// Size constraint: permitted sizes as single values, permitted size ranges as ranges.
class CZuDCSize : public virtual CZuDC, public CZuExtensible
{
public:
    CZuDCSize() = default;
    explicit CZuDCSize(const CZuRangeSize& range) { AddSizeRange(range); }
    explicit CZuDCSize(uint32_t size) { AddSize(size); }
    CZuDCSize(const CZuDCSize&) = default;
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;

    // A closed range whose bounds are equal becomes a single size; other ranges are appended.
    void AddRange(const CZuRangeInt& range);
    // A closed range whose bounds are equal becomes a single size.
    void AddSizeRange(const CZuRangeSize& range);
    void AddSize(uint32_t size) { m_size.AddNumber(size); }
    int64_t GetMinSize() const;
    BOOL GetMaxSize(int64_t& out) const;
    int64_t RandomSize(int64_t limit) const;
    BOOL HasSizes() const { return m_size.HasSingleVals() || m_size.HasRanges(); }
    CZuDCInteger& GetSizeDC() { return m_size; }
    const CZuDCInteger& GetSizeDC() const { return m_size; }

    int32_t m_nExtensible = 0;

protected:
    CZuDCInteger m_size;
};

inline BOOL ZuIsPartEmpty(const CZuDCSize& p)
{
    return !p.HasSizes();
}

// The character-string constraint set.
class CZuDCCharStr : public CZuDCHeterogenous2<CZuDVCharStr, CZuDCSize, CZuDCAlphabet>
{
public:
    CZuDCCharStr* AsCharStr() override { return this; }
    // Whether the set permits a character code (table, type and relation parts not consulted).
    BOOL IsCharPermitted(DWORD code) const;
    void CollectChars(std::vector<DWORD>& chars) const;
};

// The constraint list of a descriptor: alternative constraint sets.
class CZuDCMultiple
{
public:
    virtual ~CZuDCMultiple() = default;
    // Whether a value satisfies the list of sets; failIdx receives the failing set.
    virtual BOOL Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const;
    // Kinds without constraint sets answer an empty list.
    virtual int32_t GetCount() const { return 0; }
    virtual CZuDC* GetAt(int32_t) const { return nullptr; }
    // The last set while it is still empty, else a new set appended at the end.
    virtual CZuDC* GetNewSet() { return nullptr; }
    // Records an extension point after the last set.
    virtual void AddExtMarker() {}
    virtual BOOL HasExtMarkerAt(int32_t) const { return FALSE; }
    // The descriptor that this list is (every descriptor is the list of its sets), or null.
    virtual CZuDTD* AsDescriptor() { return nullptr; }
    const CZuDTD* AsDescriptor() const { return const_cast<CZuDCMultiple*>(this)->AsDescriptor(); }
};

// The constraint list of one kind: owned sets and extension markers.
template <class Set, class DV> class CZuSubtypeable : public virtual CZuDCMultiple
{
public:
    using SetType = Set;
    CZuSubtypeable() = default;
    CZuSubtypeable(const CZuSubtypeable& src) : CZuDCMultiple() { CopySetsFrom(src); }
    CZuSubtypeable& operator=(const CZuSubtypeable&) = delete;

    int32_t GetCount() const override { return GetSetCount(); }
    CZuDC* GetAt(int32_t i) const override { return GetSetAt(i); }
    CZuDC* GetNewSet() override { return GetNewSetTyped(); }
    void AddExtMarker() override
    {
        const int32_t pos = GetSetCount() - 1;
        if (std::find(m_markers.begin(), m_markers.end(), pos) == m_markers.end()) m_markers.push_back(pos);
    }
    BOOL HasExtMarkerAt(int32_t i) const override
    {
        return std::find(m_markers.begin(), m_markers.end(), i) != m_markers.end();
    }

    int32_t GetSetCount() const { return static_cast<int32_t>(m_sets.size()); }
    Set* GetSetAt(int32_t i) const { return m_sets.at(static_cast<size_t>(i)).get(); }
    Set* GetNewSetTyped()
    {
        if (!m_sets.empty() && m_sets.back()->IsEmptySet()) return m_sets.back().get();
        auto set = std::make_unique<Set>();
        set->SetOwner(this);
        if (!m_sets.empty()) set->SetTableBinding(m_sets.back()->GetIOClass(), m_sets.back()->GetFieldIdx());
        m_sets.push_back(std::move(set));
        // A set after the table sets ends the trailing run that the component relation comes from.
        ZuBumpTableDCGeneration();
        return m_sets.back().get();
    }
    // The last set; a first, empty set is opened when there is none (never a second one).
    Set* GetLastEntry()
    {
        if (m_sets.empty()) return GetNewSetTyped();
        return m_sets.back().get();
    }
    // The set with the highest index, or the shared empty set of the kind.
    const Set* GetLastSetOrEmpty() const
    {
        if (!m_sets.empty()) return m_sets.back().get();
        return EmptySet();
    }
    static const Set* EmptySet()
    {
        static const Set s_empty;
        return &s_empty;
    }
    int32_t GetExtMarkerCount() const { return static_cast<int32_t>(m_markers.size()); }

protected:
    void CopySetsFrom(const CZuSubtypeable& src)
    {
        for (const auto& s : src.m_sets) {
            auto copy = std::make_unique<Set>(*s);
            if (s->GetOwner()) copy->SetOwner(this);
            m_sets.push_back(std::move(copy));
        }
        ZuBumpTableDCGeneration();
    }

    std::vector<std::unique_ptr<Set>> m_sets;
    std::vector<int32_t> m_markers;
};

using CZuDCIntegerSubtypeable = CZuSubtypeable<CZuDCInteger, CZuDVInteger>;
using CZuDCCharStrSubtypeable = CZuSubtypeable<CZuDCCharStr, CZuDVCharStr>;
using CZuDCOctetStrSubtypeable =
    CZuSubtypeable<CZuDCHeterogenous2<CZuDVOctetStr, CZuDCSize, CZuDCInnerMultiple>, CZuDVOctetStr>;
using CZuDCBitStrSubtypeable =
    CZuSubtypeable<CZuDCHeterogenous2<CZuDVBitStr, CZuDCSize, CZuDCInnerMultiple>, CZuDVBitStr>;
using CZuDCArraySubtypeable = CZuSubtypeable<CZuDCHeterogenous2<CZuDVArray, CZuDCSize, CZuDCInnerSingle>, CZuDVArray>;
using CZuDCStructSubtypeable = CZuSubtypeable<CZuDCHeterogenous1<CZuDVStruct, CZuDCInnerMultiple>, CZuDVStruct>;
using CZuDCUnionSubtypeable = CZuSubtypeable<CZuDCHeterogenous1<CZuDVUnion, CZuDCInnerMultiple>, CZuDVUnion>;
using CZuDCRealSubtypeable = CZuSubtypeable<CZuDCHeterogenous<CZuDVReal>, CZuDVReal>;
using CZuDCBooleanSubtypeable = CZuSubtypeable<CZuDCHeterogenous<CZuDVBoolean>, CZuDVBoolean>;
using CZuDCObjIdSubtypeable = CZuSubtypeable<CZuDCHeterogenous<CZuDVObjId>, CZuDVObjId>;
