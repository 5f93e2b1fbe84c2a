#include "ui/flowchart_editor/model/RasterPainter.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

uint32_t Pixel(ZuPaintRGB c)
{
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

ZuIRect Intersect(const ZuIRect& a, const ZuIRect& b)
{
    ZuIRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The first pixel whose centre lies at or right of x.
int32_t FromCentre(double x)
{
    return int32_t(std::ceil(x - 0.5));
}

uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a)
{
    const uint32_t na = 255 - a;
    const uint32_t r = (((src >> 16) & 255) * a + ((dst >> 16) & 255) * na + 127) / 255;
    const uint32_t g = (((src >> 8) & 255) * a + ((dst >> 8) & 255) * na + 127) / 255;
    const uint32_t b = ((src & 255) * a + (dst & 255) * na + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

// The points of the line from `from` towards `to`, each with its number from 0, the last one
// (`to` itself) only withLast.
template <class Visit> void WalkLine(ZuIPoint from, ZuIPoint to, bool withLast, Visit visit)
{
    const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int32_t sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
    const int32_t steps = std::max(dx, dy) + (withLast ? 1 : 0);
    int32_t x = from.x, y = from.y, err = dx - dy;
    for (int32_t i = 0; i < steps; ++i) {
        visit(x, y, i);
        const int32_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

CZuRasterPainter::CZuRasterPainter(CZuPixelBuffer& target, CZuGlyphCache& glyphs, const ZuIRect& clip)
    : m_target(target), m_glyphs(glyphs), m_clip(Intersect(clip, {0, 0, target.width, target.height}))
{
    m_fontId = m_glyphs.FontId(m_font);
}

void CZuRasterPainter::SetFont(const ZuFont& font)
{
    if (font == m_font) return;
    m_font = font;
    m_fontId = m_glyphs.FontId(font);
}

void CZuRasterPainter::FillSpan(int32_t y, int32_t left, int32_t right, uint32_t color)
{
    if (y < m_clip.top || y >= m_clip.bottom) return;
    left = std::max(left, m_clip.left);
    right = std::min(right, m_clip.right);
    if (left >= right) return;
    uint32_t* row = m_target.Row(y);
    std::fill(row + left, row + right, color);
}

void CZuRasterPainter::Plot(int32_t x, int32_t y, uint32_t color)
{
    if (x < m_clip.left || x >= m_clip.right || y < m_clip.top || y >= m_clip.bottom) return;
    m_target.Row(y)[x] = color;
}

void CZuRasterPainter::FillRect(const ZuIRect& r, const ZuBrush& brush)
{
    if (brush.none) return;
    const ZuIRect c = Intersect(r, m_clip);
    const uint32_t color = Pixel(brush.color);
    for (int32_t y = c.top; y < c.bottom; ++y)
        FillSpan(y, c.left, c.right, color);
}

void CZuRasterPainter::Rectangle(const ZuIRect& r)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (m_pen.style == ZuPen::None) {
        FillRect(r, m_brush);
        return;
    }
    FillRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, m_brush);
    const ZuIPoint a{r.left, r.top}, b{r.right - 1, r.top}, c{r.right - 1, r.bottom - 1}, d{r.left, r.bottom - 1};
    if (a == c) {
        Plot(a.x, a.y, Pixel(m_pen.color));
        return;
    }
    Line(a, b);
    Line(b, c);
    Line(c, d);
    Line(d, a);
}

void CZuRasterPainter::DrawSpans(int32_t top, const std::vector<CSpan>& rows)
{
    const bool outline = m_pen.style != ZuPen::None;
    const uint32_t pen = Pixel(m_pen.color);
    const uint32_t brush = Pixel(m_brush.color);
    const CSpan none;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t y = top + int32_t(i);
        if (y < m_clip.top || y >= m_clip.bottom) continue;
        const CSpan& s = rows[i];
        if (s.left >= s.right) continue;
        if (!outline) {
            if (!m_brush.none) FillSpan(y, s.left, s.right, brush);
            continue;
        }
        // The inside of the row is what the rows above and below also cover, one pixel in from
        // the row's ends; the rest of the row is the outline.
        const CSpan& up = i > 0 ? rows[i - 1] : none;
        const CSpan& down = i + 1 < rows.size() ? rows[i + 1] : none;
        int32_t in0 = std::max({s.left + 1, up.left, down.left});
        int32_t in1 = std::min({s.right - 1, up.right, down.right});
        if (up.left >= up.right || down.left >= down.right || in0 >= in1) in0 = in1 = s.right;
        FillSpan(y, s.left, in0, pen);
        if (!m_brush.none) FillSpan(y, in0, in1, brush);
        FillSpan(y, std::max(in0, in1), s.right, pen);
    }
}

void CZuRasterPainter::RoundRect(const ZuIRect& r, int32_t ew, int32_t eh)
{
    const int32_t w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return;
    const double rx = std::min(ew, w) / 2.0, ry = std::min(eh, h) / 2.0;
    std::vector<CSpan> rows(static_cast<size_t>(h));
    for (int32_t i = 0; i < h; ++i) {
        const double yc = r.top + i + 0.5;
        double d = 0;
        if (yc < r.top + ry)
            d = r.top + ry - yc;
        else if (yc > r.bottom - ry)
            d = yc - (r.bottom - ry);
        double off = 0;
        if (d > 0 && ry > 0) off = rx - rx * std::sqrt(std::max(0.0, 1.0 - (d / ry) * (d / ry)));
        rows[size_t(i)] = {FromCentre(r.left + off), FromCentre(r.right - off)};
    }
    DrawSpans(r.top, rows);
}

void CZuRasterPainter::Ellipse(const ZuIRect& r)
{
    const int32_t w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return;
    const double rx = w / 2.0, ry = h / 2.0, cx = r.left + rx, cy = r.top + ry;
    std::vector<CSpan> rows(static_cast<size_t>(h));
    for (int32_t i = 0; i < h; ++i) {
        const double t = (r.top + i + 0.5 - cy) / ry;
        if (t * t >= 1) continue;
        const double off = rx * std::sqrt(1 - t * t);
        rows[size_t(i)] = {FromCentre(cx - off), FromCentre(cx + off)};
    }
    DrawSpans(r.top, rows);
}

void CZuRasterPainter::Polygon(const ZuIPoint* points, int32_t count)
{
    if (count < 2) return;
    if (!m_brush.none && count >= 3) {
        int32_t top = points[0].y, bottom = points[0].y;
        for (int32_t i = 1; i < count; ++i) {
            top = std::min(top, points[i].y);
            bottom = std::max(bottom, points[i].y);
        }
        top = std::max(top, m_clip.top);
        bottom = std::min(bottom, m_clip.bottom);
        const uint32_t brush = Pixel(m_brush.color);
        std::vector<double> xs;
        xs.reserve(size_t(count));
        for (int32_t y = top; y < bottom; ++y) {
            const double yc = y + 0.5;
            xs.clear();
            for (int32_t i = 0; i < count; ++i) {
                const ZuIPoint a = points[i], b = points[(i + 1) % count];
                if (a.y == b.y) continue;
                if ((yc >= a.y && yc < b.y) || (yc >= b.y && yc < a.y))
                    xs.push_back(a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                FillSpan(y, FromCentre(xs[k]), FromCentre(xs[k + 1]), brush);
        }
    }
    for (int32_t i = 0; i < count; ++i)
        Line(points[i], points[(i + 1) % count]);
}

void CZuRasterPainter::Disc(int32_t cx, int32_t cy, int32_t width, uint32_t color)
{
    const double r = width / 2.0;
    const int32_t top = cy - width / 2;
    for (int32_t i = 0; i < width; ++i) {
        const double dy = top + i + 0.5 - (cy + 0.5);
        const double off = std::sqrt(std::max(0.0, r * r - dy * dy));
        FillSpan(top + i, FromCentre(cx + 0.5 - off), FromCentre(cx + 0.5 + off), color);
    }
}

void CZuRasterPainter::Line(ZuIPoint from, ZuIPoint to)
{
    if (m_pen.style == ZuPen::None) return;
    const uint32_t color = Pixel(m_pen.color);
    const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int32_t sx = to.x > from.x ? 1 : -1;
    const int32_t sy = to.y > from.y ? 1 : -1;
    if (m_pen.width > 1) {
        // A wide pen covers a disc at every point, both ends included (round ends).
        WalkLine(from, to, true, [&](int32_t x, int32_t y, int32_t) { Disc(x, y, m_pen.width, color); });
        return;
    }
    const bool dotted = m_pen.style == ZuPen::Dotted;
    if (dy == 0 || dx == 0) {
        // Rows and columns: only the part inside the clip is visited; dots keep the parity of
        // their distance from the line's start.
        if (dx == 0 && dy == 0) return;
        if (dy == 0) {
            if (from.y < m_clip.top || from.y >= m_clip.bottom) return;
            const int32_t first = sx > 0 ? from.x : to.x + 1, last = sx > 0 ? to.x : from.x + 1;
            const int32_t a = std::max(first, m_clip.left), b = std::min(last, m_clip.right);
            if (!dotted) {
                FillSpan(from.y, a, b, color);
                return;
            }
            uint32_t* row = m_target.Row(from.y);
            for (int32_t x = a; x < b; ++x)
                if ((std::abs(x - from.x) & 1) == 0) row[x] = color;
            return;
        }
        if (from.x < m_clip.left || from.x >= m_clip.right) return;
        const int32_t first = sy > 0 ? from.y : to.y + 1, last = sy > 0 ? to.y : from.y + 1;
        const int32_t a = std::max(first, m_clip.top), b = std::min(last, m_clip.bottom);
        for (int32_t y = a; y < b; ++y)
            if (!dotted || (std::abs(y - from.y) & 1) == 0) m_target.Row(y)[from.x] = color;
        return;
    }
    WalkLine(from, to, false, [&](int32_t x, int32_t y, int32_t i) {
        if (!dotted || (i & 1) == 0) Plot(x, y, color);
    });
}

void CZuRasterPainter::Arc(const ZuIRect& r, ZuIPoint start, ZuIPoint end)
{
    if (m_pen.style == ZuPen::None || r.Width() <= 0 || r.Height() <= 0) return;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = r.Width() / 2.0 - 0.5, ry = r.Height() / 2.0 - 0.5;
    const double a0 = std::atan2(cy - start.y, start.x - cx);
    double sweep = std::atan2(cy - end.y, end.x - cx) - a0;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    const int32_t steps = std::max(8, int32_t(std::ceil(sweep * std::max(rx, ry) * 2)));
    const uint32_t color = Pixel(m_pen.color);
    int32_t lastX = INT32_MIN, lastY = INT32_MIN;
    for (int32_t k = 0; k <= steps; ++k) {
        const double a = a0 + sweep * k / steps;
        const int32_t x = int32_t(std::floor(cx + rx * std::cos(a))), y = int32_t(std::floor(cy - ry * std::sin(a)));
        if (x == lastX && y == lastY) continue;
        Plot(x, y, color);
        lastX = x;
        lastY = y;
    }
}

ZuIPoint CZuRasterPainter::TextExtent(const std::string& text)
{
    return {m_glyphs.TextWidth(m_fontId, text), m_glyphs.LineHeight(m_fontId)};
}

void CZuRasterPainter::TextLine(ZuIPoint p, const std::string& text, const ZuIRect& clip)
{
    const int32_t lineH = m_glyphs.LineHeight(m_fontId);
    if (p.y >= clip.bottom || p.y + lineH <= clip.top || p.x >= clip.right) return;
    if (m_opaque) {
        const ZuIRect keep = m_clip;
        m_clip = clip;
        FillRect({p.x, p.y, p.x + m_glyphs.TextWidth(m_fontId, text), p.y + lineH}, ZuSolidBrush(m_background));
        m_clip = keep;
    }
    const uint32_t color = Pixel(m_text);
    double pen = p.x;
    const auto draw = [&](char32_t ch) {
        const CZuGlyph& g = m_glyphs.Glyph(m_fontId, ch);
        const int32_t gx = int32_t(std::lround(pen)) - g.left;
        pen += g.advance;
        const CZuCoverage& m = g.mask;
        const int32_t x0 = std::max(gx, clip.left), x1 = std::min(gx + m.width, clip.right);
        const int32_t y0 = std::max(p.y, clip.top), y1 = std::min(p.y + m.height, clip.bottom);
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* row = m_target.Row(y);
            const uint8_t* cov = m.bytes.data() + size_t(y - p.y) * size_t(m.width);
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t a = cov[x - gx];
                if (a == 0) continue;
                row[x] = a == 255 ? color : Blend(row[x], color, a);
            }
        }
    };
    ZuForEachCharacter(text, [&](char32_t ch) {
        if (pen >= clip.right) return false;
        draw(ch);
        return true;
    });
}

int32_t CZuRasterPainter::DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                                   std::string* fitted)
{
    const CZuTextLines& lay = m_glyphs.Layout(m_fontId, text, r.Width(), flags);
    if (fitted) *fitted = ZuJoinLines(lay.lines);
    if (measureOnly) return lay.Height();
    const ZuIRect clip = (flags & ZU_TEXT_NOCLIP) ? m_clip : Intersect(m_clip, r);
    for (size_t i = 0; i < lay.lines.size(); ++i)
        TextLine(ZuLinePosition(r, flags, lay.widths[i], int32_t(i), lay.lineHeight), lay.lines[i], clip);
    return lay.Height();
}

void CZuRasterPainter::TextOut(ZuIPoint p, const std::string& text)
{
    TextLine(p, text, m_clip);
}

void CZuRasterPainter::DrawIcon(int32_t id, ZuIPoint p, int32_t size)
{
    if (!ZuRectsMeet({p.x, p.y, p.x + size, p.y + size}, m_clip)) return;
    ZuDrawMarkerIcon(*this, id, p, size);
}
