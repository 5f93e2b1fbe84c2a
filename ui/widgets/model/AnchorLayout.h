// The layout rules of the resizable dialog: each control's top-left and bottom-right corners are
// tied to points of the dialog's client area given in percent, with a pixel margin from each
// point. The arithmetic is 32-bit with the division by 100 truncating toward zero, so a control
// returns exactly to its first place at the first size.
#pragma once

#include "ui/widgets/model/Geometry.h"

// Anchor points in percent of the client width and height.
inline constexpr SIZE AnchorTopLeft{0, 0};
inline constexpr SIZE AnchorTopCenter{50, 0};
inline constexpr SIZE AnchorTopRight{100, 0};
inline constexpr SIZE AnchorMiddleLeft{0, 50};
inline constexpr SIZE AnchorMiddleCenter{50, 50};
inline constexpr SIZE AnchorMiddleRight{100, 50};
inline constexpr SIZE AnchorBottomLeft{0, 100};
inline constexpr SIZE AnchorBottomCenter{50, 100};
inline constexpr SIZE AnchorBottomRight{100, 100};
// As the bottom-right anchor: the same as the top-left one.
inline constexpr SIZE AnchorNone{-1, -1};

// The anchors and margins of one control.
struct CAnchorRule
{
    SIZE topLeft;
    SIZE topLeftMargin;
    SIZE bottomRight;
    SIZE bottomRightMargin;
};

// The rule that keeps a control at its rectangle (client coordinates) in a client area of the
// given size.
CAnchorRule ZuMakeAnchorRule(const RECT& control, SIZE client, SIZE topLeft, SIZE bottomRight = AnchorNone);

// Where the rule puts its control in a client area of the given size. There is no lower bound:
// below the first size rectangles may overlap or become empty.
RECT ZuPlaceAnchored(const CAnchorRule& rule, SIZE client);
