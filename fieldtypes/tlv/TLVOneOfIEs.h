// One-of-IEs unions: unions whose alternatives are IEs; the alternative is chosen by the IEI
// found at the position (IEI map, or the first alternative whose identifier matches). An IEI
// that no alternative carries is an error (61313) or, when allowed, decoded as the extension
// alternative with the generic IE type. The union is itself an IE that is present where one of
// its alternatives is.
#pragma once

#include "fieldtypes/tlv/TLVContainer.h"

class CTLVOneOfIEs : public CZuDTDUnion, public CTLVIEContainer, public CIEWithComplexIEI
{
public:
    explicit CTLVOneOfIEs(DWORD flags = 0);
    CTLVOneOfIEs(const CTLVOneOfIEs& src) = default;

    void AddIEAlt(const CZuIdentified& ident, CZuDTD* ieType);
    // null: the generic IE type is built from the model IE; a given type stays the caller's.
    void AllowUnrecognizedIEs(CZuDTD* genericIE = nullptr);
    // The extension alternative's type: the generic IE type, or null.
    CZuDTD* GetExtDTD() const { return GetGenericIEDTD(this, GetFlags() & ZU_TLV_OPTIONS); }

    BOOL IsIEAt(const CZuBitString& in, int32_t pos) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    DWORD GetTLVFormat() const override { return GetFlags(); }
};
