#include "fieldtypes/http3/HTTP3StreamMessages.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "stack/provider/DecodingContext.h"

std::unique_ptr<CZuDTD> CHTTP3StreamMessageStruct::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD> CHTTP3DecoderInstructions::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD> CHTTP3EncoderInstructions::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

void CHTTP3EncoderInstructions::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
    const CHTTP3Services* services = ZuGetHTTP3Services();
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    if (services == nullptr || ctx == nullptr || perPCO != 0) return;
    services->ApplyEncoderInstructions(ctx, GetCurrentPDUNode(), val);
}
