// Identifier-wrapped structures: one member carries a fixed identifier value (an option type, a
// frame type, the identifier of an information element). Encoding is the wrapped kind's own;
// decoding decodes the structure and rejects a value whose identifier member holds another
// number (61313), so that a container trying alternatives learns that this one does not match.
//
// The behaviour lives in the abstract mixin CWrappedInId; CWrapInId<T> joins it with a
// structure kind T (which may itself be a wrapper, CWrapInLen<...>).
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

inline constexpr auto ZU_ERR_UNRECOGNIZED_ID = ZuErr::unrecognizedParameters;
inline constexpr auto ZU_ERR_MISSING_MANDATORY = ZuErr::mandatoryMemberMissing;
// Coding flag that a TLV container sets while it decodes one information element; identifier
// wrappers keep it from their members.
constexpr DWORD ZU_CODE_IN_TLV = 0x10000;

namespace fieldtypes {

// "%d dec (%.2X hex)" of the low 32 bits of an identifier; lower-case hex digits while the
// lower-case text style is on (upperHex false: always lower case).
CString IdentifierText(int64_t n, bool upperHex = true);

} // namespace fieldtypes

class CWrappedInId
{
public:
    struct CInnerTag
    {
    };

    CWrappedInId() = default;
    CWrappedInId(const CWrappedInId& src) = default;
    virtual ~CWrappedInId() = default;
    CWrappedInId& operator=(const CWrappedInId&) = delete;

    // The wrapped kind's wire decoding.
    virtual void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                                CInnerTag = {}) const = 0;
    // The structure part of the descriptor.
    virtual CZuDTDStruct* GetIdStruct() const = 0;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;

    // Adds an unsigned integer member of the width, confined to the one named value (the
    // identifier value with its name), with that value as default, at pos (-1: last), and makes
    // it the identifier member.
    void AddIdMember(const CZuIdentified& ident, int64_t value, int32_t widthBits, const CZuIdentified& valueName,
                     int32_t pos = -1);
    // idx >= 0: that member (which carries a default value) becomes the identifier member and
    // its default the identifier value. -1: no identifier member; with remove the former one
    // is removed from the structure.
    void SetIdMember(int32_t idx, BOOL remove);
    void SetLastMemberAsId() { SetIdMember(GetIdStruct()->GetMbrCount() - 1, TRUE); }

    // Accessors read by the containers.
    int32_t GetIdMbrIdx() const { return m_idMbr.Resolve(GetIdStruct()); }
    BOOL HasIdMember() const { return !m_idMbr.IsEmpty(); }
    // The identifier value, -1 without an identifier member.
    int64_t GetIdValue() const { return HasIdMember() ? m_nIdValue : -1; }
    // The integer type of the identifier member, or null.
    CZuDTDInteger* GetIdDTD() const;
    // The summed minimum encoded sizes of the members before the identifier member.
    int32_t GetIdBitOffset() const;

protected:
    fieldtypes::CMbrName m_idMbr;
    int64_t m_nIdValue = 0;
};

// A structure kind T with an identifier member.
template <class T> class CWrapInId : public T, public CWrappedInId
{
public:
    template <class... A> explicit CWrapInId(A&&... args) : T(std::forward<A>(args)...) {}
    CWrapInId(const CWrapInId& src) = default;

    void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                        CWrappedInId::CInnerTag) const override
    {
        T::DecodeValSpecific(val, in, pos, flags);
    }
    CZuDTDStruct* GetIdStruct() const override { return const_cast<CWrapInId*>(this); }

    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override
    {
        CWrappedInId::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

// The identifier- and length-wrapped structure under a shorter name.
template <class T> class CWrapInLenAndId : public CWrapInId<CWrapInLen<T>>
{
public:
    template <class... A> explicit CWrapInLenAndId(A&&... args) : CWrapInId<CWrapInLen<T>>(std::forward<A>(args)...) {}
    CWrapInLenAndId(const CWrapInLenAndId& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};
