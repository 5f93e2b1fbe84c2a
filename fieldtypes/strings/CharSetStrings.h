// Character strings whose units are not plain character codes: indexes into a small character
// set (6-bit, the GSM 7-bit default alphabet, printable ASCII, ISO 8859-5 Cyrillic shown in code
// page 1251), and double-byte strings in which a character takes one or two octets by the lead
// bytes of code page 932 or 949. Both show and read every character through their own escapes.
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

class CStringWithCharSet : public CZuDTDCharStr
{
public:
    // charSet 1 to 4 (others: no set); toEnd: the string takes every whole unit to the data's end.
    CStringWithCharSet(int32_t charSet, int32_t bitsPerUnit, int32_t toEnd, int32_t order);
    CStringWithCharSet(const CStringWithCharSet& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    void* GetKindExtra() const override { return const_cast<CStringWithCharSet*>(this); }
    CString CharToText(DWORD code, DWORD dispFlags) const override;
    int32_t NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const override;

    // The character of an index in the set, or -1 for none.
    int32_t CharOf(DWORD index) const;
    // The number of indexes of the set.
    uint64_t IndexCount() const;

    int32_t m_nCharSet;
    int32_t m_nToEnd;
};

class CStringWithVariableCharWidth : public CZuDTDCharStr
{
public:
    // mode 0: code page 932 lead bytes; 1: code page 949; other: every octet leads.
    CStringWithVariableCharWidth(int32_t mode, int32_t toEnd);
    CStringWithVariableCharWidth(const CStringWithVariableCharWidth& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    void* GetKindExtra() const override { return const_cast<CStringWithVariableCharWidth*>(this); }
    CString CharToText(DWORD code, DWORD dispFlags) const override;
    int32_t NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const override;

    bool IsLeadByte(DWORD octet) const;

    int32_t m_nMode;
    int32_t m_nToEnd;
};
