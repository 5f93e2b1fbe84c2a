// Padded structures: the encoding of a structure is followed by as many padding bits as reach
// the next multiple of an alignment unit, measured from the structure's start or from the
// start of the data. The padding is produced and consumed by the structure itself, or held by
// its last member (a bit or octet string whose size becomes the padding length). Tolerant
// padding accepts padding cut short by the end of the data ("(tolerable)") and replays the
// shorter padding; received padding content that differs from the pad value is replayed too
// (both with "Preserve").
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"
#include <mutex>

// Padding flags.
constexpr DWORD ZU_PAD_ABSOLUTE = 0x01;      // measured from the start of the bit string
constexpr DWORD ZU_PAD_IN_LAST_MBR = 0x02;   // the last member holds the padding
constexpr DWORD ZU_PAD_TOLERANT = 0x04;      // short padding at the end of the data accepted
constexpr DWORD ZU_PAD_MBR_IN_BITS = 0x08;   // set on first use: the last member's size counts bits
constexpr DWORD ZU_PAD_MBR_IN_OCTETS = 0x10; // set on first use: the last member's size counts octets
constexpr DWORD ZU_PAD_ZERO_FILLED = 0x20;   // padding field types: new values start zero-filled

// Coding flag "Preserve": decoding records sender options, encoding reproduces them.
constexpr DWORD ZU_CODE_PRESERVE = 0x2000;

class CPaddingParms
{
public:
    CPaddingParms(int32_t alignUnit, DWORD flags, int32_t bitOrder, BYTE padValue, int32_t alignOffset)
        : m_nAlignUnit(alignUnit), m_nAlignOffset(alignOffset), m_nBitOrder(bitOrder), m_nPadValue(padValue),
          m_dwPadFlags(flags)
    {
    }
    CPaddingParms(const CPaddingParms& src)
        : m_nAlignUnit(src.m_nAlignUnit), m_nAlignOffset(src.m_nAlignOffset), m_nBitOrder(src.m_nBitOrder),
          m_nPadValue(src.m_nPadValue), m_dwPadFlags(src.GetPadFlags())
    {
    }
    CPaddingParms& operator=(const CPaddingParms&) = delete;

    // The padding length for content from start to end (bits).
    uint32_t PadLen(uint32_t start, uint32_t end) const
    {
        if (m_nAlignUnit == 0) return 0;
        const uint32_t unit = static_cast<uint32_t>(m_nAlignUnit);
        const uint32_t r = (static_cast<uint32_t>(m_nAlignOffset) + end - start) % unit;
        return r ? unit - r : 0;
    }
    DWORD GetPadFlags() const { return __atomic_load_n(&m_dwPadFlags, __ATOMIC_ACQUIRE); }
    // Fills in the kind bits 0x08 / 0x10 of the last member once (flag 0x02 only); decoding
    // may run on several threads.
    void EnsureMbrKindBits(const CZuDTDMembered* st) const;

    int32_t m_nAlignUnit;
    int32_t m_nAlignOffset;
    int32_t m_nBitOrder;
    uint64_t m_nPadValue;

protected:
    mutable DWORD m_dwPadFlags;
    mutable std::once_flag m_kindOnce;
};

class CPadded : public CPaddingParms
{
public:
    struct CInnerTag
    {
    };
    // What a tolerant decoding found, kept with the value for sending it again.
    class CXSenderOptsPadded
    {
    public:
        virtual ~CXSenderOptsPadded() = default;
        int32_t m_nRecordedSize = -1;    // padding bits found, -1 none
        uint64_t m_nRecordedContent = 0; // padding content when it differed from the pad value
    };
    class CXSenderOpts : public CZuDTD::CXSenderOpts, public CXSenderOptsPadded
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
    };

    CPadded(int32_t alignUnit, DWORD flags, int32_t bitOrder, BYTE padValue, int32_t alignOffset)
        : CPaddingParms(alignUnit, flags, bitOrder, padValue, alignOffset)
    {
    }
    CPadded(const CPadded& src) = default;
    virtual ~CPadded() = default;

    virtual void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CInnerTag = {}) const = 0;
    virtual void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                                CInnerTag = {}) const = 0;
    virtual CZuDTDStruct* GetPadStruct() const = 0;
    // The value without its padding, under the names the DNS definitions use: the inner coding.
    void EncodeUnpadded(const CZuDV* val, CZuBitString& out, DWORD flags) const { EncodeInnerVal(val, out, flags); }
    void DecodeUnpadded(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
    {
        DecodeInnerVal(val, in, pos, flags);
    }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;

private:
    int64_t CurrentMbrLen(const CZuDVStructured* sv, DWORD flags) const;
    CZuDV* PrepareMbr(CZuDVStructured* sv, uint32_t& p, DWORD flags) const;
};

// A structure kind T followed by padding.
template <class T> class CPad : public T, public CPadded
{
public:
    using CXSenderOpts = CPadded::CXSenderOpts;
    CPad(int32_t alignUnit = 0, DWORD flags = 0, int32_t bitOrder = 0, BYTE padValue = 0, int32_t alignOffset = 0)
        : CPadded(alignUnit, flags, bitOrder, padValue, alignOffset)
    {
    }
    CPad(const CPad& src) = default;

    void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CPadded::CInnerTag) const override
    {
        T::EncodeValSpecific(val, out, flags);
    }
    void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                        CPadded::CInnerTag) const override
    {
        T::DecodeValSpecific(val, in, pos, flags);
    }
    CZuDTDStruct* GetPadStruct() const override { return const_cast<CPad*>(this); }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override
    {
        CPadded::EncodeValSpecific(val, out, flags);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override
    {
        CPadded::DecodeValSpecific(val, in, pos, flags);
    }
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};
