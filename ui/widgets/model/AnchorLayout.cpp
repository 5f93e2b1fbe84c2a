#include "ui/widgets/model/AnchorLayout.h"

namespace {
int Share(int extent, int percent)
{
    return extent * percent / 100;
}
} // namespace

CAnchorRule ZuMakeAnchorRule(const RECT& control, SIZE client, SIZE topLeft, SIZE bottomRight)
{
    if (bottomRight == AnchorNone) bottomRight = topLeft;
    CAnchorRule rule;
    rule.topLeft = topLeft;
    rule.bottomRight = bottomRight;
    rule.topLeftMargin = SIZE{control.left - Share(client.cx, topLeft.cx), control.top - Share(client.cy, topLeft.cy)};
    rule.bottomRightMargin =
        SIZE{control.right - Share(client.cx, bottomRight.cx), control.bottom - Share(client.cy, bottomRight.cy)};
    return rule;
}

RECT ZuPlaceAnchored(const CAnchorRule& rule, SIZE client)
{
    return RECT{rule.topLeftMargin.cx + Share(client.cx, rule.topLeft.cx),
                rule.topLeftMargin.cy + Share(client.cy, rule.topLeft.cy),
                rule.bottomRightMargin.cx + Share(client.cx, rule.bottomRight.cx),
                rule.bottomRightMargin.cy + Share(client.cy, rule.bottomRight.cy)};
}
