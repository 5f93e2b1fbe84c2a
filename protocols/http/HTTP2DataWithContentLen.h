// The structure of the "HTTP2_Data" service primitive: encoding first brings the "content-length"
// header field of its "Headers" in line with the encoded size of its "Message-Body" (the body is
// encoded once to be measured, once as a member). Decoding is the plain structure's: a received
// "content-length" that disagrees with the body is kept as it came.
#pragma once

#include "fieldtypes/wrappers/WrappedInId.h"

class CHTTP2DataWithContentLen : public CZuDTDStruct
{
public:
    CHTTP2DataWithContentLen() = default;
    CHTTP2DataWithContentLen(const CHTTP2DataWithContentLen& src) = default;

    // Without a present "Message-Body" the value is encoded unchanged. Otherwise "Headers" gains
    // (or keeps) "content-length" in the literal representation, its "Value" the octet count of
    // the body's wire encoding; the value keeps that field afterwards.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // The content-length step alone, on the value: false when the value has no body.
    static bool UpdateContentLength(CZuDV* val, DWORD opts);
};

// The primitive as registered: "Message Type" in front, checked on decoding.
template <> inline std::unique_ptr<CZuDTD> CWrapInId<CHTTP2DataWithContentLen>::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
