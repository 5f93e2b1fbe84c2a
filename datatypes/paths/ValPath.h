// CZuValPath: a value path, the steps from a starting value down to the values it names (member
// and alternative names, element indexes, "..", the wildcards ".*" and ".+", regular-expression
// patterns and the pseudo members), with the caches that a walk may fill: the compiled patterns
// and the resolved member indexes of its steps.
#pragma once

#include "datatypes/paths/RegExp.h"
#include "foundation/containers/ArrayEx.h"

#include <atomic>
#include <memory>
#include <vector>

class CZuValPath : public CArrayEx<CString>
{
public:
    CZuValPath() = default;
    // Each argument that is not null becomes a step; an argument below 0x10000 is a string-table
    // identifier whose text is loaded.
    template <class... A> explicit CZuValPath(const char* first, A... rest)
    {
        AddStep(first);
        (AddStep(rest), ...);
    }
    // Steps and both caches; the once-guards start as not yet run.
    CZuValPath(const CZuValPath& src);
    // Steps, both caches and the state of both once-guards.
    CZuValPath& operator=(const CZuValPath& src);
    ~CZuValPath();

    // This path's steps followed by the other's.
    CZuValPath operator+(const CZuValPath& other) const;
    // Appends a step (null skipped, resource identifiers loaded).
    void AddStep(const char* step);

    // The text of the path: "a[3].b"; with leadingDot ".a[3].b"; with quotePatterns patterns are
    // written between "/"; with lowerCase names are lower-cased part by part.
    void ToStr(CString& out, BOOL leadingDot = FALSE, BOOL quotePatterns = FALSE, BOOL lowerCase = FALSE) const;
    CString ToStr() const
    {
        CString s;
        ToStr(s);
        return s;
    }
    // The path in script form: pseudo-member and extension names in their script spelling,
    // other names made script-safe except wildcards, patterns and indexes.
    CZuValPath ToScriptIds() const;

    // The compiled program of a pattern step: from the path's cache when cacheInPath (all
    // pattern steps are compiled once, on the first request), else from the process-wide cache.
    std::shared_ptr<const CZuRegExp> GetPattern(int64_t step, BOOL cacheInPath) const;
    BOOL ArePatternsMade() const { return m_bPatternsMade.load(); }
    int64_t GetCachedPatternCount() const;
    // The member index of a name step, resolved once by resolve(step text) and kept in the path.
    template <class F> int32_t GetCachedMbrIdx(int64_t step, F resolve) const
    {
        CIdxEntry& e = IdxEntry(step);
        if (!e.resolved.load(std::memory_order_acquire)) {
            const int32_t idx = resolve(GetAt(step));
            e.idx = idx;
            e.resolved.store(true, std::memory_order_release);
        }
        return e.idx;
    }
    BOOL AreMbrIdxsMade() const { return m_bIdxMade.load(); }

private:
    struct CIdxEntry
    {
        CIdxEntry() = default;
        CIdxEntry(const CIdxEntry& src) : resolved(src.resolved.load()), idx(src.idx) {}
        std::atomic<bool> resolved{false};
        int32_t idx = -1;
    };
    CIdxEntry& IdxEntry(int64_t step) const;
    void CopyCaches(const CZuValPath& src);

    mutable std::vector<std::shared_ptr<const CZuRegExp>> m_patterns;
    mutable std::atomic<bool> m_bPatternsMade{false};
    mutable std::unique_ptr<std::vector<CIdxEntry>> m_pIdxs;
    mutable std::atomic<bool> m_bIdxMade{false};
};

// Step kinds.
BOOL ZuIsRawDataStep(const char* step);
// -3 for trailing stray data, -4 for trailing stray data past the PDU end, else 0.
int32_t ZuStrayStepCode(const char* step);
// Whether a step is a pattern (not a pseudo member).
BOOL ZuIsPatternStep(const char* step);

// Splits a path text into steps; false at the first step it cannot read (the steps read so far
// are kept).
bool ZuSplitValPathText(const char* text, CArrayEx<CString>& steps);
