// Included flowcharts kept between include resolutions of one editing session: a file whose
// size and last-write time are unchanged is taken from the kept copy instead of being loaded
// again, so resolving the includes after every edit costs the loads of changed files only.
#pragma once

#include "flowchart/model/SDL.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CZuIncludeLoadCache
{
public:
    // Loads path into model: from the kept copy when the file is unchanged, else through the
    // flowchart loader in place before the scope (whose exceptions pass).
    void Load(const CString& path, CZuSDL& model);
    int64_t GetLoads() const { return m_nLoads; }
    int64_t GetHits() const { return m_nHits; }

    // While a scope lives, the flowchart loader of the include resolution goes through the cache.
    class CScope
    {
    public:
        explicit CScope(CZuIncludeLoadCache& cache);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CZuIncludeLoadCache* m_pSaved;
        void (*m_savedLoad)(const CString&, CZuSDL&);
    };

private:
    struct CEntry
    {
        int64_t size = -1;
        int64_t mtime = 0;
        std::unique_ptr<CZuSDL> model;
    };
    std::map<std::string, CEntry> m_entries;
    void (*m_load)(const CString&, CZuSDL&) = nullptr;
    int64_t m_nLoads = 0;
    int64_t m_nHits = 0;
};
