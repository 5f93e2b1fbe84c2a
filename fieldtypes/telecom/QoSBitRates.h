// The coded quantities of the 3GPP TS 24.008 quality-of-service element: the bit-rate octet, its
// extended and extended-2 octets and the 6-bit transfer delay. The wire value is the code; the
// display adds the quantity ("%d kbps", "%d Mbps", "%d ms"), and named values and ranges
// describe the coding.
#pragma once

#include "fieldtypes/numbers/PresentedIntegers.h"
#include "fieldtypes/wrappers/StructKinds.h"

class C3GPPBitRate : public CIntegerWithFormula
{
public:
    C3GPPBitRate();
    C3GPPBitRate(const C3GPPBitRate& src) = default;
    CString FormatFormula(int64_t code) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    static C3GPPBitRate* GetShared();
};

class C3GPPBitRateEx : public CIntegerWithFormula
{
public:
    C3GPPBitRateEx();
    C3GPPBitRateEx(const C3GPPBitRateEx& src) = default;
    CString FormatFormula(int64_t code) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    static C3GPPBitRateEx* GetShared();
};

class C3GPPBitRateEx2 : public CIntegerWithFormula
{
public:
    C3GPPBitRateEx2();
    C3GPPBitRateEx2(const C3GPPBitRateEx2& src) = default;
    CString FormatFormula(int64_t code) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    static C3GPPBitRateEx2* GetShared();
};

class C3GPPTransferDelay : public CIntegerWithFormula
{
public:
    C3GPPTransferDelay();
    C3GPPTransferDelay(const C3GPPTransferDelay& src) = default;
    CString FormatFormula(int64_t code) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    static C3GPPTransferDelay* GetShared();
};
