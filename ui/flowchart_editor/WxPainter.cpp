#include "ui/flowchart_editor/WxPainter.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/TextLayout.h"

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

wxFont ZuWxFont(const ZuFont& font, double scale)
{
    const std::string face = font.face == "Arial" ? "Liberation Sans" : font.face;
    const int px = std::max(1, int(std::lround(std::abs(font.height) * scale)));
    wxFontInfo info(wxSize(0, px));
    info.FaceName(face).Bold(font.weight >= 600).Italic(font.italic).Underlined(font.underline);
    return wxFont(info);
}

void CZuWxPainter::SetFont(const ZuFont& font)
{
    m_font = font;
    m_dc.SetFont(ZuWxFont(font, m_fontScale));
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
    for (size_t i = 0; i < lines.size(); ++i) {
        const ZuIPoint at = ZuLinePosition(r, flags, measure(lines[i]), int32_t(i), lineH);
        if (clipped && !clip && at.y >= r.bottom) break;
        m_dc.DrawText(wxString::FromUTF8(lines[i]), at.x, at.y);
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
    ZuDrawMarkerIcon(*this, id, p, size);
}
