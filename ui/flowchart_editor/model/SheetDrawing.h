// How a flowchart sheet looks: the shared pens, brushes and fonts, the block shapes with their
// colours, the block painter (shapes, stubs, texts, marker icons, selection and highlight looks,
// notes), the junction figures and the two layers of a sheet (paper with grid, segments and
// junctions; cells). Toolkit-free: everything is drawn through an IZuPainter.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include "flowchart/document/DocSDL.h"

#include <vector>

// Shared colours of the sheet.
constexpr ZuPaintRGB ZU_PAPER_RGB = ZuMakeRGB(255, 255, 255);
constexpr ZuPaintRGB ZU_SELECTION_RGB = ZuMakeRGB(198, 214, 239);
constexpr ZuPaintRGB ZU_HOVER_RGB = ZuMakeRGB(224, 224, 224);
constexpr ZuPaintRGB ZU_LINE_RGB = ZuMakeRGB(128, 128, 128);
constexpr ZuPaintRGB ZU_COLLISION_RGB = ZuMakeRGB(255, 128, 145);
constexpr ZuPaintRGB ZU_SURROUND_RGB = ZuMakeRGB(160, 160, 160);

// The marker icons (16 x 16; the breakpoint 32 x 32).
enum : int32_t
{
    ZU_ICON_NEVER = 260,
    ZU_ICON_BREAKPOINT = 305,
    ZU_ICON_ANY_STATE = 306,
    ZU_ICON_NULL_STATE = 307,
    ZU_ICON_NULL_STATE_1 = 308,
    ZU_ICON_SOFT_STOP = 313,
};

// A marker icon as a small figure of its own, size x size pixels with its top-left at p (the
// painters' DrawIcon); pen and brush are left as they were.
void ZuDrawMarkerIcon(IZuPainter& p, int32_t id, ZuIPoint at, int32_t size);

// One block shape: base colour, outline points relative to the cell's point (four points and
// an ellipse size make a rounded rectangle) and the text rectangle.
struct CZuBlockShape
{
    ZuPaintRGB base;
    std::vector<ZuIPoint> points;
    int32_t ellipse = 0;
    ZuIRect text;
};
const CZuBlockShape& ZuGetBlockShape(int32_t shape);
// The shape index of a cell by its kind and variant.
int32_t ZuGetShapeIndex(const CZuSDLCell& cell);

// The pen and brush sets of a shape.
enum class ZuCellLook
{
    Normal,
    Preview,
    Highlighted
};
ZuPen ZuGetShapePen(int32_t shape, ZuCellLook look);
ZuBrush ZuGetShapeBrush(int32_t shape, ZuCellLook look);
inline ZuPen ZuGetCellPen(const CZuSDLCell& cell)
{
    return ZuGetShapePen(ZuGetShapeIndex(cell), ZuCellLook::Normal);
}
inline ZuBrush ZuGetCellBrush(const CZuSDLCell& cell)
{
    return ZuGetShapeBrush(ZuGetShapeIndex(cell), ZuCellLook::Normal);
}
// Each channel c becomes c * c / 255; a colour with every channel above 250 gives RGB(240,240,240).
ZuPaintRGB ZuDarkenColor(ZuPaintRGB c);
// A stored colour value (0x00BBGGRR) as a colour.
inline ZuPaintRGB ZuColorFromRef(int32_t ref)
{
    return ZuMakeRGB(ref & 255, (ref >> 8) & 255, (ref >> 16) & 255);
}

// The block font of a zoom (ten sizes from -8 to -48 pixels).
ZuFont ZuBlockFont(int32_t zoom);
// Font n of the shared set.
ZuFont ZuSharedFont(int32_t n);

// Where the drawing of a sheet lands: device pixel = zoom * unit / 256 + offset.
struct ZuDrawOrigin
{
    int32_t x = 0;
    int32_t y = 0;
};

// Paints one cell at sheet point (x, y) with the zoom factors; the caller has set the outline
// pen and brush and the text font. markerKind 0..3 shows a marker icon, -2 is the drop preview.
void ZuDrawCell(IZuPainter& p, const CZuSDLCell& cell, const std::string& text, ZuDrawOrigin o, int32_t x, int32_t y,
                int32_t zx, int32_t zy, bool highlighted, const ZuPen* stubPen, int32_t markerKind, bool selected);
// The connector stubs of a cell with the current pen (Decision stubs labelled "yes" and "no").
void ZuDrawConnectorStubs(IZuPainter& p, const CZuSDLCell& cell, ZuDrawOrigin o, int32_t x, int32_t y, int32_t zx,
                          int32_t zy);
// One junction marker in the rectangle (kinds 15, 31, 47 and side bits).
void ZuDrawJunction(IZuPainter& p, BYTE kind, ZuIRect r, const ZuBrush& brush, const ZuPen& linePen, bool lowerHop);
// The marker kind of a cell on a sheet (-1 none).
int32_t ZuCellMarkerKind(const CZuSDL& model, const CZuSDLCell& cell);

// What the sheet view passes to the two layers.
struct CZuSheetPaintState
{
    int32_t sheet = 0;
    int32_t zoom = 256;
    int32_t originX = 0, originY = 0; // centring origin in sheet units
    ZuDrawOrigin paper;               // the paper layer's pixel offset
    ZuDrawOrigin cells;               // the cell layer's pixel offset
    // The drop preview of the palette tool at the hovered grid point (type 0: none).
    int32_t previewType = 0;
    ZuIPoint previewPoint;
    // The sheet units the whole window shows, when a repaint draws only a part of it: a Note's
    // text may run below its box, so Notes are drawn whenever their box shows in the window.
    ZuIRect visible;
};

// The paper layer: surround, paper with its shadow frame, rubber band, selection boxes, grid with
// column and row labels, hovered junction, segments and junction markers.
void ZuDrawSheetBackground(IZuPainter& p, const CZuDocSDL& doc, const CZuSheetPaintState& s);
// The cell layer: every block whose box meets the update rectangle (sheet units), those in
// collision last.
void ZuDrawCells(IZuPainter& p, const CZuDocSDL& doc, const CZuSheetPaintState& s, const ZuIRect& update, int32_t zoom);
