#include "fieldtypes/http3/HTTP3HeadersPDU.h"

#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "stack/provider/DecodingContext.h"

void CHTTP3HeadersVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVStruct::CopyValFrom(src, copyFlags);
    if (const auto* h = dynamic_cast<const CHTTP3HeadersVal*>(src)) m_blocked = h->m_blocked;
}

std::unique_ptr<CZuDV> CHTTP3HeadersPDU::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CHTTP3HeadersVal>(const_cast<CHTTP3HeadersPDU*>(this), creationFlags, parent, idx);
}

void CHTTP3HeadersPDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    CZuDTDStruct::DecodeValSpecific(val, in, pos, opts);
    auto* held = dynamic_cast<CHTTP3HeadersVal*>(val);
    if (held) held->SetBlockedText(CString());
    const CHTTP3Services* services = ZuGetHTTP3Services();
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    auto* section = ZuAsStructuredDV(val);
    if (services == nullptr || ctx == nullptr || section == nullptr) return;
    const CString blocked = services->ResolveFieldSection(ctx, GetCurrentPDUNode(), perPCO, section, opts);
    if (held) held->SetBlockedText(blocked);
}

void CHTTP3HeadersPDU::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CZuDTDStruct::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & (0x10 | 0x80)) return;
    const auto* held = dynamic_cast<const CHTTP3HeadersVal*>(val);
    if (held == nullptr || held->GetBlockedText().IsEmpty()) return;
    if (!text.IsEmpty()) text += ", ";
    text += held->GetBlockedText();
}

std::unique_ptr<CZuDTD> CHTTP3HeadersPDU::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
