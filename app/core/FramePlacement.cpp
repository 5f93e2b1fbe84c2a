#include "app/core/FramePlacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

bool ZuParseFramePlacement(const CString& text, CZuFramePlacement& out)
{
    // "%d,%d,%d,%d,%d" read without overflow: a number outside 32 bits is held at its limit.
    int32_t values[5] = {};
    const char* at = text.GetString();
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            while (*at == ' ' || *at == '\t')
                ++at;
            if (*at != ',') return false;
            ++at;
        }
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(at, &end, 10);
        if (end == at) return false;
        values[i] = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        at = end;
    }
    out = CZuFramePlacement{values[0], values[1], values[2], values[3], values[4]};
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
