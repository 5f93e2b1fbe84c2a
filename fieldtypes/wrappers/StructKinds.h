// Structure kinds that change how the members at a structure's end meet the wire: optional
// members present exactly when data remains at their place (and a variant that drops an
// optional member that does not fit), and a structure of which only the first members are
// encoded while the others are filled by other code.
#pragma once

#include "datatypes/datatypes.h"

#include <atomic>
#include <memory>
#include <vector>

namespace fieldtypes {

// A member table's stamp and a small number worked out from the table, packed in one word so
// that they are read and written together without a lock: the stamp in the high 48 bits (stamps
// stay below 2^48), the number in the low 16. Zero is no entry (no stamp is 0).
namespace mbrtable {
constexpr int kNumberBits = 16;
constexpr uint64_t kNumberMask = (uint64_t{1} << kNumberBits) - 1;
[[gnu::always_inline]] inline bool Holds(uint64_t entry, const CZuDTDMembered* dtd)
{
    return entry >> kNumberBits == dtd->GetMbrStamp();
}
// Zero (nothing kept) when the number does not fit.
inline uint64_t Entry(const CZuDTDMembered* dtd, uint64_t number)
{
    return number <= kNumberMask ? dtd->GetMbrStamp() << kNumberBits | number : 0;
}
} // namespace mbrtable

// A count worked out from a descriptor's member table (non-negative), kept, as CMbrName keeps its
// index, for the member table's stamp; copies work it out again.
class CMbrTableCount
{
public:
    CMbrTableCount() = default;
    CMbrTableCount(const CMbrTableCount& /*src*/) {}
    CMbrTableCount& operator=(const CMbrTableCount&) = delete;
    template <class F> [[gnu::always_inline]] int32_t Get(const CZuDTDMembered* dtd, F&& make) const
    {
        const uint64_t c = m_cache.load(std::memory_order_relaxed);
        if (mbrtable::Holds(c, dtd)) return static_cast<int32_t>(c & mbrtable::kNumberMask);
        const int32_t n = make();
        m_cache.store(mbrtable::Entry(dtd, static_cast<uint32_t>(n)), std::memory_order_relaxed);
        return n;
    }

private:
    mutable std::atomic<uint64_t> m_cache{0};
};

} // namespace fieldtypes

