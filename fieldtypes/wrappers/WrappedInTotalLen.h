// Total-length wrapper: one member holds the length in octets of the whole structure, counted
// from its first bit. Encoding fills it in after everything else; decoding bounds the structure
// by it (0: no total length given), and bits left inside the bound become trailing stray data.
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

#include <atomic>

class CWrappedInTotalLen
{
public:
    struct CInnerTag
    {
    };

    CWrappedInTotalLen() = default;
    CWrappedInTotalLen(const CWrappedInTotalLen& src) : m_nTotalLenMbr(src.m_nTotalLenMbr) {}
    virtual ~CWrappedInTotalLen() = default;
    CWrappedInTotalLen& operator=(const CWrappedInTotalLen&) = delete;

    virtual void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CInnerTag = {}) const = 0;
    virtual void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                                CInnerTag = {}) const = 0;
    virtual CZuDTDStruct* GetTotalLenStruct() const = 0;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;

    // The total-length member (-1: none); it is marked automatically calculated.
    void SetTotalLenMember(int32_t idx);
    void SetLastMemberAsTotalLen();
    int32_t GetTotalLenMbrIdx() const { return m_nTotalLenMbr; }

protected:
    int32_t m_nTotalLenMbr = -1;

private:
    // The general decoding: the members up to the total length first, then the whole structure
    // again, bounded by it.
    void DecodeReadingLeadFirst(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;
    // Where the total-length member begins when it and every member before it are mandatory and
    // of one size each time (plain integers or plain structures of them): its bit offset from the
    // structure's start, kept with the member count it was found for; -1 for other structures.
    int32_t LeadingFixedBits(const CZuDTDStruct* st) const;
    mutable std::atomic<int64_t> m_leadBits{-1};
};

template <class T> class CWrapInTotalLen : public T, public CWrappedInTotalLen
{
public:
    explicit CWrapInTotalLen(DWORD flags = 0) : T(flags) {}
    CWrapInTotalLen(const CWrapInTotalLen& src) = default;

    void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CWrappedInTotalLen::CInnerTag) const override
    {
        T::EncodeValSpecific(val, out, flags);
    }
    void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                        CWrappedInTotalLen::CInnerTag) const override
    {
        T::DecodeValSpecific(val, in, pos, flags);
    }
    CZuDTDStruct* GetTotalLenStruct() const override { return const_cast<CWrapInTotalLen*>(this); }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override
    {
        CWrappedInTotalLen::EncodeValSpecific(val, out, flags);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override
    {
        CWrappedInTotalLen::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    BOOL HasLengthWrapper() const override { return m_nTotalLenMbr >= 0; }
};
