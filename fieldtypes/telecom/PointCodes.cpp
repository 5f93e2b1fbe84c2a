#include "fieldtypes/telecom/PointCodes.h"

namespace {

int32_t SPCWidth(int32_t kind, int32_t width)
{
    if (kind == CSS7SPC::anyWidth && width != -1) return width;
    return kind == CSS7SPC::itu14 ? 14 : 24;
}

} // namespace

CSS7SPC::CSS7SPC(int32_t kind, int32_t order, int32_t width)
    : CZuDTDInteger(FALSE, SPCWidth(kind, width), TRUE, order), m_nKind(kind)
{
}

std::unique_ptr<CZuDV> CSS7SPC::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CSS7SPCVal>(const_cast<CSS7SPC*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CSS7SPC::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                           int32_t idx) const
{
    return std::make_unique<CSS7SPCFieldVal>(const_cast<CSS7SPC*>(this), creationFlags, parent, idx, storage,
                                             bitOffset);
}

void CSS7SPC::FormatPointCodeDecorations(const CZuDV* val, CString& text, DWORD dispFlags,
                                         const CSS7PointCodeContext* ctx) const
{
    FormatValDecorations(val, text, dispFlags);
    if ((dispFlags & 0x10) || !ctx || !ctx->settings) return;
    const auto* iv = dynamic_cast<const CZuDVInteger*>(val);
    if (!iv || iv->IsUndefined()) return;
    const bool as888 = m_nKind == ansi24 || (m_nKind == anyWidth && ctx->otherWidthsAs888);
    bool plain = false;
    const CString pc = ZuPointCodeText(static_cast<DWORD>(iv->GetVal()), as888, *ctx->settings, &plain);
    if (pc.IsEmpty() || plain) return;
    if (dispFlags & 0x1000)
        text = pc;
    else
        text += " (" + pc + ")";
}

CSS7SPC* CSS7SPC::GetShared()
{
    static CSS7SPC s_shared(itu14, 0, -1);
    return &s_shared;
}

// Parts.

CSS7SPCPart::CSS7SPCPart(CZuDVInteger* parent, int32_t idx, int32_t shift)
    : CZuDVInteger(GetOctetDTD(), 0, parent, idx), m_pOwner(parent), m_nShift(shift)
{
}

int64_t CSS7SPCPart::DoGetVal() const
{
    if (m_pOwner->IsUndefined()) return 0;
    return (m_pOwner->GetVal() >> m_nShift) & 0xFF;
}

void CSS7SPCPart::DoSetVal(int64_t number)
{
    const int64_t old = m_pOwner->IsUndefined() ? 0 : m_pOwner->GetVal();
    m_pOwner->SetVal((old & ~(int64_t{0xFF} << m_nShift)) | ((number & 0xFF) << m_nShift));
}

const char* CSS7SPCPart::PartName(int32_t idx)
{
    static const char* const names[3] = {"Cluster Member", "Network Cluster", "Network Identifier"};
    return idx >= 0 && idx < 3 ? names[idx] : "";
}

CZuDTDInteger* CSS7SPCPart::GetOctetDTD()
{
    static CZuDTDInteger s_octet(FALSE, 8, TRUE, 0);
    return &s_octet;
}

namespace {
[[maybe_unused]] const CZuDTDInteger* const s_sharedOctet = CSS7SPCPart::GetOctetDTD();
[[maybe_unused]] const CSS7SPC* const s_sharedSPC = CSS7SPC::GetShared();
} // namespace
