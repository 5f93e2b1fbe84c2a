// A structure that begins with a fixed bit pattern: QPACK instructions and field line
// representations (RFC 9204) are told apart by their first bits ("Duplicate" 000, "Set Dynamic
// Table Capacity" 001, "Insert with Literal Name" 01, ...). Encoding writes the pattern before
// the members; decoding checks it and then reads the members. As an IE it is present where its
// pattern is, so a one-of-IEs union can choose it by its prefix.
#pragma once

#include "fieldtypes/tlv/TLVContainer.h"

class CHTTPPrefixedStruct : public CZuDTDStruct, public CIEWithComplexIEI
{
public:
    explicit CHTTPPrefixedStruct(const CZuBitString& prefix) : m_prefix(prefix) {}
    CHTTPPrefixedStruct(const CHTTPPrefixedStruct& src) = default;

    const CZuBitString& GetPrefix() const { return m_prefix; }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const override;
    // A different pattern is a value error (62023, "prefix '...' expected, but '...' found") that
    // consumes nothing; fewer bits than the pattern has are insufficient data (61265).
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    BOOL IsIEAt(const CZuBitString& in, int32_t pos) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

private:
    CZuBitString m_prefix;
};
