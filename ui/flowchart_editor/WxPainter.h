// The painter over a wxDC: the sheet view's off-screen bitmap and the printer page. "Arial" is
// drawn with Liberation Sans, its metric twin.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <map>

// The toolkit's font for a painter font ("Arial" as Liberation Sans), its pixel height scaled.
wxFont ZuWxFont(const ZuFont& font, double scale = 1.0);

class CZuWxPainter : public IZuPainter
{
public:
    // clipText: texts are clipped to their rectangles by the DC; without it (page DCs whose
    // clipping nests badly) lines that start below the rectangle are left out instead.
    explicit CZuWxPainter(wxDC& dc, double fontScale = 1.0, bool clipText = true);

    void SetPen(const ZuPen& pen) override;
    void SetBrush(const ZuBrush& brush) override;
    void SetFont(const ZuFont& font) override;
    void SetTextColor(ZuPaintRGB color) override;
    void SetTextBackground(bool opaque, ZuPaintRGB color) override;
    ZuPen GetPen() const override { return m_pen; }
    ZuBrush GetBrush() const override { return m_brush; }
    ZuFont GetFont() const override { return m_font; }
    ZuPaintRGB GetTextColor() const override { return m_text; }

    void FillRect(const ZuIRect& r, const ZuBrush& brush) override;
    void Rectangle(const ZuIRect& r) override;
    void RoundRect(const ZuIRect& r, int32_t ew, int32_t eh) override;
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
    wxDC& m_dc;
    double m_fontScale;
    bool m_clipText;
    ZuPen m_pen;
    ZuBrush m_brush;
    ZuFont m_font;
    ZuPaintRGB m_text;
    bool m_opaque = false;
    ZuPaintRGB m_background;
};
