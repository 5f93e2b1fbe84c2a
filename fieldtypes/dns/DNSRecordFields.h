// Field types of DNS resource records: the record itself (a length-wrapped structure whose RDATA
// member is optional for decoding but required by its constraint, and that tolerates an empty
// RDATA), the NSEC-style type bit map shown as type names, the NXT type bit map that takes the
// rest of the data, the extended RCODE without named-value decoration, and the A6 address suffix
// whose size follows the sibling prefix length. The bit maps and the suffix carry a size
// constraint of their own as their last constraint set. The DNS definitions build them into their
// message types.
#pragma once

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

// The mnemonic of a resource-record type (empty for type 0), or null when the type has none.
const char* ZuDNSTypeName(uint32_t type);

// The descriptor's sized face (null for null or for kinds without a size).
CZuDTDSized* ZuAsSized(CZuDTD* dtd);

// The value's size (bits of a bit string, octets of an octet string, elements of an array) must be
// a multiple of the divisor.
class CSizeDivisibleBy : public CZuDC
{
public:
    explicit CSizeDivisibleBy(uint32_t divisor) : m_nDivisor(divisor) {}
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // The conforming slot of the constraint: Enforce.
    BOOL Conform(CZuDV* val) override { return Enforce(val); }
    // Rounds the size down to a multiple of the divisor (the bits beyond are dropped); answers 1.
    BOOL Enforce(CZuDV* val);
    // "size must be divisible by " and the divisor in decimal.
    void Describe(CZuFormattedList& out) const override;
    uint32_t GetDivisor() const { return m_nDivisor; }

private:
    uint32_t m_nDivisor;
};

// One resource record: NAME, TYPE, CLASS, TTL, RDLENGTH, RDATA, with RDLENGTH covering RDATA.
class CDNSRecord : public CWrapInLen<CZuDTDStruct>
{
public:
    explicit CDNSRecord(DWORD flags = 0) : CWrapInLen<CZuDTDStruct>(flags) {}
    CDNSRecord(const CDNSRecord& src) = default;
    // The length-wrapped decoding; when it runs out of data while RDLENGTH is 0, the RDATA
    // member is made absent and the record ends after RDLENGTH without error.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // Appends RDATA right after RDLENGTH: an optional member without default that every new
    // record value gets, and that the structure's inner-subtyping constraint requires.
    void AddRDATAMbr(const CZuIdentified& ident, CZuDTD* type);

    int32_t m_nRDataIdx = -1; // the RDATA member; the member before it is RDLENGTH
};

// The "Bit Maps" of an NSEC-style type bit map block, next to its 8-bit "Window Block". Its size
// must be a whole number of octets.
class CDNSFlagBits : public CZuDTDBitStr
{
public:
    CDNSFlagBits();
    // Shares the size constraint of the source.
    CDNSFlagBits(const CDNSFlagBits& src) = default;
    // Replaces the line by " (" the names of the set types, ", " between them ")" when any set
    // type has a name; leaves it as it is otherwise.
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    // A new value starts with a size divisible by 8.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    // The own constraint sets, then the size constraint.
    int32_t GetCount() const override;
    CZuDC* GetAt(int32_t i) const override;

    // The shared descriptor, made on first use.
    static CDNSFlagBits* Default();

private:
    std::shared_ptr<CSizeDivisibleBy> m_pSizeDC;
};

// The "type bit map" of the NXT RDATA: every bit to the end of the data, a whole number of octets.
class CSpreadBitStrWholeOcts : public CSpreadBitStr
{
public:
    CSpreadBitStrWholeOcts();
    CSpreadBitStrWholeOcts(const CSpreadBitStrWholeOcts& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    int32_t GetCount() const override;
    CZuDC* GetAt(int32_t i) const override;

    static CSpreadBitStrWholeOcts* Default();

private:
    std::shared_ptr<CSizeDivisibleBy> m_pSizeDC;
};

// A 16-bit extended RCODE (the error of a TSIG record): named values without decoration.
class CDNSExtendedRCODE : public CZuDTDInteger
{
public:
    CDNSExtendedRCODE(BOOL namedOnly = FALSE, int32_t width = 16, BOOL isUnsigned = TRUE, int32_t order = 0)
        : CZuDTDInteger(namedOnly, width, isUnsigned, order)
    {
    }
    CDNSExtendedRCODE(const CDNSExtendedRCODE& src) = default;
    // Adds nothing: neither encoding positions nor the name of a named value.
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

// The address suffix of an A6 record: ceil((128 - "Prefix len") / 8) octets.
class CDNSIPv6Suffix : public CZuDTDOctetStr
{
public:
    // The size rule of the suffix.
    class CSizePrefixLenDC : public CZuDC
    {
    public:
        // The size in octets from the sibling "Prefix len": 16 without a parent (prefix length
        // 0), 0 when the member is absent or undefined, 0 for prefix lengths of 128 and above.
        static int32_t CalcSize(const CZuDV* suffix);
        BOOL Check(const CZuDV* val, DWORD flags) const override;
        BOOL Conform(CZuDV* val) override { return Enforce(val); }
        // Gives the suffix that size; answers 1.
        BOOL Enforce(CZuDV* val);
        // "size must be calculated from prefix".
        void Describe(CZuFormattedList& out) const override;
    };

    CDNSIPv6Suffix();
    CDNSIPv6Suffix(const CDNSIPv6Suffix& src) = default;
    // Sizes the value by the prefix length, then decodes the octets.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    int32_t GetCount() const override;
    CZuDC* GetAt(int32_t i) const override;

    static CDNSIPv6Suffix* Default();

private:
    std::shared_ptr<CSizePrefixLenDC> m_pSizeDC;
};
