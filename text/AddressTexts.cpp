// IPv4 and IPv6 address texts.
#include "text/AddressTexts.h"

#include "datatypes/encoding/GenericItems.h"

#include <arpa/inet.h>

namespace {

const CZuOctetString* AsOctets(const CZuDV* val)
{
    return ZuAsOctetStrDV(val);
}

// The longest run of zero 16-bit groups of a 16-octet address.
int32_t MaxZeroRun(const BYTE* a)
{
    int32_t best = 0, run = 0;
    for (int32_t g = 0; g < 8; ++g) {
        if (a[2 * g] == 0 && a[2 * g + 1] == 0) {
            best = std::max(best, ++run);
        } else {
            run = 0;
        }
    }
    return best;
}

int32_t CountOverlapping(const CString& text, const char* what)
{
    int32_t count = 0;
    for (int32_t at = text.Find(what); at >= 0; at = text.Find(what, at + 1))
        ++count;
    return count;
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
    const int32_t n = text.GetLength();
    CString run;
    int32_t p = pos;
    // Longer runs than any address are not collected: the conversion refuses them anyway.
    while (p < n) {
        const int32_t c = text.GetAt(p);
        if (!((c >= '0' && c <= '9') || c == '.')) break;
        if (run.GetLength() < 64) run.AppendChar(static_cast<char>(c));
        ++p;
    }
    pos = p;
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

void CTextIPv6Address::DetectFormatting(const CString& text, const CZuDV* val, int32_t& style, int32_t& leadingZeros,
                                        int32_t& hasLower, int32_t& hasUpper)
{
    const CZuOctetString* o = AsOctets(val);
    if (!o || o->GetLengthInBytes() != 16) return;
    for (int32_t i = 0; i < text.GetLength() && !(hasLower && hasUpper); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z') hasLower = 1;
        if (c >= 'A' && c <= 'Z') hasUpper = 1;
    }
    const int32_t maxRun = MaxZeroRun(o->GetData());
    if (maxRun > 0) {
        const int32_t compressed = CountOverlapping(text, "::");
        const int32_t n = text.GetLength();
        if (maxRun == 1 && compressed == 1)
            style = 3;
        else if (maxRun >= 2 && compressed == 0)
            style = 0;
        else if (maxRun >= 3 && compressed == 1 && n >= 3 && text.Mid(n - 3) == "::0")
            style = 2;
    }
    bool anyPadded = false, allFour = true;
    int32_t start = 0;
    for (int32_t i = 0; i <= text.GetLength(); ++i) {
        if (i < text.GetLength() && text[i] != ':') continue;
        const int32_t len = i - start;
        if (len > 0) {
            if (len != 4) allFour = false;
            if (len == 4 && text[start] == '0') anyPadded = true;
        }
        start = i + 1;
    }
    if (anyPadded && allFour) leadingZeros = 1;
}

void CTextIPv6Address::ApplyFormatting(CString& text, const CZuDV* val, int32_t style, int32_t leadingZeros)
{
    const CZuOctetString* o = AsOctets(val);
    if ((style == 1 && !leadingZeros) || !o || o->GetLengthInBytes() != 16) return;
    const int32_t maxRun = MaxZeroRun(o->GetData());
    CString copy = text;
    bool apply = true;
    if (style == 0) {
        if (maxRun < 2) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), maxConsecutiveZeroes=%d", maxRun);
            apply = false;
        } else {
            CString z;
            for (int32_t i = 0; i < maxRun; ++i)
                z += i ? ":0" : "0";
            int32_t count = 0;
            for (int32_t at = copy.Find("::"); at >= 0; at = copy.Find("::", at + 1)) {
                ++count;
                if (copy == "::") {
                    copy = z;
                    break;
                }
                if (at == 0) {
                    copy = z + copy.Mid(1);
                    at = z.GetLength();
                } else if (at + 2 == copy.GetLength()) {
                    copy = copy.Left(at + 1) + z;
                    break;
                } else {
                    copy = copy.Left(at + 1) + z + copy.Mid(at + 1);
                    at += z.GetLength();
                }
            }
            if (count != 1) {
                ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), sCompressedZeroes=%d", count);
                apply = false;
            }
        }
    } else if (style == 2) {
        if (maxRun <= 2) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), maxConsecutiveZeroes=%d", maxRun);
            apply = false;
        } else {
            const int32_t at = copy.Find("::");
            if (at >= 0 && at + 2 == copy.GetLength()) copy += "0";
        }
    } else if (style == 3) {
        const int32_t count = CountOverlapping(copy, ":0:");
        if (count != 1) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), sZeroes=%d", count);
            apply = false;
        } else {
            const int32_t at = copy.Find(":0:");
            copy = copy.Left(at) + "::" + copy.Mid(at + 3);
        }
    }
    if (!apply) return;
    if (leadingZeros) {
        CString padded;
        int32_t start = 0;
        for (int32_t i = 0; i <= copy.GetLength(); ++i) {
            if (i < copy.GetLength() && copy[i] != ':') continue;
            CString group = copy.Mid(start, i - start);
            if (group.GetLength() >= 1 && group.GetLength() <= 3) group = CString('0', 4 - group.GetLength()) + group;
            padded += group;
            if (i < copy.GetLength()) padded += ":";
            start = i + 1;
        }
        copy = padded;
    }
    text = copy;
}

BOOL CTextIPv6Address::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                  DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t n = text.GetLength();
    CString run;
    int32_t p = pos;
    while (p < n) {
        const int32_t c = text.GetAt(p);
        if (!((c >= '0' && c <= '9') || c == ':' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) break;
        if (run.GetLength() < 64) run.AppendChar(static_cast<char>(c));
        ++p;
    }
    pos = p;
    if (!AddressFromText(run, val)) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos,
                       "String must be an IPv6 address: up to 8 groups of hexadecimal digits delimited by colons");
        return FALSE;
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1)) return FALSE;
    if (val && (flags & ZU_TXT_KEEP_FORM)) {
        int32_t style = 1, zeros = 0, lower = 0, upper = 0;
        DetectFormatting(run, val, style, zeros, lower, upper);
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
            ApplyFormatting(t, val, o->m_nStyle, o->m_nLeadingZeros);
    }
    const DWORD display = keep ? (val->GetSenderFlags() << 4) : (flags & 0xF00);
    if ((display & ZU_TXT_HEX_CASE_FIXED) && !(display & ZU_TXT_HEX_LOWER)) t.MakeUpper();
    out += CZuCharString(t);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}
