// Prefix tests and the type discriminator by text prefix.
#include "text/PrefixDiscr.h"

namespace {

BYTE UpperAscii(BYTE c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c;
}

} // namespace

void CZuTextPrefixDiscr::AddPrefix(const char* text)
{
    if (!text || !*text) return;
    if (m_nSeparator == 0 && !m_pieces.empty()) return;
    CString piece(text);
    if (m_nCaseInsensitive) piece.MakeUpper();
    m_pieces.push_back(piece);
}

BOOL CZuTextPrefixDiscr::Match(const CZuBitString& data) const
{
    const UINT bitLen = data.GetLengthInBits();
    const UINT n = bitLen / 8;
    if (n == 0) return FALSE;
    const BYTE* p = data.GetData();
    UINT at = 0;
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        const CString& piece = m_pieces[k];
        const UINT len = static_cast<UINT>(piece.GetLength());
        if (n - at < len) return FALSE;
        for (UINT i = 0; i < len; ++i) {
            BYTE c = p[at + i];
            if (m_nCaseInsensitive) c = UpperAscii(c);
            if (c != static_cast<BYTE>(piece[static_cast<int32_t>(i)])) return FALSE;
        }
        at += len;
        if (k + 1 == m_pieces.size() || m_nSeparator == 0) return TRUE;
        while (at < n && p[at] != static_cast<BYTE>(m_nSeparator))
            ++at;
        if (at >= n) return FALSE;
        ++at;
    }
    return TRUE;
}

int32_t CZuTypeDiscrByTextPrefix::Get(const CZuBitString& bits, CString* error)
{
    for (size_t i = 0; i < m_prefixes.size(); ++i)
        if (m_prefixes[i] && m_prefixes[i]->Match(bits)) return static_cast<int32_t>(i);
    if (error) {
        if (!error->IsEmpty()) *error += ", ";
        *error += "text prefix";
    }
    return -1;
}

void CZuTypeDiscrByTextPrefix::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    const auto* wrapped = alt ? dynamic_cast<const CZuTextPrefixWrapped*>(alt) : nullptr;
    const CZuTextPrefixDiscr* test = wrapped ? wrapped->GetTextPrefixDiscr() : nullptr;
    if (!test || idx < 0) return;
    if (m_prefixes.size() <= static_cast<size_t>(idx)) m_prefixes.resize(static_cast<size_t>(idx) + 1, nullptr);
    m_prefixes[static_cast<size_t>(idx)] = test;
    if (ordinal) *ordinal = static_cast<int64_t>(m_prefixes.size()) - 1;
}
