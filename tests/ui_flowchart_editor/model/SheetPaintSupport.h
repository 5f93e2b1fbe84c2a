// Painting a sheet into pixels in the model tests: glyphs of a fixed look, and the two layers of
// a sheet drawn through the raster painter part by part as the sheet view's paint handler does.
#pragma once

#include "ui/flowchart_editor/model/RasterPainter.h"
#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"

#include <cstdlib>
#include <vector>

// Advance 6.5 pixels (3 for a blank), a picture 6 wide and as high as the line (10, or 14 for
// fonts from 12 pixels), pen position one pixel in, covering columns 1..4 and rows 2..7 wholly
// and column 5 half.
class CZuBoxGlyphs : public IZuGlyphRenderer
{
public:
    int32_t LineHeight(const ZuFont& font) override { return std::abs(font.height) < 12 ? 10 : 14; }
    CZuGlyph RenderGlyph(const ZuFont& font, char32_t ch) override
    {
        ++rendered;
        CZuGlyph g;
        g.advance = ch == ' ' ? 3 : 6.5;
        g.left = 1;
        g.mask.width = 6;
        g.mask.height = LineHeight(font);
        g.mask.bytes.assign(size_t(g.mask.width * g.mask.height), 0);
        if (ch != ' ')
            for (int32_t y = 2; y < 8; ++y) {
                for (int32_t x = 1; x < 5; ++x)
                    g.mask.bytes[size_t(y * 6 + x)] = 255;
                g.mask.bytes[size_t(y * 6 + 5)] = 128;
            }
        return g;
    }
    int rendered = 0;
};

// The view's geometry for a buffer: zoom 256 or less unscrolled, a larger zoom scrolled a bit.
inline CZuSheetGeometry ZuTestGeometry(const CZuPixelBuffer& buffer, int32_t zoom)
{
    CZuSheetGeometry g;
    g.zoom = zoom;
    g.clientW = buffer.width;
    g.clientH = buffer.height;
    g.scrollX = zoom > 256 ? 150 : 0;
    g.scrollY = zoom > 256 ? 90 : 0;
    g.UpdateOrigin();
    return g;
}

// The sheet's two layers drawn into each device rectangle of the parts.
inline void ZuPaintSheetParts(CZuPixelBuffer& buffer, CZuGlyphCache& glyphs, const CZuDocSDL& doc, int32_t zoom,
                              const std::vector<ZuIRect>& parts, int32_t previewType = 0, ZuIPoint previewPoint = {})
{
    const CZuSheetGeometry g = ZuTestGeometry(buffer, zoom);
    CZuSheetPaintState st;
    st.zoom = zoom;
    st.originX = g.originX;
    st.originY = g.originY;
    st.paper = {zoom * g.originX / 256 - g.scrollX, zoom * g.originY / 256 - g.scrollY};
    st.cells = {st.paper.x + zoom * 41 / 256, st.paper.y + zoom * 41 / 256};
    st.previewType = previewType;
    st.previewPoint = previewPoint;
    const ZuIPoint va = g.DeviceToLogical({0, 0}), vb = g.DeviceToLogical({buffer.width, buffer.height});
    st.visible = {va.x, va.y, vb.x, vb.y};
    for (const ZuIRect& r : parts) {
        CZuRasterPainter p(buffer, glyphs, r);
        ZuDrawSheetBackground(p, doc, st);
        const ZuIPoint a = g.DeviceToLogical({r.left - 2, r.top - 2});
        const ZuIPoint b = g.DeviceToLogical({r.right + 2, r.bottom + 2});
        ZuDrawCells(p, doc, st, {a.x, a.y, b.x, b.y}, zoom);
    }
}
