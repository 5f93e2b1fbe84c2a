// Telephony digit strings: arrays of small unsigned integers, one per digit (4-bit telephony BCD
// as a rule), that are also shown, typed and passed to scripts as one digit text such as 262 or
// 1234*#. A digit array may pad an odd number of nibbles with a filler digit and remembers a
// filler it received that differs from the configured one, so that "Preserve" sends it again.
// The mobile network code of 3GPP TS 24.008 and the PLMN identity (MCC and MNC, three octets)
// are built on it.
#pragma once

#include "fieldtypes/telecom/MobileCountryCode.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include "datatypes/model/DVKinds.h"

class CArrayOfDigits : public CZuDTDArray
{
public:
    // Sender options of a decoded value: the filler digit it arrived with.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override;

        int64_t m_nReceivedFiller = -1; // -1: none recorded
    };

    // The digit width is the element's bit width. filler -1 writes all ones.
    CArrayOfDigits(CZuDTD* elementDTD, int32_t fillToEnd, int64_t filler, int32_t addFiller, int32_t skipFiller,
                   int32_t evenDefault);
    CArrayOfDigits(const CArrayOfDigits& src);

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    void CheckDef() const override {}
    BOOL IsPrimitive() const override { return TRUE; }
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    // A clone keeps the digit settings (a digit array, not a plain array).
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override;
    CZuDTDArray* AsArray() override { return this; }

    // Types with an editable overall text value answer yes.
    BOOL HasOverallTextValue() const { return TRUE; }

    // The display character(s) of one digit value, by the element's named values.
    CString DigitChar(uint64_t v) const;
    // The digit text of a value; an undefined digit shows as "{[undefined]}".
    CString GetDigitText(const CZuDVArray* val) const;
    // Parses a digit text into the value; false at the first character that is no digit.
    BOOL SetDigitText(CZuDVArray* val, const char* text) const;

    int32_t m_nFillToEnd;
    int32_t m_nDigitWidth;
    int64_t m_nFiller;
    int32_t m_nAddFiller;
    int32_t m_nSkipFiller;
    int32_t m_nEvenDefault;
};

class CArrayOfDigitsValBase
{
public:
    virtual ~CArrayOfDigitsValBase() = default;
};

class CArrayOfDigitsVal : public CZuDVArray, public CArrayOfDigitsValBase
{
public:
    CArrayOfDigitsVal(CArrayOfDigits* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override { return "digits"; }
};

class CArrayOfDigitsFieldVal : public CZuDVArrayField, public CArrayOfDigitsValBase
{
public:
    CArrayOfDigitsFieldVal(CArrayOfDigits* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                           int32_t bitOffset);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override { return "digits"; }
};

// The mobile network code of 3GPP TS 24.008: two or three digits in 12 bits,
// [digit 3 or 0xF][digit 1][digit 2].
class CGSMMNC : public CArrayOfDigits
{
public:
    explicit CGSMMNC(int32_t order);
    CGSMMNC(const CGSMMNC& src) = default;

    // Encoding first cuts the value itself to 3 digits or fills it with 0 to 2 digits.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // The program-wide instance with digit order 1.
    static CGSMMNC* GetShared();

    int32_t m_nOrder;
};

// The PLMN identity of 3GPP TS 24.008: members "MCC" and "MNC", three octets.
class CGSM_MCC_MNC : public CZuDTDStruct
{
public:
    CGSM_MCC_MNC();
    CGSM_MCC_MNC(const CGSM_MCC_MNC& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    static CGSM_MCC_MNC* GetShared();
};
