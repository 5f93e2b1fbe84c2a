#include "decoding_settings/record/LinkFilter.h"

#include "datatypes/paths/RegExp.h"
#include "foundation/trace/Trace.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

bool CicSet::Contains(int32_t n) const
{
    const int32_t* begin = m_Boundaries.GetData();
    const int32_t* end = begin + m_Boundaries.GetSize();
    const int64_t count = std::upper_bound(begin, end, n) - begin;
    return (count & 1) != (m_Polarity & 1);
}

void CicSet::Set(int32_t n, bool member)
{
    if (Contains(n) == member) return;
    // Membership of n alone flips: a boundary at n and at n + 1 toggles (an existing one goes).
    for (int32_t b : {n, n + 1}) {
        const int32_t* begin = m_Boundaries.GetData();
        const int64_t at = std::lower_bound(begin, begin + m_Boundaries.GetSize(), b) - begin;
        if (at < m_Boundaries.GetSize() && m_Boundaries[at] == b)
            m_Boundaries.RemoveAt(at);
        else
            m_Boundaries.InsertAt(at, b);
    }
}

bool CicSet::operator==(const CicSet& o) const
{
    if (m_Polarity != o.m_Polarity || m_Boundaries.GetSize() != o.m_Boundaries.GetSize()) return false;
    for (int64_t i = 0; i < m_Boundaries.GetSize(); ++i)
        if (m_Boundaries[i] != o.m_Boundaries[i]) return false;
    return true;
}

LinkFilter::LinkFilter()
{
    std::memset(m_Text1, 0, sizeof m_Text1);
    std::memset(m_Text2, 0, sizeof m_Text2);
    m_Text1[0] = '@';
    m_Text2[0] = '@';
    std::memset(m_Bytes16, 0xFF, sizeof m_Bytes16);
}

bool LinkFilter::operator==(const LinkFilter& o) const
{
    if (m_IntArray.GetSize() != o.m_IntArray.GetSize()) return false;
    for (int64_t i = 0; i < m_IntArray.GetSize(); ++i)
        if (m_IntArray[i] != o.m_IntArray[i]) return false;
    return m_Enable == o.m_Enable && m_Value1 == o.m_Value1 && m_Value2 == o.m_Value2 && m_Value3 == o.m_Value3 &&
           m_Cics == o.m_Cics && m_Byte5 == o.m_Byte5 && m_Category == o.m_Category &&
           std::memcmp(m_Text1, o.m_Text1, kTextSize) == 0 && std::memcmp(m_Text2, o.m_Text2, kTextSize) == 0 &&
           m_Value16 == o.m_Value16 && std::memcmp(m_Bytes16, o.m_Bytes16, 16) == 0 && m_Byte8 == o.m_Byte8 &&
           m_Number1 == o.m_Number1 && m_Number2 == o.m_Number2 && m_Value9a == o.m_Value9a &&
           m_Value9b == o.m_Value9b && m_Value10a == o.m_Value10a && m_Value10b == o.m_Value10b &&
           m_Number3 == o.m_Number3 && m_Number4 == o.m_Number4 && m_Block16 == o.m_Block16 &&
           std::memcmp(m_Block768, o.m_Block768, sizeof m_Block768) == 0 &&
           std::memcmp(m_Bytes3, o.m_Bytes3, sizeof m_Bytes3) == 0 && m_RegExpTexts == o.m_RegExpTexts &&
           m_Flag20 == o.m_Flag20 && m_Endpoints == o.m_Endpoints && m_Byte19 == o.m_Byte19 && m_Flag21 == o.m_Flag21 &&
           m_Flag22 == o.m_Flag22 && m_Number64a == o.m_Number64a && m_Number64b == o.m_Number64b;
}

CString LinkFilter::GetText(int i) const
{
    const char* t = i == 0 ? m_Text1 : m_Text2;
    return CString(t, static_cast<int>(strnlen(t, kTextSize)));
}

void LinkFilter::SetText(int i, const char* text)
{
    char* t = i == 0 ? m_Text1 : m_Text2;
    std::memset(t, 0, kTextSize);
    if (text) std::strncpy(t, text, kTextSize - 1);
}

bool LinkFilter::IsRestrictive() const
{
    bool allOnes = m_Value16 == -1;
    for (BYTE b : m_Bytes16)
        allOnes = allOnes && b == 0xFF;
    const bool any = (m_Category & 0x0F) == 0x0F && m_Text1[0] == '@' && m_Text2[0] == '@' && allOnes &&
                     m_Number1 == -1 && m_Number2 == -1 && m_Number3 == -1 && m_Number4 == -1 &&
                     m_Value1.First() == -1 && m_Value3.First() == -1 && m_Value9a.First() == -1 &&
                     m_Value9b.First() == -1 && m_Value10a.First() == -1 && m_Value10b.First() == -1;
    return !any;
}

namespace {

// Reports a pattern that cannot be used, once per pattern text (a bounded set of them).
void ReportBadPattern(const CString& pattern)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (reported.size() >= 256 || !reported.insert(pattern.str()).second) return;
    ZuTrace("WARNING: ZuPassesLinkFilter(), the link filter text \"%s\" is not a usable regular expression; it "
            "matches no message",
            pattern.GetString());
}

bool TextMatches(const CString& pattern, const CString& text, bool regExp)
{
    if (pattern.IsEmpty() || pattern[0] == '@') return true;
    if (!regExp) return pattern == text;
    const std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(pattern);
    if (!re) {
        ReportBadPattern(pattern);
        return false;
    }
    return re->Match(text);
}

bool CategoryAdmitted(BYTE mask, int32_t category)
{
    switch (category) {
    case 8: return (mask & 1) != 0;
    case 9: return (mask & 2) != 0;
    case 16: return (mask & 4) != 0;
    case 0: return (mask & 8) != 0;
    default: return true;
    }
}

bool NumberMatches(int32_t wanted, int32_t actual)
{
    return wanted == -1 || wanted == actual;
}

} // namespace

bool ZuPassesLinkFilter(const LinkFilter& filter, const LinkFilterMessage& message, int /*link*/)
{
    if ((filter.m_Enable & 3) == 0) return false;
    if (!filter.IsRestrictive()) return true;
    const bool regExp = filter.m_RegExpTexts != 0;
    return CategoryAdmitted(filter.m_Category, message.m_Category) &&
           TextMatches(filter.GetText(0), message.m_Text1, regExp) &&
           TextMatches(filter.GetText(1), message.m_Text2, regExp) &&
           NumberMatches(filter.m_Number1, message.m_Number1) && NumberMatches(filter.m_Number2, message.m_Number2) &&
           NumberMatches(filter.m_Number3, message.m_Number3) && NumberMatches(filter.m_Number4, message.m_Number4);
}
