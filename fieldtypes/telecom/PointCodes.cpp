#include "fieldtypes/telecom/PointCodes.h"

#include "foundation/bits/TextStyle.h"

namespace {

int32_t SPCWidth(int32_t kind, int32_t width)
{
    if (kind == CSS7SPC::anyWidth && width != -1) return width;
    return kind == CSS7SPC::itu14 ? 14 : 24;
}

} // namespace

namespace fieldtypes {

CString FormatPointCode(int32_t value, bool as888, const CSS7PointCodeFormat& format, bool* plain)
{
    if (plain) *plain = false;
    if (value == -1) return CString();
    if (format.useAliases)
        for (const auto& alias : format.aliases)
            if (alias.code == value && alias.is888 == as888) return alias.name;
    std::vector<int32_t> widths;
    if (as888)
        widths = {8, 8, 8};
    else
        for (uint8_t w : format.widths)
            if (w != 0) widths.push_back(w);
    if (widths.empty()) widths.push_back(32);
    // The least significant part takes the low bits of its width; the most significant part
    // takes all that is left.
    uint32_t rest = static_cast<uint32_t>(value);
    std::vector<uint32_t> parts(widths.size());
    for (size_t i = widths.size(); i-- > 1;) {
        const int32_t w = widths[i];
        parts[i] = w >= 32 ? rest : (rest & ((1u << w) - 1));
        rest = w >= 32 ? 0 : (rest >> w);
    }
    parts[0] = rest;
    const char* conv = format.hex ? (ZuIsLowercaseTextStyle() ? "%x" : "%X") : "%u";
    CString text;
    for (size_t i = 0; i < parts.size(); ++i) {
        CString one;
        one.Format(conv, parts[i]);
        if (i > 0) text += "-";
        text += one;
    }
    if (plain) *plain = parts.size() == 1 && !format.hex;
    return text;
}

} // namespace fieldtypes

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
    if ((dispFlags & 0x10) || !ctx || !ctx->format) return;
    const auto* iv = dynamic_cast<const CZuDVInteger*>(val);
    if (!iv || iv->IsUndefined()) return;
    const bool as888 = m_nKind == ansi24 || (m_nKind == anyWidth && ctx->otherWidthsAs888);
    bool plain = false;
    const CString pc = fieldtypes::FormatPointCode(static_cast<int32_t>(iv->GetVal()), as888, *ctx->format, &plain);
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
