// The 3GPP access point name (TS 23.003): labels, each a length octet and its characters, shown
// and typed as one dotted text. A type built with the dotted-form flag also accepts the name as
// plain dotted text ended by a zero octet, and sends it so again when it was received so.
#pragma once

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include "datatypes/model/DVKinds.h"

class C3GPPAPN : public CSpreadArray
{
public:
    // The value's sender flag (and encoding option) of the dotted form.
    static constexpr DWORD dottedFormFlag = 0x800;

    explicit C3GPPAPN(int32_t dottedForm);
    C3GPPAPN(const C3GPPAPN& src);

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    void CheckDef() const override {}
    BOOL IsPrimitive() const override { return TRUE; }
    CString GetKindDescr() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    CZuDTDArray* AsArray() override { return this; }

    // Types with an editable overall text value answer yes.
    BOOL HasOverallTextValue() const { return TRUE; }

    // The labels joined by ".".
    static CString GetAPNText(const CZuDVArray* val);
    // The labels cut from the text at each "."; a trailing dot adds no empty label.
    static void SetAPNText(CZuDVArray* val, const char* text);
    // Whether the value was received in the dotted form.
    static bool IsDotted(const CZuDV* val);

    // The program-wide instance without the dotted form.
    static C3GPPAPN* GetShared();

    int32_t m_nDottedForm;
};

class C3GPPAPNValBase
{
public:
    virtual ~C3GPPAPNValBase() = default;
};

class C3GPPAPNVal : public CZuDVArray, public C3GPPAPNValBase
{
public:
    C3GPPAPNVal(C3GPPAPN* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override { return "APN"; }
};

class C3GPPAPNFieldVal : public CZuDVArrayField, public C3GPPAPNValBase
{
public:
    C3GPPAPNFieldVal(C3GPPAPN* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                     int32_t bitOffset);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override { return "APN"; }
};
