// The coordinates of a flowchart sheet view: sheet units, zoom (256 = 100 %), the 41-unit
// margin, the centring origin and the scroll position; the conversions between sheet points and
// client pixels, the layout of the scrollable area, zoom steps, scrolling a point into view, the
// content bounds and print scale of a sheet, the drop kind of a dragged PDU type and the tab
// texts of the sheets. Toolkit-free.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include "flowchart/model/SDL.h"

constexpr int32_t ZU_SHEET_MARGIN = 41;
constexpr int32_t ZU_SHEET_MARGINS = 2 * ZU_SHEET_MARGIN + 1;
constexpr int32_t ZU_ZOOM_MIN = 64;
constexpr int32_t ZU_ZOOM_MAX = 1024;
constexpr int32_t ZU_ZOOM_NORMAL = 256;
constexpr int32_t ZU_PRINT_ZOOM_MAX = 1536;

struct CZuSheetGeometry
{
    int32_t zoom = ZU_ZOOM_NORMAL;
    int32_t scrollX = 0, scrollY = 0; // pixels
    int32_t originX = 0, originY = 0; // sheet units
    int32_t clientW = 0, clientH = 0; // pixels
    int32_t sheetW = CZuSDLSheet::kCols * CZuSDLSheet::kColWidth;
    int32_t sheetH = CZuSDLSheet::kRows * CZuSDLSheet::kRowHeight;

    // A length in sheet units as pixels at the zoom (truncating).
    int32_t Scale(int32_t units) const { return zoom * units / 256; }
    ZuIPoint LogicalToDevice(ZuIPoint p) const;
    ZuIRect LogicalToDeviceRect(const ZuIRect& r) const;
    ZuIPoint DeviceToLogical(ZuIPoint p) const;
    // The scrollable size in pixels.
    ZuIPoint TotalSize() const;
    // The largest scroll positions.
    ZuIPoint ScrollLimit() const;
    // The centring origin for the client size (0 where the sheet is larger than the window).
    void UpdateOrigin();
    // The scroll position that brings a sheet point inside the client area deflated by two grid
    // steps; unchanged when it lies inside already.
    ZuIPoint EnsureVisibleScroll(ZuIPoint sheetPoint) const;
};

// One zoom step: z + trunc(z * factor) in, z - trunc(z * factor) out, within 64..1024.
int32_t ZuZoomStep(int32_t zoom, bool in, double factor);

// The grid rows (or columns) one notch of the mouse wheel scrolls the sheet.
constexpr int32_t ZU_WHEEL_GRID_STEPS = 3;
// The pixels a wheel movement of rotation scrolls, where delta is one notch: steps grid steps of
// gridStep sheet units per notch at the zoom. What a fraction of a notch (a smooth wheel) leaves
// below a pixel stays in carry for the next movement. The answer has the rotation's sign.
int32_t ZuWheelScrollPixels(int32_t zoom, int32_t gridStep, int32_t rotation, int32_t delta, int32_t steps,
                            int64_t& carry);

// The smallest rectangle holding the points of the sheet's blocks (all zero without blocks).
ZuIRect ZuSheetContentBounds(const CZuSDLSheet& sheet);
// The cell boxes of the sheet's blocks joined (all zero without blocks): what a print must show
// whole, the blocks' shapes, notes and stubs included.
ZuIRect ZuSheetCellBoxBounds(const CZuSDL& model, const CZuSDLSheet& sheet);
// The zoom that fits the bounds on a page: 95 % of the page width, at most 1536, and the whole
// page height.
int32_t ZuPrintZoom(int32_t pageW, int32_t pageH, const ZuIRect& bounds);

// The block a dropped PDU type becomes: 3 Send, 17 Receive or 0 none.
int32_t ZuChooseDropKind(bool canSend, bool canReceive, int32_t toolType, bool inverted);

// The tab text of sheet i (0-based): "S%d: " and the name with every "&" doubled.
CString ZuSheetTabText(int32_t index, const CString& name);
// The column label of grid column k: "A".."Z", then two letters.
CString ZuGridColumnLabel(int32_t k);
