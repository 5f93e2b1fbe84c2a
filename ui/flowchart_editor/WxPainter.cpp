#include "ui/flowchart_editor/WxPainter.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/TextLayout.h"

#include <wx/font.h>

#include <cmath>

namespace {

wxColour Colour(ZuPaintRGB c)
{
    return wxColour(c.r, c.g, c.b);
}

wxPen MakePen(const ZuPen& p)
{
    if (p.style == ZuPen::None) return *wxTRANSPARENT_PEN;
    wxPen pen(Colour(p.color), std::max(1, p.width), p.style == ZuPen::Dotted ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_BUTT);
    return pen;
}

wxBrush MakeBrush(const ZuBrush& b)
{
    return b.none ? *wxTRANSPARENT_BRUSH : wxBrush(Colour(b.color));
}

// The icon images: small figures of their own, one colour each.
void PaintIcon(wxDC& dc, int32_t id, wxPoint p, int32_t size)
{
    const wxRect r(p, wxSize(size, size));
    dc.SetPen(wxPen(wxColour(64, 64, 64)));
    switch (id) {
    case ZU_ICON_BREAKPOINT:
        dc.SetBrush(wxBrush(wxColour(200, 0, 0)));
        dc.DrawEllipse(r.x + size / 4, r.y + size / 4, size / 2, size / 2);
        break;
    case ZU_ICON_NEVER:
        dc.SetBrush(wxBrush(wxColour(255, 255, 255)));
        dc.DrawEllipse(wxRect(r).Deflate(2));
        dc.DrawLine(r.x + 4, r.y + 4, r.x + size - 4, r.y + size - 4);
        break;
    case ZU_ICON_ANY_STATE:
        dc.SetBrush(wxBrush(wxColour(255, 220, 0)));
        dc.DrawRectangle(wxRect(r).Deflate(3));
        break;
    case ZU_ICON_NULL_STATE:
    case ZU_ICON_NULL_STATE_1:
        dc.SetBrush(wxBrush(id == ZU_ICON_NULL_STATE ? wxColour(0, 160, 0) : wxColour(0, 90, 200)));
        dc.DrawEllipse(wxRect(r).Deflate(3));
        break;
    default:
        dc.SetBrush(wxBrush(wxColour(255, 160, 0)));
        dc.DrawRectangle(wxRect(r).Deflate(3));
        break;
    }
}

} // namespace

CZuWxPainter::CZuWxPainter(wxDC& dc, double fontScale, bool clipText)
    : m_dc(dc), m_fontScale(fontScale), m_clipText(clipText)
{
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    SetFont(m_font);
}

void CZuWxPainter::SetPen(const ZuPen& pen)
{
    m_pen = pen;
    m_dc.SetPen(MakePen(pen));
}

void CZuWxPainter::SetBrush(const ZuBrush& brush)
{
    m_brush = brush;
    m_dc.SetBrush(MakeBrush(brush));
}

void CZuWxPainter::SetFont(const ZuFont& font)
{
    m_font = font;
    const std::string face = font.face == "Arial" ? "Liberation Sans" : font.face;
    const int px = std::max(1, int(std::lround(std::abs(font.height) * m_fontScale)));
    wxFontInfo info(wxSize(0, px));
    info.FaceName(face).Bold(font.weight >= 600).Italic(font.italic).Underlined(font.underline);
    m_dc.SetFont(wxFont(info));
}

void CZuWxPainter::SetTextColor(ZuPaintRGB color)
{
    m_text = color;
    m_dc.SetTextForeground(Colour(color));
}

