// Octets as base64 and the other character codings, and raw octets in text.
#include "text/EncodedOctets.h"

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

CZuDVOctetStr* AsOctets(CZuDV* val)
{
    return ZuAsOctetStrDV(val);
}

const CZuDVOctetStr* AsOctets(const CZuDV* val)
{
    return ZuAsOctetStrDV(val);
}

} // namespace

// Codec.

void CTextTypeEncodedOctetStr::GetSizeBounds(int32_t& minSize, int32_t& maxSize) const
{
    if (!m_sizeOnce.Get()) {
        CZuOnceGuard guard(m_sizeOnce);
        if (!guard.IsDone()) {
            const int64_t lo = GetMinSize();
            int64_t hi = -1;
            if (!GetMaxSize(hi)) hi = -1;
            m_nMinSize = static_cast<int32_t>(std::min<int64_t>(lo, INT32_MAX));
            m_nMaxSize = hi < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(hi, INT32_MAX));
        }
    }
    minSize = m_nMinSize;
    maxSize = m_nMaxSize;
}

CZuDCSize* CTextTypeEncodedOctetStr::AddSize(uint32_t size)
{
    return AddSizeRange(size, size);
}

CZuDCSize* CTextTypeEncodedOctetStr::AddSizeRange(uint32_t lo, uint32_t hi)
{
    return ZuAddFirstSizeRange(static_cast<CZuDCOctetStrSubtypeable&>(*this), lo, hi);
}

BOOL CTextTypeEncodedOctetStr::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                          int32_t, DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t sepIdx = idx;
    int32_t trailIdx = idx;
    SkipElems(ZU_TXT_ELEM_POSITIONED, trailIdx);
    int32_t minSize, maxSize;
    GetSizeBounds(minSize, maxSize);
    const int32_t bpc = GetBitsPerChar();
    const int32_t n = text.GetLength();
    std::vector<BYTE> octets;
    octets.reserve(static_cast<size_t>(std::max(0, n - pos)) * static_cast<size_t>(bpc) / 8 + 1);
    uint32_t acc = 0;
    int32_t accBits = 0;
    int32_t chars = 0;
    const bool hasSeparators = sepIdx < GetElemCount() && GetElem(sepIdx).nKind == ZU_TXT_ELEM_POSITIONED;
    if (maxSize != 0) {
        while (true) {
            if (chars > 0 && hasSeparators) {
                int32_t si = sepIdx;
                int32_t p = pos;
                if (!DecodeElems(text, p, ZU_TXT_ELEM_POSITIONED, si, val, trace, flags, chars)) break;
                pos = p;
            }
            if (pos >= n) break;
            const int32_t d = CharToDigit(text.GetAt(pos));
            if (d < 0) break;
            acc = (acc << bpc) | static_cast<uint32_t>(d);
            accBits += bpc;
            ++pos;
            ++chars;
            if (accBits >= 8) {
                accBits -= 8;
                octets.push_back(static_cast<BYTE>(acc >> accBits));
                acc &= (1u << accBits) - 1;
            }
            if (maxSize > 0 && static_cast<int32_t>(octets.size()) >= maxSize) break;
        }
    }
    const int32_t gc = GetGroupChars();
    if (m_nPadChar && chars % gc) {
        for (int32_t k = chars % gc; k < gc && pos < n && text.GetAt(pos) == m_nPadChar; ++k)
            ++pos;
    }
    if (CZuDVOctetStr* ov = AsOctets(val)) ov->SetData(octets.data(), static_cast<UINT>(octets.size()));
    if (static_cast<int32_t>(octets.size()) < minSize) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "Wrong octet string size");
        return FALSE;
    }
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, trailIdx, val, trace, flags, -1);
}

void CTextTypeEncodedOctetStr::EncodeOctets(const BYTE* data, size_t count, CZuCharString& out) const
{
    const int32_t bpc = GetBitsPerChar();
    const uint32_t mask = (1u << bpc) - 1;
    CString s;
    s.Preallocate(static_cast<int32_t>(count * 8 / static_cast<size_t>(bpc) + 4));
    uint32_t acc = 0;
    int32_t accBits = 0;
    int32_t chars = 0;
    for (size_t i = 0; i < count; ++i) {
        acc = (acc << 8) | data[i];
        accBits += 8;
        while (accBits >= bpc) {
            accBits -= bpc;
            s.AppendChar(static_cast<char>(DigitToChar(static_cast<int32_t>((acc >> accBits) & mask))));
            ++chars;
        }
        acc &= (1u << accBits) - 1;
    }
    if (accBits > 0) {
        s.AppendChar(static_cast<char>(DigitToChar(static_cast<int32_t>((acc << (bpc - accBits)) & mask))));
        ++chars;
    }
    if (m_nPadChar)
        for (; chars % GetGroupChars(); ++chars)
            s.AppendChar(static_cast<char>(m_nPadChar));
    out += CZuCharString(s);
}

