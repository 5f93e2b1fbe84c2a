// Field types of DNS resource records: the record itself (a length-wrapped structure that
// tolerates an empty RDATA), the NSEC-style type bit map shown as type names, the extended
// RCODE without named-value decoration, and the A6 address suffix whose size follows the
// sibling prefix length. The DNS definitions build them into their message types.
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

// The mnemonic of a resource-record type (empty for type 0), or null when the type has none.
const char* ZuDNSTypeName(uint32_t type);

// One resource record: NAME, TYPE, CLASS, TTL, RDLENGTH, RDATA, with RDLENGTH covering RDATA.
class CDNSRecord : public CWrapInLen<CZuDTDStruct>
{
public:
    explicit CDNSRecord(DWORD flags = 0) : CWrapInLen<CZuDTDStruct>(flags) {}
    CDNSRecord(const CDNSRecord& src) = default;
    // The length-wrapped decoding; when it runs out of data while RDLENGTH is 0, the RDATA
    // member is made absent and the record ends without error.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    int32_t m_nRDataIdx = -1; // the RDATA member; the member before it is RDLENGTH
};

// The "Bit Maps" of an NSEC-style type bit map block, next to its 8-bit "Window Block".
class CDNSFlagBits : public CZuDTDBitStr
{
public:
    CDNSFlagBits() = default;
    CDNSFlagBits(const CDNSFlagBits& src) = default;
    // Replaces the line by " (" the names of the set types, ", " between them ")" when any set
    // type has a name; leaves it as it is otherwise.
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

// A 16-bit extended RCODE (the error of a TSIG record): named values without decoration.
class CDNSExtendedRCODE : public CZuDTDInteger
{
public:
    CDNSExtendedRCODE() : CZuDTDInteger(FALSE, 16, TRUE, 0) {}
    CDNSExtendedRCODE(const CDNSExtendedRCODE& src) = default;
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

// The address suffix of an A6 record: ceil((128 - "Prefix len") / 8) octets.
class CDNSIPv6Suffix : public CZuDTDOctetStr
{
public:
    // The size rule of the suffix.
    class CSizePrefixLenDC
    {
    public:
        // The size in octets from the sibling "Prefix len" (0 without a parent, 0 when it is
        // undefined, 0 for prefix lengths of 128 and above).
        static int32_t GetSuffixSize(const CZuDV* suffix);
        // Whether the suffix has that size.
        static BOOL Check(const CZuDV* suffix);
        // Gives the suffix that size.
        static void Conform(CZuDV* suffix);
    };

    CDNSIPv6Suffix() = default;
    CDNSIPv6Suffix(const CDNSIPv6Suffix& src) = default;
    // Sizes the value by the prefix length, then decodes the octets.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};
