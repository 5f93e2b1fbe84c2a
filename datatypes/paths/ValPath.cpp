// The value path object, its caches, its text form and the splitting of path texts.
#include "datatypes/paths/ValPath.h"

#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"

#include <cctype>
#include <cstring>
#include <mutex>

namespace {

std::mutex& CacheLock()
{
    static std::mutex s_lock;
    return s_lock;
}

bool IsDigitsOnly(const char* s)
{
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// Lower-cases a part unless it is written in camel case (a lower-case letter directly followed
// by an upper-case one).
CString LowerPart(const CString& part)
{
    const char* s = part;
    for (int i = 0; s[i] && s[i + 1]; ++i)
        if (islower(static_cast<unsigned char>(s[i])) && isupper(static_cast<unsigned char>(s[i + 1]))) return part;
    CString lower = part;
    lower.MakeLower();
    return lower;
}

CString LowerElement(const CString& elem)
{
    if (elem.Find('_') < 0) return LowerPart(elem);
    CString out;
    int start = 0;
    for (;;) {
        const int us = elem.Find('_', start);
        if (us < 0) {
            out += LowerPart(elem.Mid(start));
            break;
        }
        out += LowerPart(elem.Mid(start, us - start));
        out += "_";
        start = us + 1;
    }
    return out;
}

} // namespace

CZuValPath::CZuValPath(const CZuValPath& src) : CArrayEx<CString>(src)
{
    CopyCaches(src);
}

CZuValPath& CZuValPath::operator=(const CZuValPath& src)
{
    if (this == &src) return *this;
    CArrayEx<CString>::operator=(src);
    CopyCaches(src);
    m_bPatternsMade.store(src.m_bPatternsMade.load());
    m_bIdxMade.store(src.m_bIdxMade.load());
    return *this;
}

CZuValPath::~CZuValPath()
{
    m_pIdxs.reset();
    m_patterns.clear();
}

void CZuValPath::CopyCaches(const CZuValPath& src)
{
    std::lock_guard<std::mutex> guard(CacheLock());
    m_patterns = src.m_patterns;
    m_pIdxs.reset(src.m_pIdxs ? new std::vector<CIdxEntry>(*src.m_pIdxs) : nullptr);
}

CZuValPath CZuValPath::operator+(const CZuValPath& other) const
{
    CZuValPath p;
    for (const CString& s : *this)
        p.Add(s);
    for (const CString& s : other)
        p.Add(s);
    return p;
}

void CZuValPath::AddStep(const char* step)
{
    if (!step) return;
    if (reinterpret_cast<uintptr_t>(step) < 0x10000) {
        CString text;
        text.LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(step)));
        Add(text);
        return;
    }
    Add(CString(step));
}

std::shared_ptr<const CZuRegExp> CZuValPath::GetPattern(int64_t step, BOOL cacheInPath) const
{
    if (!cacheInPath) return CZuRegExp::Get(GetAt(step));
    if (!m_bPatternsMade.load(std::memory_order_acquire) || static_cast<int64_t>(m_patterns.size()) != GetSize()) {
        std::lock_guard<std::mutex> guard(CacheLock());
        if (!m_bPatternsMade.load() || static_cast<int64_t>(m_patterns.size()) != GetSize()) {
            std::vector<std::shared_ptr<const CZuRegExp>> made(static_cast<size_t>(GetSize()));
            for (int64_t i = 0; i < GetSize(); ++i)
                if (ZuIsPatternStep(GetAt(i))) made[static_cast<size_t>(i)] = CZuRegExp::Get(GetAt(i));
            m_patterns.swap(made);
            m_bPatternsMade.store(true, std::memory_order_release);
        }
    }
    return m_patterns[static_cast<size_t>(step)];
}

int64_t CZuValPath::GetCachedPatternCount() const
{
    std::lock_guard<std::mutex> guard(CacheLock());
    int64_t n = 0;
    for (const auto& p : m_patterns)
        n += p ? 1 : 0;
    return n;
}

CZuValPath::CIdxEntry& CZuValPath::IdxEntry(int64_t step) const
{
    if (!m_bIdxMade.load(std::memory_order_acquire) || !m_pIdxs || static_cast<int64_t>(m_pIdxs->size()) != GetSize()) {
        std::lock_guard<std::mutex> guard(CacheLock());
        if (!m_bIdxMade.load() || !m_pIdxs || static_cast<int64_t>(m_pIdxs->size()) != GetSize()) {
            m_pIdxs.reset(new std::vector<CIdxEntry>(static_cast<size_t>(GetSize())));
            m_bIdxMade.store(true, std::memory_order_release);
        }
    }
    return (*m_pIdxs)[static_cast<size_t>(step)];
}