BOOL CTextTypeEncodedOctetStr::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVOctetStr* ov = AsOctets(val);
    if (!ov) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVOctetStr");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int32_t sepIdx = idx;
    const bool hasSeparators = sepIdx < GetElemCount() && GetElem(sepIdx).nKind == ZU_TXT_ELEM_POSITIONED;
    const UINT count = ov->GetLengthInBytes();
    if (!hasSeparators) {
        EncodeOctets(ov->GetData(), count, out);
    } else {
        CZuCharString chars;
        EncodeOctets(ov->GetData(), count, chars);
        const int32_t nc = chars.GetLength();
        for (int32_t i = 0; i < nc; ++i) {
            if (i > 0) {
                int32_t si = sepIdx;
                if (!EncodeElems(out, ZU_TXT_ELEM_POSITIONED, si, val, trace, ZU_DV_SAMPLE, flags, i)) return FALSE;
            }
            out.AppendChar(chars.GetAt(i));
        }
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

int32_t CBase64EncodedOctetStr::DigitToChar(int32_t digit) const
{
    return digit >= 0 && digit < 64 ? kBase64[digit] : -1;
}

int32_t CBase64EncodedOctetStr::CharToDigit(int32_t c) const
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

CBase64EncodedOctetStr* CBase64EncodedOctetStr::Shared()
{
    static CBase64EncodedOctetStr s_type;
    return &s_type;
}

C1B2IEncodedOctetStr* C1B2IEncodedOctetStr::Shared()
{
    static C1B2IEncodedOctetStr s_type;
    return &s_type;
}

C3B4IEncodedOctetStr* C3B4IEncodedOctetStr::Shared()
{
    static C3B4IEncodedOctetStr s_type;
    return &s_type;
}

// Base64 text.

CBase64EncodedTextStr* CBase64EncodedTextStr::Shared()
{
    static CBase64EncodedTextStr s_type;
    return &s_type;
}

void CBase64EncodedTextStr::AddSize(uint32_t size)
{
    GetNewSetTyped()->GetPart1().AddSize(size);
    m_codec.AddSize(size);
}

void CBase64EncodedTextStr::AddSizeRange(uint32_t lo, uint32_t hi)
{
    GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(lo, hi));
    m_codec.AddSizeRange(lo, hi);
}

BOOL CBase64EncodedTextStr::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                       int32_t base, DWORD flags) const
{
    std::unique_ptr<CZuDV> octets = ZuNewTextDV(m_codec.AsDTD(), 0);
    if (!m_codec.DecodeText(octets.get(), text, pos, trace, base, flags)) return FALSE;
    if (auto* cv = ZuAsCharStrDV(val)) {
        const auto* ov = static_cast<const CZuDVOctetStr*>(octets.get());
        cv->SetChars(CZuCharString(
            CString(reinterpret_cast<const char*>(ov->GetData()), static_cast<int32_t>(ov->GetLengthInBytes()))));
    }
    return TRUE;
}

BOOL CBase64EncodedTextStr::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const auto* cv = ZuAsCharStrDV(val);
    if (!cv || cv->GetChars().IsWide()) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DV");
        return FALSE;
    }
    const CString s = cv->GetChars().GetStr();
    std::unique_ptr<CZuDV> octets = ZuNewTextDV(m_codec.AsDTD(), 0);
    static_cast<CZuDVOctetStr*>(octets.get())->SetData(s.GetString(), static_cast<UINT>(s.GetLength()));
    return m_codec.EncodeText(octets.get(), out, trace, flags);
}

// Raw octets.

CBinaryOctetsInTextProtocol* CBinaryOctetsInTextProtocol::Shared()
{
    static CBinaryOctetsInTextProtocol s_type(8);
    return &s_type;
}

BOOL CBinaryOctetsInTextProtocol::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                             int32_t base, DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t n = text.GetLength();
    if (pos > n) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "Decoding past the data end");
        return FALSE;
    }
    const int32_t count = n - pos;
    if ((static_cast<int64_t>(count) * m_nWidth) % 8 != 0) {
        trace.SetError(ZU_ERR_TXT_BINARY_OCTETS, -1);
        return FALSE;
    }
    if (CZuDVOctetStr* ov = AsOctets(val)) {
        if (m_nWidth == 8 && !text.IsWide()) {
            ov->SetData(text.GetNarrowData() + pos, static_cast<UINT>(count));
        } else {
            CZuCharString part;
            part.AssignMid(text, pos, count);
            CZuBitString bits;
            ZuTextCharsToBits(part, m_nWidth, bits);
            ov->SetData(bits.GetData(), bits.GetLengthInBits() / 8);
        }
        if (base != -1) val->SetEncPos(CZuDV::EncPos(base + m_nWidth * pos, base + m_nWidth * n - 1));
    }
    pos = n;
    return TRUE;
}

BOOL CBinaryOctetsInTextProtocol::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVOctetStr* ov = AsOctets(val);
    if (!ov) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVOctetStr");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const UINT bits = ov->GetLengthInBits();
    if (bits % static_cast<UINT>(m_nWidth) != 0) {
        trace.SetError(ZU_ERR_TXT_BINARY_OCTETS, -1);
        return FALSE;
    }
    if (m_nWidth == 8 && !out.IsWide()) {
        out += CZuCharString(CString(reinterpret_cast<const char*>(ov->GetData()), static_cast<int32_t>(bits / 8)));
    } else {
        CZuCharString chars;
        ZuBitsToTextChars(*ov, 0, m_nWidth, chars);
        out += chars;
    }
    return TRUE;
}
