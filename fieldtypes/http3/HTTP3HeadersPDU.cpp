#include "fieldtypes/http3/HTTP3HeadersPDU.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "stack/provider/DecodingContext.h"

void CHTTP3HeadersPDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    CZuDTDStruct::DecodeValSpecific(val, in, pos, opts);
    const CHTTP3Services* services = ZuGetHTTP3Services();
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    auto* section = ZuAsStructuredDV(val);
    if (services == nullptr || ctx == nullptr || section == nullptr) return;
    services->ResolveFieldSection(ctx, GetCurrentPDUNode(), perPCO, section, opts);
}

std::unique_ptr<CZuDTD> CHTTP3HeadersPDU::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
