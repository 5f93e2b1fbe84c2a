#include "ui/flowchart_editor/model/ChoicePickers.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"

#include "flowchart/edit/SheetEdit.h"

namespace {

constexpr int32_t kCellW = 140;
constexpr int32_t kCellH = 84;

} // namespace

CZuVariantGrid::CZuVariantGrid(int32_t columns, int32_t rows, ZuIPoint topLeft) : m_columns(columns), m_rows(rows)
{
    const ZuIPoint s = AreaSize(columns, rows);
    m_area = {topLeft.x, topLeft.y, topLeft.x + s.x, topLeft.y + s.y};
}

int32_t CZuVariantGrid::VariantAtClick(ZuIPoint p) const
{
    const ZuIRect g = Grid();
    const ZuIRect in{g.left + 35, g.top + 21, g.right - 35, g.bottom - 21};
    if (p.x < in.left || p.x >= in.right || p.y < in.top || p.y >= in.bottom) return -1;
    return ((p.y - in.top) / kCellH) * m_columns + (p.x - in.left) / kCellW;
}

int32_t CZuVariantGrid::VariantAtHover(ZuIPoint p) const
{
    return VariantAtClick(p);
}

ZuIRect CZuVariantGrid::ChoiceRect(int32_t v) const
{
    const ZuIRect g = Grid();
    const int32_t i = v % m_columns, j = v / m_columns;
    const int32_t l = g.left + 35 + kCellW * i, t = g.top + 21 + kCellH * j;
    return {l, t, l + kCellW, t + kCellH};
}

ZuIPoint CZuVariantGrid::ChoiceCentre(int32_t v) const
{
    const ZuIRect g = Grid();
    const int32_t i = v % m_columns, j = v / m_columns;
    return {g.left + 105 + kCellW * i, g.top + 63 + kCellH * j};
}

const char* ZuCheckChosenName(bool withName, const CString& name, const std::vector<CString>& namesInUse)
{
    if (!withName) return nullptr;
    if (name.IsEmpty()) return "Specify name please!";
    for (const CString& used : namesInUse)
        if (used == name) return "This name is already used!";
    return nullptr;
}

void ZuDrawVariantPicker(IZuPainter& p, const CZuVariantGrid& grid, ZuIPoint clientSize, const CZuVariantPaint& s)
{
    p.FillRect({0, 0, clientSize.x, clientSize.y}, ZuSolidBrush(s.face));
    const ZuIRect a = grid.Area();
    p.FillRect(a, ZuSolidBrush(ZuMakeRGB(255, 255, 255)));
    // The double 3-D border: top-left and bottom-right colours of the outer and inner frames.
    auto frame = [&p](const ZuIRect& r, ZuPaintRGB tl, ZuPaintRGB br) {
        p.FillRect({r.left, r.top, r.right - 1, r.top + 1}, ZuSolidBrush(tl));
        p.FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, ZuSolidBrush(tl));
        p.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, ZuSolidBrush(br));
        p.FillRect({r.right - 1, r.top, r.right, r.bottom}, ZuSolidBrush(br));
    };
    frame(a, ZuMakeRGB(172, 168, 153), ZuMakeRGB(255, 255, 255));
    frame({a.left + 1, a.top + 1, a.right - 1, a.bottom - 1}, ZuMakeRGB(113, 111, 100), ZuMakeRGB(241, 239, 226));
    const ZuIRect g = grid.Grid();
    p.SetPen({ZuPen::Dotted, 1, ZU_LINE_RGB});
    for (int32_t k = 0; 35 + kCellW * k < g.right; ++k)
        p.Line({g.left + 35 + kCellW * k, g.top}, {g.left + 35 + kCellW * k, g.bottom});
    for (int32_t k = 0; 21 + kCellH * k < g.bottom; ++k)
        p.Line({g.left, g.top + 21 + kCellH * k}, {g.right, g.top + 21 + kCellH * k});
    if (grid.OkEnabled(s.selected)) p.FillRect(grid.ChoiceRect(s.selected), ZuSolidBrush(ZU_SELECTION_RGB));
    p.SetFont(ZuSharedFont(3));
    p.SetTextBackground(false, {});
    const ZuPen linePen{ZuPen::Solid, 1, ZU_LINE_RGB};
    for (int32_t v = 0; v < grid.Count(); ++v) {
        CZuSDLCell cell;
        cell.SetKind(s.blockType);
        cell.m_Variant = static_cast<BYTE>(v);
        const int32_t shape = ZuGetShapeIndex(cell);
        p.SetPen(ZuGetShapePen(shape, ZuCellLook::Normal));
        p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Normal));
        const ZuIPoint c = grid.ChoiceCentre(v);
        // The painter draws in sheet units at zoom 256: one unit a pixel around the centre.
        ZuDrawCell(p, cell, std::string(), {c.x, c.y}, 0, 0, 256, 256, v == s.hover, &linePen, s.markerKind, false);
    }
}

CZuJunctionPalette ZuJunctionPaletteOf(int32_t row)
{
    if (row == 0) return {4, 4, 15};
    return {1, 5, 5};
}

int32_t ZuJunctionRowOfSides(int32_t sides)
{
    switch (sides) {
    case 15: return 0;
    case 7: return 1;
    case 14: return 2;
    case 13: return 3;
    case 11: return 4;
    default: return -1;
    }
}

ZuIRect ZuPlacePopup(ZuIPoint at, int32_t columns, int32_t rows, int32_t itemW, int32_t itemH, const ZuIRect& parent)
{
    ZuIRect r{at.x, at.y, at.x + columns * itemW + 6, at.y + rows * itemH + 6};
    const int32_t w = r.Width(), h = r.Height();
    if (r.right > parent.right) r.left -= w, r.right -= w;
    if (r.bottom > parent.bottom) r.top -= h, r.bottom -= h;
    return r;
}

int32_t ZuPopupItemAt(ZuIPoint p, int32_t columns, int32_t rows, int32_t itemW, int32_t itemH, int32_t count)
{
    if (p.x < 0 || p.y < 0 || itemW <= 0 || itemH <= 0) return -1;
    const int32_t i = p.x / itemW, b = p.y / itemH;
    if (i >= columns || b >= rows) return -1;
    const int32_t index = i + b * columns;
    return index < count ? index : -1;
}

void ZuDrawJunctionChoice(IZuPainter& p, const ZuIRect& item, int32_t index, bool hovered, int32_t row)
{
    const ZuPaintRGB blue = ZU_SELECTION_RGB, white = ZuMakeRGB(255, 255, 255);
    p.FillRect(item, ZuSolidBrush(hovered ? blue : white));
    const int32_t cx = (item.left + item.right) / 2, cy = (item.top + item.bottom) / 2;
    const ZuIRect fig{cx - 7, cy - 7, cx + 8, cy + 8};
    const bool last = index == ZuJunctionPaletteOf(row).count - 1;
    const bool fill = hovered != last;
    const int32_t kind = ZuJunctionChoicePorts(row, index);
    if (kind < 0) return;
    ZuDrawJunction(p, static_cast<BYTE>(kind), fig, ZuSolidBrush(fill ? blue : white), {ZuPen::Solid, 1, ZU_LINE_RGB},
                   true);
}
