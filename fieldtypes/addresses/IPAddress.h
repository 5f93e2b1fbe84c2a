// IP address types: fixed-size octet strings whose values print and parse addresses in their
// usual text forms and name the special-purpose range an address falls into; an IPv6 prefix
// of variable length; a union of an address of either family. Also the two functions with
// which the text-protocol IPv6 address type notes how a peer wrote an address and writes it
// the same way again.
#pragma once

#include "fieldtypes/sizes/FixedSizeStrings.h"

class CIPAddressVal;

class CIPAddress : public CFixedSizeOctetStr
{
public:
    // One special-purpose range: its name (the identification's id), the prefix bits, and
    // whether the range names one address.
    struct CSpecRange
    {
        CZuIdentified ident;
        CZuBitString prefix;
        int32_t host = 0;
        // Whether an address (its octets) lies in the range.
        bool Contains(const CZuBitString& address) const;
    };
    using CSpecRanges = CArrayEx<CSpecRange>;

    explicit CIPAddress(int32_t size);
    CIPAddress(const CIPAddress& src) = default;

    // The special-range table of the address family.
    virtual const CSpecRanges& GetSpecRanges() const = 0;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;

    // Whether the size constraint permits a size (in octets), and the smallest permitted size.
    bool PermitsSize(int32_t size) const;
    int32_t GetSmallestSize() const;
    // Whether the size 0 is permitted explicitly (IPv6 prefixes).
    bool PermitsEmpty() const { return PermitsSize(0); }

protected:
    // Adds an entry to a range table from its text and prefix length.
    static void AddSpecRange(CSpecRanges& table, const CIPAddress& type, const char* text, int32_t prefixLen,
                             const char* name);
    // Makes the host entries (but the unspecified address) named values of this type.
    void AddHostNamedVals(const CSpecRanges& table);
};

class CIPv4Address : public CIPAddress
{
public:
    explicit CIPv4Address(BOOL withNamedVals = TRUE);
    CIPv4Address(const CIPv4Address& src) = default;
    const CSpecRanges& GetSpecRanges() const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CIPv4Address* GetShared();
    // The IPv4 table (filled on the first construction).
    static const CSpecRanges& Table();
};

class CIPv6Address : public CIPAddress
{
public:
    CIPv6Address();
    CIPv6Address(const CIPv6Address& src) = default;
    const CSpecRanges& GetSpecRanges() const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CIPv6Address* GetShared();
    static const CSpecRanges& Table();
};

class CIPv6AddressPrefix : public CIPv6Address
{
public:
    explicit CIPv6AddressPrefix(int32_t restOfData);
    CIPv6AddressPrefix(const CIPv6AddressPrefix& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CIPv6AddressPrefix* GetShared();

    int32_t restOfData;
};

class CIPv46Address : public CZuDTDUnion
{
public:
    CIPv46Address();
    CIPv46Address(const CIPv46Address& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    static CIPv46Address* GetShared();
};

class CIPAddressVal : public CZuDVOctetStr
{
public:
    // The descriptor is an IP address type or any other octet-string type whose permitted sizes
    // say which address forms its values take (4: IPv4, 16: IPv6).
    CIPAddressVal(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    CIPAddressVal(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                  int32_t bitOffset);

    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    using CZuDVOctetStr::ToVariant;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override;

    // The address text: dotted for 4 octets (when allowed), RFC 5952 for 16, else empty.
    CString GetAddrText() const;
    // Parses an address text; rangeError tells a dotted text with a part above 255.
    bool TryParse(const char* text, bool& rangeError);
    // Converts an address text by the permitted sizes: true when converted; partAbove255 (when
    // given) tells that a dotted text had a part above 255. On failure the value is unchanged.
    bool FromStr(const char* text, bool* partAbove255 = nullptr);

    const CZuDTDOctetStr* GetAddressDTD() const { return m_pAddressDTD; }
    int32_t m_nDotted;

protected:
    const CZuDTDOctetStr* m_pAddressDTD;
};

// Notes how a received IPv6 text differs from the standard form of its value: the zero-run
// mode (0 written out, 1 standard, 2 trailing "::0", 3 one zero group compressed), padded
// groups and letter case. The caller presets mode 1 and the others 0.
void DetectIPv6AddrFormattingPeculiarities(const char* text, const CZuDV* val, int32_t& mode, int32_t& padding,
                                           int32_t& hasLower, int32_t& hasUpper);
// Rewrites the standard text of an IPv6 value in the noted way.
void ApplyIPv6AddrFormattingPeculiarities(CString& text, const CZuDV* val, int32_t mode, int32_t padding);
