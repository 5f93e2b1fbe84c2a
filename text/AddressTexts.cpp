// IPv4 and IPv6 address texts.
#include "text/AddressTexts.h"

#include "datatypes/encoding/GenericItems.h"
#include "fieldtypes/addresses/IPAddress.h"

#include <arpa/inet.h>

namespace {

const CZuOctetString* AsOctets(const CZuDV* val)
{
    return ZuAsOctetStrDV(val);
}

// The run of characters from pos that the predicate accepts; pos moves past it. Longer runs than
// any address are not collected: the conversion refuses them anyway.
template <typename Accept> CString TakeRun(const CZuCharString& text, int32_t& pos, Accept accept)
{
    const int32_t n = text.GetLength();
    CString run;
    while (pos < n) {
        const int32_t c = text.GetAt(pos);
        if (!accept(c)) break;
        if (run.GetLength() < 64) run.AppendChar(static_cast<char>(c));
        ++pos;
    }
    return run;
}

} // namespace

std::unique_ptr<CZuDV> CTextAddressBase::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> made = CZuDTDOctetStr::CreateDV(creationFlags, parent, idx);
    CZuDV* v = made.get();
    if (auto* o = ZuAsOctetStrDV(v); o && o->GetSize() != m_nOctets) {
        BYTE zero[16] = {};
        o->SetData(zero, static_cast<UINT>(m_nOctets));
    }
    return made;
}

BOOL CTextAddressBase::AddressFromText(const char* text, CZuDV* val) const
{
    BYTE a[16];
    if (inet_pton(m_nOctets == 4 ? AF_INET : AF_INET6, text, a) != 1) return FALSE;
    if (auto* o = ZuAsOctetStrDV(val)) {
        o->SetData(a, static_cast<UINT>(m_nOctets));
        val->MarkChanged(TRUE);
    }
    return TRUE;
}

CString CTextAddressBase::AddressText(const CZuDV* val)
{
    const CZuOctetString* o = AsOctets(val);
    if (!o) return CString();
    const UINT n = o->GetLengthInBytes();
    char buf[INET6_ADDRSTRLEN] = {};
    if (n == 4) {
        const BYTE* a = o->GetData();
        CString s;
        s.Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
        return s;
    }
    if (n == 16 && inet_ntop(AF_INET6, o->GetData(), buf, sizeof(buf))) return CString(buf);
    return CString();
}

// IPv4.

CTextIPv4Address* CTextIPv4Address::Shared()
{
    static CTextIPv4Address s_type;
    return &s_type;
}

BOOL CTextIPv4Address::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                  DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const CString run = TakeRun(text, pos, [](int32_t c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!AddressFromText(run, val)) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos,
                       "String must be consist of 4 decimal digits in range 0..255 delimited by dots");
        return FALSE;
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

BOOL CTextIPv4Address::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    if (!AsOctets(val)) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVOctetStr");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    out += CZuCharString(AddressText(val));
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// IPv6.

CTextIPv6Address* CTextIPv6Address::Shared()
{
    static CTextIPv6Address s_type;
    return &s_type;
}

void CTextIPv6Address::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    CZuTextType::CXSenderOpts::EncodeGeneric(bits);
    ZuWriteGenericNum(bits, static_cast<uint64_t>(m_nStyle) & 0xFF, 8);
    ZuWriteGenericBool(bits, m_nLeadingZeros != 0);
}

void CTextIPv6Address::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    CZuTextType::CXSenderOpts::DecodeGeneric(bits, pos, version);
    m_nStyle = static_cast<int32_t>(ZuReadGenericNum(bits, pos, 8));
    m_nLeadingZeros = ZuReadGenericBool(bits, pos);
}

BOOL CTextIPv6Address::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                  DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const CString run = TakeRun(text, pos, [](int32_t c) {
        return (c >= '0' && c <= '9') || c == ':' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
    if (!AddressFromText(run, val)) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos,
                       "String must be an IPv6 address: up to 8 groups of hexadecimal digits delimited by colons");
        return FALSE;
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1)) return FALSE;
    if (val && (flags & ZU_TXT_KEEP_FORM)) {
        int32_t style = 1, zeros = 0, lower = 0, upper = 0;
        DetectIPv6AddrFormattingPeculiarities(run, val, style, zeros, lower, upper);
        if (style != 1 || zeros) {
            if (auto* o = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeTextSenderOpts(val))) {
                o->m_nStyle = style;
                o->m_nLeadingZeros = zeros;
            }
        }
        DWORD f = (val->GetSenderFlags() << 4) & ~(ZU_TXT_HEX_CASE_FIXED | ZU_TXT_HEX_LOWER);
        if (lower && !upper) f |= ZU_TXT_HEX_CASE_FIXED | ZU_TXT_HEX_LOWER;
        if (upper && !lower) f |= ZU_TXT_HEX_CASE_FIXED;
        val->SetOptFlags(f);
    }
    return TRUE;
}

BOOL CTextIPv6Address::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    if (!AsOctets(val)) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVOctetStr");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    CString t = AddressText(val);
    const bool keep = (flags & ZU_TXT_KEEP_FORM) != 0;
    if (keep) {
        if (const auto* o = dynamic_cast<const CXSenderOpts*>(ZuGetTextSenderOpts(val)))
            ApplyIPv6AddrFormattingPeculiarities(t, val, o->m_nStyle, o->m_nLeadingZeros);
    }
    const DWORD display = keep ? (val->GetSenderFlags() << 4) : (flags & 0xF00);
    if ((display & ZU_TXT_HEX_CASE_FIXED) && !(display & ZU_TXT_HEX_LOWER)) t.MakeUpper();
    out += CZuCharString(t);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}
