#include "ui/widgets/model/WindowPlacement.h"

#include <algorithm>
#include <cstdio>

CString ZuFormatPlacementText(const CWindowPlacement& p)
{
    return ZuFormat("%d,%d,%d,%d,%u,%u", p.normalPosition.left, p.normalPosition.top, p.normalPosition.right,
                    p.normalPosition.bottom, p.showCmd, p.flags);
}

std::optional<CWindowPlacement> ZuParsePlacementText(const char* text)
{
    if (!text) return std::nullopt;
    CWindowPlacement p;
    if (std::sscanf(text, "%d,%d,%d,%d,%u,%u", &p.normalPosition.left, &p.normalPosition.top, &p.normalPosition.right,
                    &p.normalPosition.bottom, &p.showCmd, &p.flags) != 6)
        return std::nullopt;
    return p;
}

RECT ZuClampPlacementRect(RECT r, SIZE screen, SIZE minSize)
{
    r.left = std::max(0, r.left);
    r.left = std::min(r.left, screen.cx - minSize.cx);
    r.top = std::max(0, r.top);
    r.top = std::min(r.top, screen.cy - minSize.cy);
    r.right = std::min(r.right, screen.cx);
    r.right = std::max(r.right, r.left + minSize.cx);
    r.bottom = std::min(r.bottom, screen.cy);
    r.bottom = std::max(r.bottom, r.top + minSize.cy);
    return r;
}

CPlacementMap& CPlacementMap::Instance()
{
    static CPlacementMap map;
    return map;
}

std::optional<CWindowPlacement> CPlacementMap::Find(UINT key) const
{
    auto it = m_map.find(key);
    if (it == m_map.end()) return std::nullopt;
    return it->second;
}
