// A painter that records every figure it is asked to draw with the pen, brush, font and text
// colour in effect, for the tests of the drawing rules. Text metrics are fixed: a character is
// half the font height wide, a line the font height high.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include <vector>

struct CZuPaintOp
{
    enum Kind
    {
        Fill,
        Rect,
        RoundRect,
        Ellipse,
        Polygon,
        Line,
        Arc,
        Text,
        TextOut,
        Icon
    };
    Kind kind;
    ZuIRect rect;                 // figure, text or icon rectangle
    std::vector<ZuIPoint> points; // polygon points, line and arc ends
    ZuPen pen;
    ZuBrush brush; // the fill's own brush for Fill
    ZuFont font;
    ZuPaintRGB textColor;
    bool opaqueText = false;
    ZuPaintRGB textBackground;
    std::string text; // the text as laid out, lines joined with "\n"
    uint32_t flags = 0;
    int32_t icon = 0;
};

class CZuRecordingPainter : public CZuKeptStatePainter
{
public:
    void FillRect(const ZuIRect& r, const ZuBrush& brush) override;
    void Rectangle(const ZuIRect& r) override { Add(CZuPaintOp::Rect, r, {}); }
    void RoundRect(const ZuIRect& r, int32_t ew, int32_t eh) override
    {
        Add(CZuPaintOp::RoundRect, r, {ZuIPoint{ew, eh}});
    }
    void Ellipse(const ZuIRect& r) override { Add(CZuPaintOp::Ellipse, r, {}); }
    void Polygon(const ZuIPoint* points, int32_t count) override
    {
        Add(CZuPaintOp::Polygon, {}, std::vector<ZuIPoint>(points, points + count));
    }
    void Line(ZuIPoint from, ZuIPoint to) override { Add(CZuPaintOp::Line, {}, {from, to}); }
    void Arc(const ZuIRect& r, ZuIPoint start, ZuIPoint end) override { Add(CZuPaintOp::Arc, r, {start, end}); }
    ZuIPoint TextExtent(const std::string& text) override;
    int32_t DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                     std::string* fitted = nullptr) override;
    void TextOut(ZuIPoint p, const std::string& text) override;
    void DrawIcon(int32_t id, ZuIPoint p, int32_t size) override;

    std::vector<CZuPaintOp> m_ops;
    // Counting only (for timing the rules without keeping the figures).
    bool m_countOnly = false;
    size_t m_count = 0;

private:
    void Add(CZuPaintOp::Kind kind, const ZuIRect& r, std::vector<ZuIPoint> points);
};
