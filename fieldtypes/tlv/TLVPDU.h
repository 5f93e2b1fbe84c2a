// TLV PDUs: structures whose information elements may come in any order on the wire. The
// decoder peeks the identifier at the position and picks the member with that IEI; an IE that
// no member recognizes is an error (61313) or, when allowed, lands in the value's extension
// list, decoded with the generic IE type. Encoding writes the IEs in member order, in a
// pseudo-random order seeded by the value's hash (random-filled values), or in the order in
// which they were received ("Preserve"). Missing mandatory IEs are reported (61242); an error
// inside a length-delimited IE is held and reported once the section is done.
#pragma once

#include "fieldtypes/tlv/TLVContainer.h"

class CTLVPDU : public CZuDTDStruct, public CTLVIEContainer
{
public:
    explicit CTLVPDU(DWORD flags = 0);
    CTLVPDU(const CTLVPDU& src) = default;

    // Builders: a mandatory IE with a default, an optional IE (repeated: an array of at least
    // one element), a member that is no IE (it closes the IE range), and the permission of
    // unrecognized IEs (null: the generic IE type is built from the model IE; a given type
    // stays the caller's).
    void AddIE(const CZuIdentified& ident, CZuDTD* ieType, CZuDV* defaultVal = nullptr);
    void AddOptionalIE(const CZuIdentified& ident, CZuDTD* ieType, BOOL repeated = FALSE);
    void AddNonIEMbr(const CZuIdentified& ident, CZuDTD* type, BOOL optional = FALSE, CZuDV* defaultVal = nullptr);
    void AllowUnrecognizedIEs(CZuDTD* genericIE = nullptr);

    // The unrecognized-IE list type (an array of the generic IE type), built once; null when no
    // generic IE type can be built.
    CZuDTDArray* GetExtDTD() const;
    // Whether listings show the members in encoding order.
    DWORD HasFreeMbrOrder() const { return GetFlags() & (ZU_TLV_ANY_ORDER | ZU_TLV_REORDER); }
    BOOL HasUnorderedMbrs() const override { return HasFreeMbrOrder() != 0; }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    DWORD GetTLVFormat() const override { return GetFlags(); }
    // A deep clone makes its IE tables from its own member types (wrappers over a TLV PDU call
    // it from their Clone).
    void ReRegisterDeep();

    // With the format bit 0x1000000 the shared "same IEI" constraint is set 0.
    int32_t GetCount() const override;
    CZuDC* GetAt(int32_t i) const override;
    BOOL HasExtMarkerAt(int32_t i) const override;

    // 5: decodes one member or IE value; an error inside a length-delimited IE is kept in
    // firstError (when empty) and decoding goes on after the IE.
    virtual void DecodeIE(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                          std::exception_ptr& firstError) const;

protected:
    // DecodeValSpecific for a caller that decoded the leading members before member from itself
    // (they end at pos): the rest as DecodeValSpecific decodes it.
    void DecodeValFrom(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts, int32_t from) const;

private:
    void DecodeMbr(CZuDVStructured* sv, int32_t i, const CZuBitString& in, int32_t& pos, DWORD opts,
                   std::exception_ptr& pending) const;
    CZuDVArray* ExtList(CZuDVStruct* sv) const;

    mutable std::shared_ptr<CZuDTDArray> m_pList;
    fieldtypes::CMandatoryMbrs m_mandatory;
};

// The length-wrapped TLV PDU: a deep clone makes its IE tables from its own member types.
template <> inline std::unique_ptr<CZuDTD> CWrapInLen<CTLVPDU>::Clone(BOOL deep) const
{
    std::unique_ptr<CWrapInLen<CTLVPDU>> copy(new CWrapInLen<CTLVPDU>(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        copy->ReRegisterDeep();
    }
    return copy;
}

// The constraint that no optional IE is present after an absent optional IE with the same IEI.
class CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI : public CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    void Describe(CZuFormattedList& out) const override;
    static CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI* GetShared();
};

namespace fieldtypes {

// The present member places of a structure value in the order in which listings show them: for
// a descriptor with unordered members (CZuDTD::HasUnorderedMbrs: TLV PDUs with free member order,
// text PDUs with a header block), values without an encoding position first,
// then by encoding position, so decoded IEs appear in received order; the unrecognized IEs
// (the extension place) are listed element by element with them. Otherwise member order.
struct CListedPlace
{
    int32_t nMbrIdx; // member index, or the member count for the extension list
    int32_t nElem;   // element index in the extension list, else -1
    const CZuDV* pVal;
};
std::vector<CListedPlace> ListingOrder(const CZuDVStruct* val);

} // namespace fieldtypes
