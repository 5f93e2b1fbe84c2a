// A painter that draws into a buffer of pixels without the toolkit: the sheet view paints its
// window through it. Figures are drawn as the classic desktop drawing calls draw them, without
// smoothing: a polygon is filled at pixel centres by the alternate rule and outlined edge by
// edge, a line runs from its first point up to (not onto) its last one, a dotted pen sets every
// other pixel counted from the line's start, a wider pen draws with round ends; rounded
// rectangles and ellipses are filled row by row with a one-pixel outline. Texts are composed
// from the glyphs of a glyph cache. Nothing is drawn outside the clip rectangle, so that a
// repaint of a damaged rectangle leaves the rest of the buffer alone.
#pragma once

#include "ui/flowchart_editor/model/GlyphCache.h"
#include "ui/flowchart_editor/model/Painter.h"

#include <cstdint>
#include <vector>

// Pixels 0x00RRGGBB, rows of width pixels.
struct CZuPixelBuffer
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    void Resize(int32_t w, int32_t h)
    {
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        pixels.assign(size_t(width) * size_t(height), 0);
    }
    uint32_t* Row(int32_t y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* Row(int32_t y) const { return pixels.data() + size_t(y) * size_t(width); }
    ZuPaintRGB At(int32_t x, int32_t y) const
    {
        const uint32_t v = Row(y)[x];
        return ZuMakeRGB(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
    }
};

class CZuRasterPainter : public CZuKeptStatePainter
{
public:
    // Draws into the buffer inside clip (clipped again to the buffer).
    CZuRasterPainter(CZuPixelBuffer& target, CZuGlyphCache& glyphs, const ZuIRect& clip);

    void SetFont(const ZuFont& font) override;
    ZuIRect ClipBox() const override { return m_clip; }

    void FillRect(const ZuIRect& r, const ZuBrush& brush) override;
    void Rectangle(const ZuIRect& r) override;
    void RoundRect(const ZuIRect& r, int32_t ellipseW, int32_t ellipseH) override;
    void Ellipse(const ZuIRect& r) override;
    void Polygon(const ZuIPoint* points, int32_t count) override;
    void Line(ZuIPoint from, ZuIPoint to) override;
    void Arc(const ZuIRect& r, ZuIPoint start, ZuIPoint end) override;
    ZuIPoint TextExtent(const std::string& text) override;
    int32_t DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                     std::string* fitted = nullptr) override;
    void TextOut(ZuIPoint p, const std::string& text) override;
    void DrawIcon(int32_t id, ZuIPoint p, int32_t size) override;

private:
    // One row of a filled figure: pixels left <= x < right.
    struct CSpan
    {
        int32_t left = 0;
        int32_t right = 0;
    };
    void FillSpan(int32_t y, int32_t left, int32_t right, uint32_t color);
    void Plot(int32_t x, int32_t y, uint32_t color);
    void Disc(int32_t cx, int32_t cy, int32_t width, uint32_t color);
    // A figure given row by row from top: filled with the brush, outlined with the pen.
    void DrawSpans(int32_t top, const std::vector<CSpan>& rows);
    void TextLine(ZuIPoint p, const std::string& text, const ZuIRect& clip);

    CZuPixelBuffer& m_target;
    CZuGlyphCache& m_glyphs;
    ZuIRect m_clip;
    int32_t m_fontId = 0;
};
