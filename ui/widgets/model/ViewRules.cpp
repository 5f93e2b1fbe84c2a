#include "ui/widgets/model/ViewRules.h"

#include <algorithm>
#include <climits>
#include <cstring>

ZuWheelAction ZuZoomWheelAction(UINT keyFlags, int delta)
{
    if (keyFlags == MK_CONTROL) return delta > 0 ? ZuWheelAction::ZoomIn : ZuWheelAction::ZoomOut;
    if (keyFlags == MK_SHIFT) return ZuWheelAction::Nothing;
    return ZuWheelAction::Scroll;
}

POINT ZuClampDragPoint(POINT p, int minPos, int maxPos)
{
    return POINT{std::clamp(p.x, minPos, std::max(minPos, maxPos)), std::clamp(p.y, minPos, std::max(minPos, maxPos))};
}

RECT ZuMoveEdges(RECT r, bool vertical, UINT edges, int delta)
{
    if (vertical) {
        if (edges & 1) r.left += delta;
        if (edges & 2) r.right += delta;
    } else {
        if (edges & 1) r.top += delta;
        if (edges & 2) r.bottom += delta;
    }
    return r;
}

int ZuProportionalTopRowHeight(int windowHeight, int rowBorder, int lastRowIdeal, int gap)
{
    return std::max(windowHeight - 2 * rowBorder - lastRowIdeal - gap, windowHeight / 5);
}

CCollapsePlan ZuPlanCollapse(const RECT& c, const std::vector<CCollapseSibling>& siblings, int parentClientBottom)
{
    CCollapsePlan plan;
    plan.lowestMovedBottom = INT_MIN;
    int highestTop = INT_MAX;
    int boxBottom = INT_MAX;
    bool anyBelow = false;
    for (size_t k = 0; k < siblings.size(); ++k) {
        const RECT& r = siblings[k].rect;
        if (r.top > c.bottom) {
            anyBelow = true;
            bool besideBox = false;
            for (size_t g = 0; g < siblings.size() && !besideBox; ++g) {
                const CCollapseSibling& box = siblings[g];
                besideBox =
                    g != k && box.groupBox && box.rect.Encloses(r) && box.rect.top <= c.bottom && !box.rect.Encloses(c);
            }
            if (besideBox) continue;
            plan.moved.push_back(int(k));
            highestTop = std::min(highestTop, r.top);
            plan.lowestMovedBottom = std::max(plan.lowestMovedBottom, r.bottom);
        } else if (siblings[k].groupBox && r.Encloses(c)) {
            plan.shrunk.push_back(int(k));
            boxBottom = std::min(boxBottom, r.bottom);
        }
    }
    bool boxUsable = !plan.shrunk.empty();
    if (boxUsable && anyBelow) {
        for (const CCollapseSibling& s : siblings)
            if (s.rect.top > c.bottom && s.rect.bottom < boxBottom) boxUsable = false;
    }
    int target = parentClientBottom;
    if (boxUsable)
        target = boxBottom;
    else if (!plan.moved.empty())
        target = highestTop;
    plan.height = target - c.top;
    return plan;
}

bool ZuIsPlainFileExtension(const char* extension)
{
    if (!extension) return false;
    const size_t n = std::strlen(extension);
    if (n < 1 || n > 16) return false;
    for (size_t i = 0; i < n; ++i) {
        const char ch = extension[i];
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                        ch == '+' || ch == '-';
        if (!ok) return false;
    }
    return true;
}
