// The two drawn pickers without the toolkit: the block-variant picker (its choice area, the
// variant under a point, the OK rule, the name checks and its painting) and the junction-style
// popup (the rows of junction kinds, where the popup opens, the item under a point and the
// painter of one item).
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include "platform/String.h"

#include <vector>

// The variant picker's grid: choice area (client pixels) and its columns and rows.
class CZuVariantGrid
{
public:
    CZuVariantGrid(int32_t columns, int32_t rows, ZuIPoint topLeft = {});

    // The size of the choice area: 140 a column plus 72, 84 a row plus 44.
    static ZuIPoint AreaSize(int32_t columns, int32_t rows) { return {140 * columns + 72, 84 * rows + 44}; }
    const ZuIRect& Area() const { return m_area; }
    // Inside the area's double border.
    ZuIRect Grid() const { return {m_area.left + 2, m_area.top + 2, m_area.right - 2, m_area.bottom - 2}; }
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    int32_t Count() const { return m_columns * m_rows; }

    // The variant a click selects (-1 outside the choices).
    int32_t VariantAtClick(ZuIPoint p) const;
    // The variant a hover highlights (-1 outside).
    int32_t VariantAtHover(ZuIPoint p) const;
    // The highlighted rectangle and the centre of the drawn block of variant v.
    ZuIRect ChoiceRect(int32_t v) const;
    ZuIPoint ChoiceCentre(int32_t v) const;
    // OK is enabled exactly for a variant of the grid.
    bool OkEnabled(int32_t variant) const { return variant >= 0 && variant < Count(); }

private:
    int32_t m_columns;
    int32_t m_rows;
    ZuIRect m_area;
};

// The name check of the picker's OK: null when the name may be taken, else the message.
const char* ZuCheckChosenName(bool withName, const CString& name, const std::vector<CString>& namesInUse);

// What the variant picker paints.
struct CZuVariantPaint
{
    int32_t blockType = 0;
    int32_t selected = -1;
    int32_t hover = -1;
    int32_t markerKind = -1; // the marker shown while the check box is checked, else -1
    ZuPaintRGB face = ZuMakeRGB(240, 240, 240);
};
void ZuDrawVariantPicker(IZuPainter& p, const CZuVariantGrid& grid, ZuIPoint clientSize, const CZuVariantPaint& s);

// The junction-style popup.
struct CZuJunctionPalette
{
    int32_t columns = 1;
    int32_t rows = 5;
    int32_t count = 5;
};
// The layout of a row of the junction table (0: four sides meet, 1..4: three sides).
CZuJunctionPalette ZuJunctionPaletteOf(int32_t row);
// The table row of the sides that meet at a point (bit 0 left, 1 up, 2 right, 3 down), -1 when
// no palette is offered for them.
int32_t ZuJunctionRowOfSides(int32_t sides);
// The item size of the popup (pixels) and the value the result keeps when nothing is chosen.
constexpr int32_t ZU_JUNCTION_ITEM = 28;
constexpr int32_t ZU_JUNCTION_NONE = 255;
// The popup's window rectangle (screen pixels) for the mouse point, moved left or up by its own
// size where it would pass the parent's right or bottom edge.
ZuIRect ZuPlacePopup(ZuIPoint at, int32_t columns, int32_t rows, int32_t itemW, int32_t itemH, const ZuIRect& parent);
// The item under a client point (-1 none or beyond the count).
int32_t ZuPopupItemAt(ZuIPoint p, int32_t columns, int32_t rows, int32_t itemW, int32_t itemH, int32_t count);
// Paints junction choice `index` of table row `row` in the item rectangle.
void ZuDrawJunctionChoice(IZuPainter& p, const ZuIRect& item, int32_t index, bool hovered, int32_t row);
