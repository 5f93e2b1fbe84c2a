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

} // namespace

CZuRegExp::CZuRegExp(const char* pattern) : m_strPattern(pattern)
{
    m_bValid = regcomp(&m_re, pattern, REG_EXTENDED | REG_NOSUB) == 0;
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
