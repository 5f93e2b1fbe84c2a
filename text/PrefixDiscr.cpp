// Prefix tests and the type discriminator by text prefix.
#include "text/PrefixDiscr.h"

#include <cstring>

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
    return MatchOctets(data.GetData(), data.GetLengthInBits() / 8);
}

BOOL CZuTextPrefixDiscr::MatchOctets(const BYTE* p, UINT n) const
{
    return n > 0 && MatchFrom(p, n, 0, 0);
}

bool CZuTextPrefixDiscr::HasHead() const
{
    return m_nSeparator != 0 && m_pieces.size() > 1;
}

bool CZuTextPrefixDiscr::SameHead(const CZuTextPrefixDiscr& other) const
{
    return HasHead() && other.HasHead() && m_nSeparator == other.m_nSeparator &&
           (m_nCaseInsensitive != 0) == (other.m_nCaseInsensitive != 0) && m_pieces[0].str() == other.m_pieces[0].str();
}

int64_t CZuTextPrefixDiscr::HeadEnd(const BYTE* p, UINT n) const
{
    const std::string& piece = m_pieces[0].str();
    const UINT len = static_cast<UINT>(piece.size());
    if (n < len) return -1;
    const auto* want = reinterpret_cast<const BYTE*>(piece.data());
    if (m_nCaseInsensitive) {
        for (UINT i = 0; i < len; ++i)
            if (UpperAscii(p[i]) != want[i]) return -1;
    } else if (std::memcmp(p, want, len) != 0) {
        return -1;
    }
    const void* sep = std::memchr(p + len, static_cast<BYTE>(m_nSeparator), n - len);
    return sep ? static_cast<const BYTE*>(sep) - p + 1 : -1;
}

BOOL CZuTextPrefixDiscr::MatchFrom(const BYTE* p, UINT n, size_t first, UINT at) const
{
    const size_t count = m_pieces.size();
    for (size_t k = first; k < count; ++k) {
        const std::string& piece = m_pieces[k].str();
        const UINT len = static_cast<UINT>(piece.size());
        if (n - at < len) return FALSE;
        const BYTE* q = p + at;
        const auto* want = reinterpret_cast<const BYTE*>(piece.data());
        if (m_nCaseInsensitive) {
            for (UINT i = 0; i < len; ++i)
                if (UpperAscii(q[i]) != want[i]) return FALSE;
        } else if (std::memcmp(q, want, len) != 0) {
            return FALSE;
        }
        at += len;
        if (k + 1 == count || m_nSeparator == 0) return TRUE;
        // Up to and over the next separator.
        const void* sep = std::memchr(p + at, static_cast<BYTE>(m_nSeparator), n - at);
        if (!sep) return FALSE;
        at = static_cast<UINT>(static_cast<const BYTE*>(sep) - p) + 1;
    }
    return TRUE;
}

int32_t CZuTypeDiscrByTextPrefix::Get(const CZuBitString& bits, CString* error)
{
    const BYTE* p = bits.GetData();
    const UINT n = bits.GetLengthInBits() / 8;
    if (n > 0) {
        const BYTE first = p[0], upper = UpperAscii(first);
        // The first piece and its separator, shared by a run of tests, are read once for them.
        int32_t headOf = -1;
        int64_t headEnd = -1;
        for (size_t i = 0; i < m_prefixes.size(); ++i) {
            const CZuTextPrefixDiscr* test = m_prefixes[i];
            if (!test) continue;
            // The first octet of the first piece rules most tests out without a call.
            const int32_t want = m_firstOctets[i];
            if (want >= 0 && want != ((want & kFirstFolded) ? (upper | kFirstFolded) : first)) continue;
            const int32_t head = m_heads[i];
            if (head < 0) {
                if (test->MatchOctets(p, n)) return static_cast<int32_t>(i);
                continue;
            }
            if (head != headOf) {
                headOf = head;
                headEnd = test->HeadEnd(p, n);
            }
            if (headEnd >= 0 && test->MatchFrom(p, n, 1, static_cast<UINT>(headEnd))) return static_cast<int32_t>(i);
        }
    }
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
    if (m_prefixes.size() <= static_cast<size_t>(idx)) {
        m_prefixes.resize(static_cast<size_t>(idx) + 1, nullptr);
        m_firstOctets.resize(static_cast<size_t>(idx) + 1, -1);
    }
    m_prefixes[static_cast<size_t>(idx)] = test;
    const std::vector<CString>& pieces = test->GetPieces();
    int32_t want = -1;
    if (!pieces.empty() && !pieces[0].IsEmpty()) {
        want = static_cast<BYTE>(pieces[0].str()[0]);
        if (test->IsCaseInsensitive()) want |= kFirstFolded;
    }
    m_firstOctets[static_cast<size_t>(idx)] = want;
    // Tests with the same first piece and separator share their head: each names the first of
    // them (-1 for a test without a head).
    m_heads.assign(m_prefixes.size(), -1);
    for (size_t i = 0; i < m_prefixes.size(); ++i) {
        if (!m_prefixes[i] || !m_prefixes[i]->HasHead()) continue;
        for (size_t j = 0; j <= i; ++j)
            if (m_prefixes[j] && m_prefixes[j]->SameHead(*m_prefixes[i])) {
                m_heads[i] = static_cast<int32_t>(j);
                break;
            }
    }
    if (ordinal) *ordinal = static_cast<int64_t>(m_prefixes.size()) - 1;
}
