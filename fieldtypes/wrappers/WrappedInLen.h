// Length-wrapped structures: one member holds the length of a run of the structure's members.
// Encoding computes the length from what was encoded and writes it in place; decoding bounds
// the covered members by it, reports a length beyond the data with a readable text and keeps
// bits that no covered member consumed as trailing stray data.
//
// The behaviour lives in the abstract mixin CWrappedInLen; CWrapInLen<T> joins it with a
// structure kind T and maps the mixin's inner operations to T's own wire coding. Wrappers
// stack (checksum over total length over length over a structure kind); each mixin's inner
// operations carry a tag argument of their own so that the layers' overrides stay apart.
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/bits/BitOctStrException.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

// Descriptor flags of the length wrapper.
constexpr DWORD ZU_LEN_KEEP_LEADING_ERROR = 0x200000; // leading members complete as empty after 61265
constexpr DWORD ZU_LEN_POS_AT_MBRS_END = 0x400000;    // position stays where the covered members ended
constexpr DWORD ZU_LEN_NO_STRAY = 0x800000;           // no trailing stray data kept or appended
constexpr DWORD ZU_LEN_FLAGS = 0xE00000;

// Coding flag: computed sizes and lengths are not recomputed.
constexpr DWORD ZU_CODE_AS_IS = 0x100000;

// Most passes of the length encoder when the length field changes its size.
constexpr int32_t ZU_LEN_MAX_PASSES = 8;

namespace fieldtypes {

// The error of a length member that asks for more data than there is: code 61265 with the
// readable "insufficient or illegal binary data: '%s'=%s" text when start, end and the input
// lie on whole octets. shortForm: the "octets" form (covered range from the input's start).
CZuExceptionBitOctStr LengthBeyondData(const CZuDV* val, const CString& mbrName, int64_t n, bool shortForm,
                                       int64_t start, int64_t end, UINT inBits);

// The bit position that lies n units past start, for a length n read from the wire: n octets, or
// the size that sizeDep gives for n. A length that no input can hold (negative, too large for the
// size rule, or past what 64 bits count) gives INT64_MAX, so that it is past any input's end and
// nothing is multiplied beyond its range.
inline int64_t EndOfLength(int64_t start, int64_t n, const CZuDTDMembered::CSizeDep* sizeDep)
{
    if (n < 0 || start < 0) return INT64_MAX;
    if (sizeDep) {
        if (n > static_cast<int64_t>(UINT32_MAX)) return INT64_MAX;
        const int64_t size = sizeDep->ValToSize(static_cast<uint32_t>(n));
        if (size < 0 || size > INT64_MAX - start) return INT64_MAX;
        return start + size;
    }
    if (n > (INT64_MAX - start) / 8) return INT64_MAX;
    return start + n * 8;
}

// Makes a member that could not be decoded hold raw data: a value of the default placeholder
// type with an empty bit string.
void MakeEmptyRawData(const CZuDTD* dtd, CZuDV* mv);

} // namespace fieldtypes

// An integer whose value the owning wrapper computes: an unset value passes the constraint check.
class CAutoCalcInt : public CZuDTDInteger
{
public:
    CAutoCalcInt(BOOL confined, int32_t width, BOOL isUnsigned, int32_t order);
    CAutoCalcInt(const CAutoCalcInt& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const override;
};

class CWrappedInLen
{
public:
    struct CInnerTag
    {
    };
    // Conversion between the length value and the covered size, and the length value that
    // means "to the end of the data".
    struct CLenParms
    {
        CZuDTDMembered::CSizeDep* pSizeDep = nullptr; // not owned
        int64_t nWholeDataLen = -1;
    };

    explicit CWrappedInLen(DWORD flags);
    CWrappedInLen(const CWrappedInLen& src);
    virtual ~CWrappedInLen();
    CWrappedInLen& operator=(const CWrappedInLen&) = delete;

