#include "ui/step_editors/model/IncludeLoadCache.h"

#include "flowchart/model/ModelArchive.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>

namespace {

CZuIncludeLoadCache* g_current = nullptr;

void CachedLoad(const CString& path, CZuSDL& model)
{
    g_current->Load(path, model);
}

} // namespace

void CZuIncludeLoadCache::Load(const CString& path, CZuSDL& model)
{
    struct stat st
    {
    };
    const bool known = ::stat(path.GetString(), &st) == 0 && S_ISREG(st.st_mode);
    const int64_t mtime = known ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    const std::string key = path.GetString();
    auto it = m_entries.find(key);
    if (known && it != m_entries.end() && it->second.model && it->second.size == st.st_size &&
        it->second.mtime == mtime) {
        ++m_nHits;
        model = *it->second.model;
        return;
    }
    if (!m_load) AfxThrowNotSupportedException();
    ++m_nLoads;
    m_entries.erase(key);
    m_load(path, model);
    if (!known) return;
    CEntry e;
    e.size = st.st_size;
    e.mtime = mtime;
    e.model = std::make_unique<CZuSDL>(model);
    m_entries[key] = std::move(e);
}

CZuIncludeLoadCache::CScope::CScope(CZuIncludeLoadCache& cache) : m_pSaved(g_current)
{
    ZuSDLFileHooks hooks = ZuGetSDLFileHooks();
    m_savedLoad = hooks.loadFlowchartFile;
    // A nested scope keeps the loader of the outer one underneath.
    if (m_savedLoad != &CachedLoad)
        cache.m_load = m_savedLoad;
    else if (g_current)
        cache.m_load = g_current->m_load;
    g_current = &cache;
    hooks.loadFlowchartFile = &CachedLoad;
    ZuSetSDLFileHooks(hooks);
}

CZuIncludeLoadCache::CScope::~CScope()
{
    g_current = m_pSaved;
    ZuSDLFileHooks hooks = ZuGetSDLFileHooks();
    hooks.loadFlowchartFile = m_savedLoad;
    ZuSetSDLFileHooks(hooks);
}
