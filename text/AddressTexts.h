// IPv4 and IPv6 addresses written as text. Their values are octet strings of 4 or 16 octets; the
// IPv6 kind remembers how a received address was written (zero compression, leading zeros,
// letter case; noted and reapplied by the field-type library's IPv6 text functions) and writes
// it that way again with the kept form.
#pragma once

#include "text/TextType.h"

// An octet-string descriptor with the text entry points of a text kind.
class CTextAddressBase : public CZuDTDOctetStr, public CZuTextType
{
public:
    explicit CTextAddressBase(int32_t octets) : CZuTextType(8), m_nOctets(octets) {}
    CTextAddressBase(const CTextAddressBase& src)
        : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDOctetStr(src), CZuTextType(src),
          m_nOctets(src.m_nOctets)
    {
    }
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // The address from a text (the system's conversion); false leaves the octets unchanged.
    BOOL AddressFromText(const char* text, CZuDV* val) const;
    // The standard text of an address value (dotted decimal, or RFC 5952 for IPv6).
    static CString AddressText(const CZuDV* val);

protected:
    int32_t m_nOctets;
};

class CTextIPv4Address : public CTextAddressBase
{
public:
    CTextIPv4Address() : CTextAddressBase(4) {}
    CTextIPv4Address(const CTextIPv4Address& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    ZU_TEXT_KIND_COMMON(CTextIPv4Address, CZuDTDOctetStr)
    static CTextIPv4Address* Shared();
};

class CTextIPv6Address : public CTextAddressBase
{
public:
    // How a received address was written: the compression style (0 zeros written out, 1 the
    // standard form, 2 a trailing "::0", 3 a single zero group compressed) and leading zeros.
    class CXSenderOpts : public CZuTextType::CXSenderOpts
    {
    public:
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        int32_t m_nStyle = 1;
        int32_t m_nLeadingZeros = 0;
    };

    CTextIPv6Address() : CTextAddressBase(16) {}
    CTextIPv6Address(const CTextIPv6Address& src) = default;
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
    ZU_TEXT_KIND_COMMON(CTextIPv6Address, CZuDTDOctetStr)
    static CTextIPv6Address* Shared();
};

// The process-wide address text types, made on first use.
inline CTextIPv4Address* ZuGetTextIPv4Address()
{
    return CTextIPv4Address::Shared();
}
inline CTextIPv6Address* ZuGetTextIPv6Address()
{
    return CTextIPv6Address::Shared();
}
