// The drawing surface of the flowchart sheets: every figure of the paper, the connectors and the
// blocks goes through this interface, so that the screen, the printer and the tests share one
// set of drawing rules. Coordinates are device pixels relative to the painter's origin.
#pragma once

#include <cstdint>
#include <string>

struct ZuPaintRGB
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const ZuPaintRGB&) const = default;
};
constexpr ZuPaintRGB ZuMakeRGB(int r, int g, int b)
{
    return ZuPaintRGB{uint8_t(r & 255), uint8_t(g & 255), uint8_t(b & 255)};
}

struct ZuPen
{
    enum Style : int32_t
    {
        None = 0,
        Solid = 1,
        Dotted = 2,
    };
    Style style = None;
    int32_t width = 1;
    ZuPaintRGB color;
    bool operator==(const ZuPen&) const = default;
};

struct ZuBrush
{
    bool none = true;
    ZuPaintRGB color;
    bool operator==(const ZuBrush&) const = default;
};
constexpr ZuBrush ZuSolidBrush(ZuPaintRGB c)
{
    return ZuBrush{false, c};
}

struct ZuIRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const ZuIRect&) const = default;
};

// Whether two rectangles (right and bottom exclusive) share a pixel.
constexpr bool ZuRectsMeet(const ZuIRect& a, const ZuIRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct ZuIPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ZuIPoint&) const = default;
};

// Text layout flags (the block and note texts).
enum : uint32_t
{
    ZU_TEXT_LEFT = 0x0,
    ZU_TEXT_CENTER = 0x1,
    ZU_TEXT_RIGHT = 0x2,
    ZU_TEXT_WORDBREAK = 0x10,
    ZU_TEXT_NOCLIP = 0x100,
    ZU_TEXT_END_ELLIPSIS = 0x8000,
    ZU_TEXT_WORD_ELLIPSIS = 0x40000,
};

struct ZuFont
{
    int32_t height = -12; // character height in pixels, negative as in the block fonts
    std::string face = "Arial";
    int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool operator==(const ZuFont&) const = default;
};

class IZuPainter
{
public:
    virtual ~IZuPainter() = default;

    virtual void SetPen(const ZuPen& pen) = 0;
    virtual void SetBrush(const ZuBrush& brush) = 0;
    virtual void SetFont(const ZuFont& font) = 0;
    virtual void SetTextColor(ZuPaintRGB color) = 0;
    // An opaque background behind the text when given, else a transparent one.
    virtual void SetTextBackground(bool opaque, ZuPaintRGB color) = 0;
    virtual ZuPen GetPen() const = 0;
    virtual ZuBrush GetBrush() const = 0;
    virtual ZuFont GetFont() const = 0;
    virtual ZuPaintRGB GetTextColor() const = 0;
    // The device rectangle outside which nothing the painter draws shows: drawing rules may leave
    // out what lies wholly outside it (by default it holds everything).
    virtual ZuIRect ClipBox() const { return {-(1 << 28), -(1 << 28), 1 << 28, 1 << 28}; }

    // A rectangle filled with the brush, without outline (right and bottom exclusive).
    virtual void FillRect(const ZuIRect& r, const ZuBrush& brush) = 0;
    // Figures outlined with the pen and filled with the brush.
    virtual void Rectangle(const ZuIRect& r) = 0;
    virtual void RoundRect(const ZuIRect& r, int32_t ellipseW, int32_t ellipseH) = 0;
    virtual void Ellipse(const ZuIRect& r) = 0;
    virtual void Polygon(const ZuIPoint* points, int32_t count) = 0;
    // Lines with the pen.
    virtual void Line(ZuIPoint from, ZuIPoint to) = 0;
    // An arc of the ellipse in the rectangle, counter-clockwise from the start to the end point.
    virtual void Arc(const ZuIRect& r, ZuIPoint start, ZuIPoint end) = 0;
    // The size of a one-line text in the current font.
    virtual ZuIPoint TextExtent(const std::string& text) = 0;
    // Lays the text out in the rectangle with the flags: draws it, or with measureOnly only
    // answers the height the layout takes. fitted receives the text as drawn (lines cut with
    // "..." when an ellipsis flag is given and a word does not fit).
    virtual int32_t DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                             std::string* fitted = nullptr) = 0;
    // A one-line text with its top-left at p.
    virtual void TextOut(ZuIPoint p, const std::string& text) = 0;
    // One of the marker icons, size x size pixels, its top-left at p.
    virtual void DrawIcon(int32_t id, ZuIPoint p, int32_t size) = 0;
};

// A painter that keeps the pen, brush, font and text colours it is given as they are, for the
// painters that read them back as they draw.
class CZuKeptStatePainter : public IZuPainter
{
public:
    void SetPen(const ZuPen& pen) override { m_pen = pen; }
    void SetBrush(const ZuBrush& brush) override { m_brush = brush; }
    void SetFont(const ZuFont& font) override { m_font = font; }
    void SetTextColor(ZuPaintRGB color) override { m_text = color; }
    void SetTextBackground(bool opaque, ZuPaintRGB color) override
    {
        m_opaque = opaque;
        m_background = color;
    }
    ZuPen GetPen() const override { return m_pen; }
    ZuBrush GetBrush() const override { return m_brush; }
    ZuFont GetFont() const override { return m_font; }
    ZuPaintRGB GetTextColor() const override { return m_text; }

protected:
    ZuPen m_pen;
    ZuBrush m_brush;
    ZuFont m_font;
    ZuPaintRGB m_text;
    bool m_opaque = false;
    ZuPaintRGB m_background;
};
