#include "app/core/FramePlacement.h"

#include <algorithm>
#include <cstdio>

bool ZuParseFramePlacement(const CString& text, CZuFramePlacement& out)
{
    CZuFramePlacement p;
    if (std::sscanf(text.GetString(), "%d,%d,%d,%d,%d", &p.left, &p.top, &p.right, &p.bottom, &p.showCmd) != 5)
        return false;
    out = p;
    return true;
}

CString ZuFormatFramePlacement(const CZuFramePlacement& p)
{
    CString text;
    text.Format("%d,%d,%d,%d,%d", p.left, p.top, p.right, p.bottom, p.showCmd);
    return text;
}

CZuPlacementRestore ZuRestoreFramePlacement(const CString& text, int32_t w, int32_t h, int32_t appShowCmd)
{
    CZuPlacementRestore r;
    r.appShowCmd = appShowCmd;
    if (text.IsEmpty()) {
        if (appShowCmd == 1 || appShowCmd == 5 || appShowCmd == 10) r.appShowCmd = 3;
        return r;
    }
    CZuFramePlacement p;
    if (!ZuParseFramePlacement(text, p)) return r;
    p.left = std::min(std::max(p.left, 0), 9 * w / 10);
    p.top = std::min(std::max(p.top, 0), 9 * h / 10);
    p.right = std::max(std::min(p.right, w), p.left + w / 10);
    p.bottom = std::max(std::min(p.bottom, h), p.top + h / 10);
    if (p.showCmd == 3 && (appShowCmd == -1 || appShowCmd == 1 || appShowCmd == 10)) r.appShowCmd = 3;
    r.applyRect = true;
    r.rect = p;
    return r;
}
