// Whether value paths reach a given value.
#include "datatypes/paths/ValRef.h"

#include <algorithm>

BOOL CZuDVRef::IsReachedByPaths(const std::vector<CZuValPath>& paths) const
{
    if (!m_pVal) return FALSE;
    const CZuDVRef root(m_pVal->GetRoot(), 1);
    for (const CZuValPath& path : paths) {
        std::vector<CZuDV*> found;
        root.FindAllByPath(found, path, 1);
        if (std::find(found.begin(), found.end(), m_pVal) != found.end()) return TRUE;
    }
    return FALSE;
}