    // The wrapped kind's wire coding of the whole value.
    virtual void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CInnerTag = {}) const = 0;
    virtual void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                                CInnerTag = {}) const = 0;
    // The wrapped kind's decoding from member from on, the members before it decoded already
    // (all mandatory, ending at pos); false when the kind decodes only whole values.
    virtual bool DecodeInnerMbrsFrom(CZuDV* /*val*/, const CZuBitString& /*in*/, int32_t& /*pos*/, DWORD /*flags*/,
                                     int32_t /*from*/, CInnerTag = {}) const
    {
        return false;
    }
    // The structure part of the descriptor.
    virtual CZuDTDStruct* GetLenStruct() const = 0;

    // The wire coding with the length.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;

    // Builders.
    void AddLenMember(const CZuIdentified& ident, int32_t widthBits, int32_t pos, const char* firstCovered,
                      const char* lastCovered, int64_t wholeDataLen, CZuDTDMembered::CSizeDep* sizeDep, int32_t order);
    void SetLenMember(int32_t idx, CZuDTDMembered::CSizeDep* sizeDep);
    void SetLastMemberAsLen(CZuDTDMembered::CSizeDep* sizeDep);
    void SetLenRange(int32_t first, int32_t last);
    void SetLenRangeByNames(const char* first, const char* last);
    void SetWholeDataLen(int64_t value);

    // Accessors.
    int32_t GetLenMbrIdx() const;
    void GetCoveredRange(int32_t& first, int32_t& last) const;
    CZuDTDMembered::CSizeDep* GetLenCallback() const { return GetLenParms().pSizeDep; }
    const CLenParms& GetLenParms() const;
    BOOL HasLenMember() const { return !m_lenMbr.IsEmpty(); }

protected:
    // The member places that decoding reads, resolved from the member names for a member table.
    struct CLayout
    {
        uint64_t nStamp = 0; // GetMbrStamp() of the structure it was made for
        int32_t nCount = 0;
        int32_t nLen = -1;   // the length member, -1 without one
        int32_t nFirst = -1; // the first covered member (the one after the length member when unnamed)
        int32_t nLast = -1;  // the last covered member, -1 when unnamed
        int32_t nLead = -1;  // the last member of the leading pass
    };
    // Kept as CMbrName keeps its index (for the member table's stamp, made again when the names
    // change); a layout read on one thread stays valid while another makes a new one.
    [[gnu::always_inline]] const CLayout& GetLayout(const CZuDTDStruct* st) const
    {
        const CLayout* layout = m_pLayout.load(std::memory_order_acquire);
        if (layout && layout->nStamp == st->GetMbrStamp()) return *layout;
        return MakeLayout(st);
    }
    CLenParms& GetOrMakeLenParms();
    fieldtypes::CMbrName m_lenMbr;
    fieldtypes::CMbrName m_firstCovered;
    fieldtypes::CMbrName m_lastCovered;
    std::unique_ptr<CLenParms> m_pLenParms;
    fieldtypes::CMandatoryMbrs m_mandatory;
    // The wrapped kind is the plain structure: its decoding goes on after the leading members
    // only where the bounded input reads the same bits as the input.
    bool m_bPlainStructKind = false;

private:
    [[gnu::noinline]] const CLayout& MakeLayout(const CZuDTDStruct* st) const;
    void ForgetLayout() { m_pLayout.store(nullptr, std::memory_order_release); }
    mutable std::atomic<const CLayout*> m_pLayout{nullptr};
    mutable std::vector<std::unique_ptr<CLayout>> m_layouts; // under the lock of MakeLayout
};

// A structure kind T with a length member.
template <class T> class CWrapInLen : public T, public CWrappedInLen
{
public:
    explicit CWrapInLen(DWORD flags = 0) : CWrappedInLen(flags)
    {
        CZuDTD::AddFlags(flags & ZU_LEN_FLAGS);
        m_bPlainStructKind = std::is_same_v<T, CZuDTDStruct>;
    }
    CWrapInLen(const CWrapInLen& src) = default;

    void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CInnerTag) const override
    {
        T::EncodeValSpecific(val, out, flags);
    }
    void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags, CInnerTag) const override
    {
        T::DecodeValSpecific(val, in, pos, flags);
    }
    bool DecodeInnerMbrsFrom(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags, int32_t from,
                             CInnerTag) const override
    {
        if constexpr (std::is_same_v<T, CStructWithTrailingOpts>) {
            T::DecodeMbrsFrom(val, in, pos, flags, from);
            return true;
        } else if constexpr (std::is_same_v<T, CZuDTDStruct>) {
            // The plain structure decodes as the data-type system decodes a structure kind.
            if (CZuDTD::Kind() != ZuDTDKind::structure) return false;
            fieldtypes::DecodeStructMbrsFrom(this, val, in, pos, flags, from);
            return true;
        } else {
            return false;
        }
    }
    CZuDTDStruct* GetLenStruct() const override { return const_cast<CWrapInLen*>(this); }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override
    {
        CWrappedInLen::EncodeValSpecific(val, out, flags);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override
    {
        CWrappedInLen::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    BOOL HasLengthWrapper() const override { return HasLenMember(); }
};
