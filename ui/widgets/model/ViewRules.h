// Rules of the views and splitters apart from any toolkit: the wheel zoom decision, the splitter
// bar's clamping and edge moves, the proportional splitter's upper row, the collapse of a hidden
// control's gap and the file-type extension check.
#pragma once

#include "ui/widgets/model/Geometry.h"

#include <vector>

// Key and button flags of a wheel turn.
constexpr UINT MK_LBUTTON = 0x01;
constexpr UINT MK_RBUTTON = 0x02;
constexpr UINT MK_SHIFT = 0x04;
constexpr UINT MK_CONTROL = 0x08;
constexpr UINT MK_MBUTTON = 0x10;

enum class ZuWheelAction
{
    ZoomIn,
    ZoomOut,
    Nothing,
    Scroll
};

// The zoom step of one wheel turn.
constexpr double kZuWheelZoomStep = 0.2;

// Exactly Ctrl zooms (in for a positive delta), exactly Shift does nothing, anything else scrolls.
ZuWheelAction ZuZoomWheelAction(UINT keyFlags, int delta);

// The drag point of a splitter bar with both coordinates clamped into [min, max].
POINT ZuClampDragPoint(POINT point, int minPos, int maxPos);

// Moves edges of a rectangle by delta: for a vertical bar bit 0 the left and bit 1 the right
// edge, for a horizontal bar bit 0 the top and bit 1 the bottom edge.
RECT ZuMoveEdges(RECT rect, bool vertical, UINT edges, int delta);

// The proportional splitter's upper row height for a window height: the rest after the last
// row's ideal height, the borders and the gap, at least a fifth of the window.
int ZuProportionalTopRowHeight(int windowHeight, int rowBorder, int lastRowIdeal, int gap);

// One sibling of a control being hidden, in screen coordinates.
struct CCollapseSibling
{
    RECT rect;
    // A visible group box.
    bool groupBox = false;
};

struct CCollapsePlan
{
    // How far the gap closes.
    int height = 0;
    // Siblings that move up by height.
    std::vector<int> moved;
    // Group boxes around the control whose bottom moves up by height.
    std::vector<int> shrunk;
    // The lowest bottom of the moved siblings (screen), before the move; none moved: INT_MIN.
    int lowestMovedBottom = 0;
};

// Plans the collapse of the gap a hidden control leaves: siblings below it move up (except those
// inside a group box beside it), group boxes around it shrink; the gap ends at the nearest
// bottom of a box around it, else at the highest top of the siblings that move, else at the
// parent's client bottom.
CCollapsePlan ZuPlanCollapse(const RECT& control, const std::vector<CCollapseSibling>& siblings,
                             int parentClientBottom);

// Whether a file extension (without its dot) may be looked up: 1 to 16 of A-Z, a-z, 0-9, '_',
// '+' and '-'.
bool ZuIsPlainFileExtension(const char* extension);
