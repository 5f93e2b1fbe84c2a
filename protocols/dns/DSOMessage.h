// A DNS Stateful Operations message as it travels over TCP and TLS (RFC 8490, section 5.4; RFC
// 7766): a two-octet "Length" of the message after it, then the DSO header and the primary TLV,
// whose "DSO-LENGTH" is the structure's length member over "DSO-DATA" (or "SUBSCRIBE MESSAGE ID"),
// then any further TLVs. Encoding writes "Length" from the octets that follow it.
#pragma once

#include "fieldtypes/fieldtypes.h"

class CDSOMessage : public CWrapInLen<CZuDTDStruct>
{
public:
    CDSOMessage() = default;
    CDSOMessage(const CDSOMessage& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // Bits of the length prefix.
    static constexpr UINT kPrefixBits = 16;
};