void CZuWxPainter::SetTextBackground(bool opaque, ZuPaintRGB color)
{
    m_opaque = opaque;
    m_background = color;
    m_dc.SetBackgroundMode(opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
    m_dc.SetTextBackground(Colour(color));
}

void CZuWxPainter::FillRect(const ZuIRect& r, const ZuBrush& brush)
{
    if (r.right <= r.left || r.bottom <= r.top || brush.none) return;
    const wxPen oldPen = m_dc.GetPen();
    const wxBrush oldBrush = m_dc.GetBrush();
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBrush(MakeBrush(brush));
    m_dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
    m_dc.SetPen(oldPen);
    m_dc.SetBrush(oldBrush);
}

void CZuWxPainter::Rectangle(const ZuIRect& r)
{
    m_dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
}

void CZuWxPainter::RoundRect(const ZuIRect& r, int32_t ew, int32_t eh)
{
    const double radius = std::min(ew, eh) / 2.0;
    m_dc.DrawRoundedRectangle(r.left, r.top, r.Width(), r.Height(), radius);
}

void CZuWxPainter::Ellipse(const ZuIRect& r)
{
    m_dc.DrawEllipse(r.left, r.top, r.Width(), r.Height());
}

void CZuWxPainter::Polygon(const ZuIPoint* points, int32_t count)
{
    std::vector<wxPoint> pts;
    pts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        pts.emplace_back(points[i].x, points[i].y);
    m_dc.DrawPolygon(int(pts.size()), pts.data());
}

void CZuWxPainter::Line(ZuIPoint from, ZuIPoint to)
{
    m_dc.DrawLine(from.x, from.y, to.x, to.y);
}

void CZuWxPainter::Arc(const ZuIRect& r, ZuIPoint start, ZuIPoint end)
{
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double a0 = std::atan2(cy - start.y, start.x - cx) * 180 / M_PI;
    const double a1 = std::atan2(cy - end.y, end.x - cx) * 180 / M_PI;
    const wxBrush oldBrush = m_dc.GetBrush();
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawEllipticArc(r.left, r.top, r.Width(), r.Height(), a0, a1);
    m_dc.SetBrush(oldBrush);
}

ZuIPoint CZuWxPainter::TextExtent(const std::string& text)
{
    wxCoord w = 0, h = 0;
    m_dc.GetTextExtent(wxString::FromUTF8(text), &w, &h);
    return {int32_t(w), int32_t(h)};
}

int32_t CZuWxPainter::DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                               std::string* fitted)
{
    const auto measure = [this](const std::string& s) { return TextExtent(s).x; };
    const std::vector<std::string> lines = ZuLayoutLines(text, r.Width(), flags, measure);
    const int32_t lineH = TextExtent("Ag").y;
    if (fitted) *fitted = ZuJoinLines(lines);
    const int32_t height = int32_t(lines.size()) * lineH;
    if (measureOnly) return height;
    const bool clipped = !(flags & ZU_TEXT_NOCLIP);
    const bool clip = clipped && m_clipText;
    if (clip) m_dc.SetClippingRegion(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    int32_t y = r.top;
    for (const std::string& line : lines) {
        if (clipped && !clip && y >= r.bottom) break;
        const int32_t w = measure(line);
        int32_t x = r.left;
        if ((flags & 3) == ZU_TEXT_CENTER)
            x = r.left + (r.Width() - w) / 2;
        else if ((flags & 3) == ZU_TEXT_RIGHT)
            x = r.right - w;
        m_dc.DrawText(wxString::FromUTF8(line), x, y);
        y += lineH;
    }
    if (clip) m_dc.DestroyClippingRegion();
    return height;
}

void CZuWxPainter::TextOut(ZuIPoint p, const std::string& text)
{
    m_dc.DrawText(wxString::FromUTF8(text), p.x, p.y);
}

void CZuWxPainter::DrawIcon(int32_t id, ZuIPoint p, int32_t size)
{
    const wxPen oldPen = m_dc.GetPen();
    const wxBrush oldBrush = m_dc.GetBrush();
    PaintIcon(m_dc, id, {p.x, p.y}, size);
    m_dc.SetPen(oldPen);
    m_dc.SetBrush(oldBrush);
}
