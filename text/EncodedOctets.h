// Octets carried as text: base64, one octet as two characters, three octets as four characters,
// a character string travelling as base64, and raw octets one character per octet.
#pragma once

#include "text/ScalarKinds.h"

inline constexpr auto ZU_ERR_TXT_BINARY_OCTETS = ZuErr::binaryOctetsEncodeError;

class CTextTypeEncodedOctetStr : public CZuDTDOctetStr, public CZuTextType
{
public:
    CTextTypeEncodedOctetStr() : CZuTextType(8) {}
    CTextTypeEncodedOctetStr(const CTextTypeEncodedOctetStr& src)
        : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDOctetStr(src), CZuTextType(src),
          m_nPadChar(src.m_nPadChar)
    {
    }
    virtual int32_t GetGroupOctets() const = 0;
    virtual int32_t GetGroupChars() const = 0;
    virtual int32_t DigitToChar(int32_t digit) const = 0;
    virtual int32_t CharToDigit(int32_t code) const = 0;

    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    // Encodes octets (no value needed): the content characters with padding, no elements.
    void EncodeOctets(const BYTE* data, size_t count, CZuCharString& out) const;
    // Size operations of the builders; answer the size constraint found or extended.
    CZuDCSize* AddSize(uint32_t size);
    CZuDCSize* AddSizeRange(uint32_t lo, uint32_t hi);
    void SetPadChar(int32_t c) { m_nPadChar = c; }
    int32_t GetBitsPerChar() const { return GetGroupOctets() * 8 / GetGroupChars(); }
    void GetSizeBounds(int32_t& minSize, int32_t& maxSize) const;

protected:
    mutable CZuOnceFlag m_sizeOnce;
    mutable int32_t m_nMinSize = 0;
    mutable int32_t m_nMaxSize = -1;
    int32_t m_nPadChar = 0;
};

class CBase64EncodedOctetStr : public CTextTypeEncodedOctetStr
{
public:
    CBase64EncodedOctetStr() { m_nPadChar = '='; }
    CBase64EncodedOctetStr(const CBase64EncodedOctetStr& src) = default;
    int32_t GetGroupOctets() const override { return 3; }
    int32_t GetGroupChars() const override { return 4; }
    int32_t DigitToChar(int32_t digit) const override;
    int32_t CharToDigit(int32_t code) const override;
    ZU_TEXT_KIND_COMMON(CBase64EncodedOctetStr, CZuDTDOctetStr)
    static CBase64EncodedOctetStr* Shared();
};

class C1B2IEncodedOctetStr : public CTextTypeEncodedOctetStr
{
public:
    C1B2IEncodedOctetStr() = default;
    C1B2IEncodedOctetStr(const C1B2IEncodedOctetStr& src) = default;
    int32_t GetGroupOctets() const override { return 1; }
    int32_t GetGroupChars() const override { return 2; }
    int32_t DigitToChar(int32_t digit) const override { return digit | 0x40; }
    int32_t CharToDigit(int32_t code) const override { return (code & 0x40) ? (code & 0x0F) : -1; }
    ZU_TEXT_KIND_COMMON(C1B2IEncodedOctetStr, CZuDTDOctetStr)
    static C1B2IEncodedOctetStr* Shared();
};

class C3B4IEncodedOctetStr : public CTextTypeEncodedOctetStr
{
public:
    C3B4IEncodedOctetStr() = default;
    C3B4IEncodedOctetStr(const C3B4IEncodedOctetStr& src) = default;
    int32_t GetGroupOctets() const override { return 3; }
    int32_t GetGroupChars() const override { return 4; }
    int32_t DigitToChar(int32_t digit) const override { return digit | 0x40; }
    int32_t CharToDigit(int32_t code) const override { return (code & 0x40) ? (code & 0x3F) : -1; }
    ZU_TEXT_KIND_COMMON(C3B4IEncodedOctetStr, CZuDTDOctetStr)
    static C3B4IEncodedOctetStr* Shared();
};

// A character string whose 8-bit codes travel as base64.
class CBase64EncodedTextStr : public CZuTextTypeStr
{
public:
    CBase64EncodedTextStr() : CZuTextTypeStr(8, FALSE) { AllowAllChars(); }
    CBase64EncodedTextStr(const CBase64EncodedTextStr& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    void AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                 int32_t prepend) override
    {
        m_codec.AddElem(ident, rule, optional, kind, prepend);
    }
    ZU_TEXT_KIND_COMMON(CBase64EncodedTextStr, CZuDTDCharStr)
    void AddSize(uint32_t size);
    void AddSizeRange(uint32_t lo, uint32_t hi);
    static CBase64EncodedTextStr* Shared();

protected:
    CBase64EncodedOctetStr m_codec;
};

// Octets written as one character each (a body).
class CBinaryOctetsInTextProtocol : public CZuDTDOctetStr, public CZuTextType
{
public:
    explicit CBinaryOctetsInTextProtocol(int32_t width = 8) : CZuTextType(width) {}
    CBinaryOctetsInTextProtocol(const CBinaryOctetsInTextProtocol& src)
        : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDOctetStr(src), CZuTextType(src)
    {
    }
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CBinaryOctetsInTextProtocol, CZuDTDOctetStr)
    static CBinaryOctetsInTextProtocol* Shared();
};
