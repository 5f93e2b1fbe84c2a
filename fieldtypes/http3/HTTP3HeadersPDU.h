// The payload of the HTTP/3 HEADERS frame: a QPACK field section (RFC 9204 section 4.5), the
// prefix ("Required Insert Count", "S", "Delta Base") and the "Field Lines". Decoding reads the
// members as a plain structure and then, with a current encoding context of the HTTP/3 group,
// has the HTTP definitions resolve every field line against the static table and the direction's
// dynamic table (CHTTP3Services::ResolveFieldSection). Encoding is the plain structure encoding:
// every index, flag and string is written as the value holds it.
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

class CHTTP3HeadersPDU : public CZuDTDStruct
{
public:
    CHTTP3HeadersPDU() = default;
    CHTTP3HeadersPDU(const CHTTP3HeadersPDU& src) = default;

    // Structure errors propagate and nothing is resolved; resolution problems are trace lines.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
