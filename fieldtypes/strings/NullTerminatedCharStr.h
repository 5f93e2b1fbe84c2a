// Character strings ended by a zero terminator: fixed-width character units, optionally a
// terminator narrower than a unit (a unit whose first t bits are zero ends the string), and
// optionally a field of fixed size padded with zeros. A string received without a terminator is
// sent again without one under "Preserve".
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

class CNullTerminatedCharStr : public CZuDTDCharStr
{
public:
    // Sender options of a decoded value: whether it arrived without a terminator.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override;

        bool m_bWithoutTerminator = false;
    };

    // terminatorBits -1: one unit; fixedSize -1: none.
    CNullTerminatedCharStr(int32_t bitsPerUnit, int32_t order, BOOL option20, int32_t terminatorBits,
                           int32_t fixedSize);
    CNullTerminatedCharStr(const CNullTerminatedCharStr& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override;

    // The program-wide instance: 8-bit units, one-unit terminator, no fixed size.
    static CNullTerminatedCharStr* GetShared();

    int32_t m_nTerminatorBits;
    int32_t m_nFixedSize;
};