void CZuValPath::ToStr(CString& out, BOOL leadingDot, BOOL quotePatterns, BOOL lowerCase) const
{
    out.Empty();
    for (int64_t i = 0; i < GetSize(); ++i) {
        CString elem = GetAt(i);
        if (quotePatterns && ZuLooksLikeRegExp(elem)) elem = "/" + elem + "/";
        if (IsDigitsOnly(elem) || ZuIsMatchAllStep(elem)) {
            out += "[" + elem + "]";
            continue;
        }
        if (i > 0 || leadingDot) out += ".";
        out += lowerCase ? LowerElement(elem) : elem;
    }
}

CZuValPath CZuValPath::ToScriptIds() const
{
    static const char* const kPairs[][2] = {
        {"...extensions", "extensions_"},
        {"...extension", "extension_"},
        {"[raw data]", "raw_data_"},
        {"[trailing stray data]", "trailing_stray_data_"},
        {"[trailing stray data past PDU end]", "trailing_stray_data_past_pdu_end_"},
    };
    CZuValPath p;
    for (const CString& s : *this) {
        const char* mapped = nullptr;
        for (const auto& pair : kPairs)
            if (strcmp(s, pair[0]) == 0) mapped = pair[1];
        if (mapped)
            p.Add(CString(mapped));
        else if (IsDigitsOnly(s) || ZuIsMatchAllStep(s) || strcmp(s, "..") == 0 || ZuLooksLikeRegExp(s))
            p.Add(s);
        else
            p.Add(ZuVBizeId(s));
    }
    return p;
}

BOOL ZuIsRawDataStep(const char* step)
{
    // Most steps are member names: the first character rules them out.
    if (step[0] != '[' && step[0] != 'r') return FALSE;
    return strcmp(step, "[raw data]") == 0 || strcmp(step, "raw_data_") == 0;
}

int32_t ZuStrayStepCode(const char* step)
{
    if (step[0] != '[' && step[0] != 't') return 0;
    if (strcmp(step, "[trailing stray data]") == 0 || strcmp(step, "trailing_stray_data_") == 0) return -3;
    if (strcmp(step, "[trailing stray data past PDU end]") == 0 ||
        strcmp(step, "trailing_stray_data_past_pdu_end_") == 0)
        return -4;
    return 0;
}

BOOL ZuIsPatternStep(const char* step)
{
    if (strcmp(step, "..") == 0 || ZuIsRawDataStep(step) || ZuStrayStepCode(step)) return FALSE;
    return ZuLooksLikeRegExp(step) ? TRUE : FALSE;
}

bool ZuSplitValPathText(const char* text, CArrayEx<CString>& steps)
{
    const std::string all(text ? text : "");
    size_t pos = 0;
    bool first = true;
    for (;;) {
        while (pos < all.size() && isspace(static_cast<unsigned char>(all[pos])))
            ++pos;
        if (pos >= all.size()) return true;
        if (all[pos] == '[') {
            const size_t close = all.find(']', pos + 1);
            if (close == std::string::npos || close == pos + 1) return false;
            const std::string content = all.substr(pos + 1, close - pos - 1);
            if (!IsDigitsOnly(content.c_str()) && !ZuIsMatchAllStep(content.c_str())) return false;
            steps.Add(CString(content.c_str()));
            pos = close + 1;
            first = false;
            continue;
        }
        if (!first) {
            if (all[pos] != '.') return false;
            ++pos;
        }
        const std::string rest = all.substr(pos);
        size_t end = rest.size();
        const size_t dot = rest.find('.', 1);
        const bool dotIsPattern =
            dot != std::string::npos && dot + 1 < rest.size() && (rest[dot + 1] == '*' || rest[dot + 1] == '+');
        if (dot != std::string::npos && !dotIsPattern) end = std::min(end, dot);
        const size_t bracket = rest.find('[', 1);
        if (bracket != std::string::npos) end = std::min(end, bracket);
        if (end == 0) return false;
        steps.Add(CString(rest.substr(0, end).c_str()));
        pos += end;
        first = false;
    }
}
