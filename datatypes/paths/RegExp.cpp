// Compiled regular expressions and their process-wide cache.
#include "datatypes/paths/RegExp.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr size_t kCacheLimit = 512;

struct CRegExpCache
{
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const CZuRegExp>> map;
};

CRegExpCache& Cache()
{
    static CRegExpCache* s_cache = new CRegExpCache; // lives until exit; programs may outlive statics
    return *s_cache;
}

std::atomic<int64_t> g_nCompiled{0};

// The weight of an extended regular expression, read by recursive descent. Constructs that the
// engine will reject anyway (unbalanced brackets and the like) are read leniently: regcomp decides.
class CRegExpWeigher
{
public:
    explicit CRegExpWeigher(const char* p) : m_p(p) {}

    // The weight of the whole pattern, or -1 when it is out of bounds.
    int64_t Weigh()
    {
        const int64_t w = Alternation(0);
        return m_bad || *m_p ? -1 : w;
    }

private:
    static constexpr int64_t kCap = kZuRegExpMaxWeight + 1;

    static int64_t Capped(int64_t w) { return w > kCap ? kCap : w; }

    int64_t Alternation(int32_t depth)
    {
        int64_t total = Branch(depth);
        while (!m_bad && *m_p == '|') {
            ++m_p;
            total = Capped(total + 1 + Branch(depth));
        }
        return total;
    }

    int64_t Branch(int32_t depth)
    {
        int64_t total = 0;
        while (!m_bad && *m_p && *m_p != '|' && !(*m_p == ')' && depth > 0)) {
            int64_t w = Atom(depth);
            if (m_bad) break;
            // One quantifier may follow an atom; a second one stacks repetition.
            bool quantified = false;
            for (;;) {
                int64_t factor = 0;
                if (*m_p == '*' || *m_p == '?') {
                    factor = 2;
                    ++m_p;
                } else if (*m_p == '+') {
                    factor = 2;
                    ++m_p;
                } else if (*m_p == '{' && Interval(factor)) {
                } else {
                    break;
                }
                if (quantified) {
                    m_bad = true;
                    return 0;
                }
                quantified = true;
                w = Capped(w * factor);
            }
            total = Capped(total + w);
            if (total >= kCap) m_bad = true;
        }
        return total;
    }

    // A bounded repetition "{m}", "{m,}" or "{m,n}" at m_p: the number of copies it makes.
    bool Interval(int64_t& factor)
    {
        const char* p = m_p + 1;
        auto number = [&p](int64_t& n) {
            if (*p < '0' || *p > '9') return false;
            n = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                n = n < 100000 ? n * 10 + (*p - '0') : n;
            return true;
        };
        int64_t lo = 0;
        int64_t hi = -1;
        if (!number(lo)) return false;
        if (*p == ',') {
            ++p;
            if (!number(hi)) hi = lo + 1;
        } else {
            hi = lo;
        }
        if (*p != '}') return false;
        m_p = p + 1;
        factor = (hi > lo ? hi : lo) + 1;
        return true;
    }

    int64_t Atom(int32_t depth)
    {
        const char c = *m_p++;
        switch (c) {
        case '(': {
            if (depth + 1 > kZuRegExpMaxNesting) {
                m_bad = true;
                return 0;
            }
            const int64_t w = Alternation(depth + 1);
            if (*m_p == ')') ++m_p;
            return Capped(w + 1);
        }
        case '[': Bracket(); return 1;
        case '\\':
            // Back-references make matching exponential; the classic egrep syntax has none.
            if (*m_p >= '1' && *m_p <= '9') {
                m_bad = true;
                return 0;
            }
            if (*m_p) ++m_p;
            return 1;
        default: return 1;
        }
    }

    // A bracket expression after its "[": an optional "^", a leading "]", classes "[:name:]",
    // collating elements "[.x.]" and equivalence classes "[=x=]", up to the closing "]".
    void Bracket()
    {
        if (*m_p == '^') ++m_p;
        if (*m_p == ']') ++m_p;
        while (*m_p && *m_p != ']') {
            if (*m_p == '[' && (m_p[1] == ':' || m_p[1] == '.' || m_p[1] == '=')) {
                const char kind = m_p[1];
                const char* end = m_p + 2;
                while (*end && !(end[0] == kind && end[1] == ']'))
                    ++end;
                m_p = *end ? end + 2 : end;
                continue;
            }
            ++m_p;
        }
        if (*m_p == ']') ++m_p;
    }

    const char* m_p;
    bool m_bad = false;
};

} // namespace

bool ZuIsBoundedRegExp(const char* pattern)
{
    if (!pattern) return true;
    if (strlen(pattern) > kZuRegExpMaxLength) return false;
    const int64_t w = CRegExpWeigher(pattern).Weigh();
    return w >= 0 && w <= kZuRegExpMaxWeight;
}

CZuRegExp::CZuRegExp(const char* pattern) : m_strPattern(pattern)
{
    m_bValid = ZuIsBoundedRegExp(pattern) && regcomp(&m_re, pattern, REG_EXTENDED | REG_NOSUB) == 0;
    ++g_nCompiled;
}

CZuRegExp::~CZuRegExp()
{
    if (m_bValid) regfree(&m_re);
}

std::shared_ptr<const CZuRegExp> CZuRegExp::Get(const char* pattern)
{
    const std::string key(pattern ? pattern : "");
    CRegExpCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.map.find(key);
    if (it != c.map.end()) return it->second->m_bValid ? it->second : nullptr;
    std::shared_ptr<const CZuRegExp> re(new CZuRegExp(key.c_str()));
    if (c.map.size() >= kCacheLimit) c.map.clear();
    c.map.emplace(key, re);
    return re->m_bValid ? re : nullptr;
}

int64_t CZuRegExp::GetCompileCount()
{
    return g_nCompiled.load();
}

bool CZuRegExp::Match(const char* text) const
{
    return m_bValid && regexec(&m_re, text ? text : "", 0, nullptr, 0) == 0;
}

bool ZuIsMatchAllStep(const char* step)
{
    return step && (strcmp(step, ".*") == 0 || strcmp(step, ".+") == 0);
}