// Optional members are decided by the remaining data: present when data remains at their place.
class CStructWithTrailingOpts : public CZuDTDStruct
{
public:
    CStructWithTrailingOpts();
    CStructWithTrailingOpts(const CStructWithTrailingOpts& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The decoding from member from on: the members before it are mandatory, present and decoded,
    // ending at pos (the conditional members they govern are updated as the whole decoding does).
    void DecodeMbrsFrom(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t from) const;

    // Nonzero: optional members are decided by the remaining data.
    int32_t m_nTrailingOpts = 1;

private:
    // The number of optional members.
    fieldtypes::CMbrTableCount m_optionals;
};

// As above, and an optional member that does not fit in the remaining data is dropped.
class CStructWithTrailingFittingOpts : public CStructWithTrailingOpts
{
public:
    explicit CStructWithTrailingFittingOpts(int32_t stopAfterMisfit);
    CStructWithTrailingFittingOpts(const CStructWithTrailingFittingOpts& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    // Nonzero: decoding ends at the first optional member that does not fit.
    int32_t m_nStopAfterMisfit;
};

// Only the first members are on the wire; the members after them are filled by other code.
class CStructWithUnencodedTrailingMbrs : public CZuDTDStruct
{
public:
    CStructWithUnencodedTrailingMbrs();
    CStructWithUnencodedTrailingMbrs(const CStructWithUnencodedTrailingMbrs& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    // -1: every member is encoded.
    void SetEncodedMbrCount(int32_t count) { m_nEncodedMbrCount = count; }
    int32_t GetEncodedMbrCount() const { return m_nEncodedMbrCount; }

protected:
    int32_t m_nEncodedMbrCount = -1;
};

// Shared helpers of the field types.
namespace fieldtypes {

// A copy of a descriptor by its copy constructor; a deep clone also clones the member descriptors.
template <class T> std::unique_ptr<CZuDTD> CloneDTD(const T& src, BOOL deep)
{
    std::unique_ptr<CZuDTD> copy(new T(src));
    if (deep) CZuDTD::CloneSubDTDs(copy.get());
    return copy;
}

// A new value of a descriptor, owned by the caller.
inline std::unique_ptr<CZuDV> NewValue(const CZuDTD* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
{
    return dtd->CreateDV(creationFlags, parent, idx);
}

// The flags with which members of a value are made present during decoding.
inline DWORD MbrCreationFlags(const CZuDV* val)
{
    return val->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
}

// Re-evaluates the conditional members that member idx governs.
void UpdateCondMbrs(CZuDVStructured* val, int32_t idx);
// A plain structure's decoding (the data-type system's decoding of a structure) from member from
// on: the members before it are mandatory, present and decoded, ending at pos (the conditional
// members they govern are updated as the whole decoding does).
void DecodeStructMbrsFrom(const CZuDTDStruct* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                          int32_t from);
// As above for member m (member idx of the value's descriptor): nothing to do when it governs no
// member.
inline void UpdateCondMbrs(CZuDVStructured* val, int32_t idx, const CZuDTDMembered::CMbr& m)
{
    if (m.pAttrs && !m.pAttrs->linked.empty()) UpdateCondMbrs(val, idx);
}

// A member named by its identifier. The name is resolved to the member's index at use; the
// index is kept for the member table's stamp, so it is resolved again once the table changed
// (definitions add members while they build a type) or for another descriptor.
class CMbrName
{
public:
    CMbrName() = default;
    CMbrName(const CMbrName& src) : m_name(src.m_name) {}
    CMbrName& operator=(const CMbrName& src)
    {
        Set(src.m_name);
        return *this;
    }
    void Set(const CString& name)
    {
        m_name = name;
        m_cache.store(0, std::memory_order_relaxed);
    }
    const CString& GetName() const { return m_name; }
    bool IsEmpty() const { return m_name.IsEmpty(); }
    // The member's index in the descriptor, -1 when the name is empty or names no member.
    [[gnu::always_inline]] int32_t Resolve(const CZuDTDMembered* dtd) const
    {
        const uint64_t c = m_cache.load(std::memory_order_relaxed);
        if (mbrtable::Holds(c, dtd)) return static_cast<int32_t>(c & mbrtable::kNumberMask) - 1;
        return ResolveAndKeep(dtd);
    }

private:
    // The look-up by name; the index (-1 for an empty name too) is kept for the table's stamp.
    [[gnu::noinline]] int32_t ResolveAndKeep(const CZuDTDMembered* dtd) const
    {
        const int32_t idx = m_name.IsEmpty() ? -1 : dtd->GetMbrIdxByName(m_name);
        m_cache.store(mbrtable::Entry(dtd, static_cast<uint32_t>(idx + 1)), std::memory_order_relaxed);
        return idx;
    }

    CString m_name;
    mutable std::atomic<uint64_t> m_cache{0};
};

// The indexes of a descriptor's mandatory members in ascending order. Kept, as CMbrName keeps its
// index, for the member table's stamp; the lists made stay with the object, so that a list read
// on one thread stays valid while another makes a new one.
class CMandatoryMbrs
{
public:
    struct CList
    {
        uint64_t nStamp = 0; // GetMbrStamp() of the descriptor it was made from
        std::vector<int32_t> idx;
    };
    CMandatoryMbrs() = default;
    CMandatoryMbrs(const CMandatoryMbrs& /*src*/) {}
    CMandatoryMbrs& operator=(const CMandatoryMbrs&) = delete;
    [[gnu::always_inline]] const std::vector<int32_t>& Get(const CZuDTDMembered* dtd) const
    {
        const CList* list = m_pList.load(std::memory_order_acquire);
        if (list && list->nStamp == dtd->GetMbrStamp()) return list->idx;
        return Make(dtd);
    }

private:
    [[gnu::noinline]] const std::vector<int32_t>& Make(const CZuDTDMembered* dtd) const;
    mutable std::atomic<const CList*> m_pList{nullptr};
    mutable std::vector<std::unique_ptr<CList>> m_made; // under the lock of Make
};

// Value casts by the kind of the value's descriptor (a kind's values all derive from the kind's
// value class), without a run-time type search.
inline CZuDVInteger* AsIntegerDV(CZuDV* v)
{
    return v && v->GetDTD()->AsInteger() ? static_cast<CZuDVInteger*>(v) : nullptr;
}
inline const CZuDVInteger* AsIntegerDV(const CZuDV* v)
{
    return AsIntegerDV(const_cast<CZuDV*>(v));
}
inline CZuDVStructured* AsStructuredDV(CZuDV* v)
{
    return v && v->GetDTD()->AsStructured() ? static_cast<CZuDVStructured*>(v) : nullptr;
}
inline const CZuDVStructured* AsStructuredDV(const CZuDV* v)
{
    return AsStructuredDV(const_cast<CZuDV*>(v));
}
// Member idx of a structured value, as GetSubVal answers it: a member place below the count is
// read directly (no virtual call), any other index takes GetSubVal (the extension place, or the
// error of a bad index).
[[gnu::always_inline]] inline CZuDV* MbrVal(const CZuDVStructured* sv, int32_t idx)
{
    if (idx >= 0 && idx < sv->GetMbrPlaceCount()) return sv->GetMbrPlace(idx);
    return sv->GetSubVal(idx);
}
// The member table of a descriptor as one array (null when it has no members), read without a
// bound check per member.
inline const CZuDTDMembered::CMbr* MbrTable(const CZuDTDMembered* dtd)
{
    return dtd->GetMbrCount() > 0 ? &dtd->GetMbr(0) : nullptr;
}

// The bits of an octet-string or bit-string value.
inline CZuBitString* AsBitsDV(CZuDV* v)
{
    if (!v) return nullptr;
    const CZuDTD* dtd = v->GetDTD();
    if (dtd->AsOctetStr()) return static_cast<CZuDVOctetStr*>(v);
    if (dtd->AsBitStr()) return static_cast<CZuDVBitStr*>(v);
    return nullptr;
}
inline const CZuBitString* AsBitsDV(const CZuDV* v)
{
    return AsBitsDV(const_cast<CZuDV*>(v));
}

// Whether an exception is the "insufficient data" error.
inline bool IsInsufficientData(const CExceptionEx& e)
{
    return e.GetCode() == CZuExceptionBitOctStr::insufficientBits;
}

} // namespace fieldtypes
