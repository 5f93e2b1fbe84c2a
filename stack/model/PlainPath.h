// CZuPlainPath: a value path of plain member names, walked read-only with the member index of
// each step kept per descriptor. It gives the same answers as the value system's read-only path
// search, without its look-ups; paths with any other kind of step have none (null from Make).
#pragma once

#include "datatypes/model/DTD.h"
#include "datatypes/model/MbrIdxCache.h"
#include "datatypes/paths/ValPath.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/text/StringHelpers.h"

#include <cstring>
#include <memory>
#include <vector>

class CZuPlainPath
{
public:
    // Null when a step is not a plain member name (patterns, "..", indexes, pseudo members and
    // extension places go through the value system's search).
    static std::unique_ptr<CZuPlainPath> Make(const CZuValPath& path)
    {
        if (path.IsEmpty()) return nullptr;
        for (const CString& step : path) {
            const char* s = step;
            if (!*s || strcmp(s, "..") == 0 || ZuIsRawDataStep(s) || ZuStrayStepCode(s) || ZuLooksLikeRegExp(s) ||
                strncmp(s, "extension", 9) == 0 || strncmp(s, "...extension", 12) == 0 || (*s >= '0' && *s <= '9'))
                return nullptr;
        }
        auto p = std::unique_ptr<CZuPlainPath>(new CZuPlainPath);
        p->m_steps = std::vector<CStep>(static_cast<size_t>(path.GetSize()));
        for (int64_t i = 0; i < path.GetSize(); ++i)
            p->m_steps[static_cast<size_t>(i)].name = path[i];
        return p;
    }

    // The value reached read-only; handled is false when the walk needs the full search (a
    // value that is not membered, or a name its descriptor does not list).
    CZuDV* Walk(const CZuDV* from, bool& handled) const
    {
        CZuDV* v = const_cast<CZuDV*>(from);
        for (const CStep& step : m_steps) {
            const CZuDTDMembered* dtd = v->GetDTD()->AsMembered();
            const int32_t idx = dtd ? step.Lookup(dtd) : -1;
            if (idx < 0 || idx >= dtd->GetMbrCount()) {
                handled = false;
                return nullptr;
            }
            v = v->GetSubValAt(idx);
            if (!v) break;
        }
        handled = true;
        return v;
    }

private:
    CZuPlainPath() = default;

    struct CStep
    {
        CString name;
        CZuMbrIdxCache idx;
        int32_t Lookup(const CZuDTDMembered* dtd) const { return idx.Lookup(dtd, name); }
    };
    std::vector<CStep> m_steps;
};
