#include "fieldtypes/tlv/TLVOneOfIEs.h"

using namespace fieldtypes;

CTLVOneOfIEs::CTLVOneOfIEs(DWORD flags)
{
    AddFlags((flags & 0xFFC0000) | ZU_TLV_ANY_ORDER | ZU_TLV_REORDER);
}

std::unique_ptr<CZuDTD> CTLVOneOfIEs::Clone(BOOL deep) const
{
    std::unique_ptr<CTLVOneOfIEs> copy(new CTLVOneOfIEs(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        // The tables are made again from the clone's own alternatives.
        copy->ReRegister(copy.get());
        if (copy->m_nFirstIE == -1)
            for (int32_t i = 0; i < copy->GetMbrCount(); ++i)
                if (const CIEInfo* info = copy->GetIEInfo(i); info && info->nRegistered == 2) {
                    copy->m_nFirstIE = i;
                    break;
                }
    }
    return copy;
}

void CTLVOneOfIEs::AddIEAlt(const CZuIdentified& ident, CZuDTD* ieType)
{
    RegisterMbr(this, ieType, TRUE);
    if (m_nFirstIE == -1) m_nFirstIE = GetMbrCount();
    AddAlt(ident, ieType);
}

void CTLVOneOfIEs::AllowUnrecognizedIEs(CZuDTD* genericIE)
{
    if (genericIE)
        SetGenericIEDTD(genericIE);
    else if (!GetExtDTD())
        return;
    SetExtRecord(NewTLVExtRecord());
}

BOOL CTLVOneOfIEs::IsIEAt(const CZuBitString& in, int32_t pos) const
{
    int64_t iei = -1;
    return FindIEMbr(this, in, pos, iei, nullptr) != -1;
}

void CTLVOneOfIEs::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    auto* uv = static_cast<CZuDVUnion*>(val);
    int64_t iei = -1;
    const int32_t a = FindIEMbr(this, in, pos, iei, nullptr);
    if (a != -1) {
        uv->SelectAlt(a, MbrCreationFlags(uv))->DecodeSpecific(in, pos, opts);
        return;
    }
    if (IsExtensible()) {
        if (CZuDTD* generic = GetExtDTD()) {
            uv->SetChosenVal(-1, generic->CreateDV(MbrCreationFlags(uv), uv, GetMbrCount()));
            uv->GetChosenVal()->DecodeSpecific(in, pos, opts);
            return;
        }
    }
    const CString text = (GetFlags() & ZU_TLV_IEI_MAP)
                             ? IdentifierText(iei, false)
                             : CString("identifier length is variable, cannot show its exact value");
    throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, text);
}
