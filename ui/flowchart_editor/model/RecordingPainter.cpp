#include "ui/flowchart_editor/model/RecordingPainter.h"

#include "ui/flowchart_editor/model/TextLayout.h"

#include <cstdlib>

void CZuRecordingPainter::Add(CZuPaintOp::Kind kind, const ZuIRect& r, std::vector<ZuIPoint> points)
{
    ++m_count;
    if (m_countOnly) return;
    CZuPaintOp op{kind, r, std::move(points), m_pen, m_brush, m_font, m_text, m_opaque, m_background, {}, 0, 0};
    m_ops.push_back(std::move(op));
}

void CZuRecordingPainter::FillRect(const ZuIRect& r, const ZuBrush& brush)
{
    const ZuBrush keep = m_brush;
    m_brush = brush;
    Add(CZuPaintOp::Fill, r, {});
    m_brush = keep;
}

ZuIPoint CZuRecordingPainter::TextExtent(const std::string& text)
{
    const int32_t h = std::abs(m_font.height);
    return {int32_t(text.size()) * h / 2, h};
}

int32_t CZuRecordingPainter::DrawText(const std::string& text, const ZuIRect& r, uint32_t flags, bool measureOnly,
                                      std::string* fitted)
{
    const auto measure = [this](const std::string& s) { return TextExtent(s).x; };
    const std::vector<std::string> lines = ZuLayoutLines(text, r.Width(), flags, measure);
    const std::string joined = ZuJoinLines(lines);
    if (fitted) *fitted = joined;
    const int32_t height = int32_t(lines.size()) * std::abs(m_font.height);
    if (!measureOnly) {
        Add(CZuPaintOp::Text, r, {});
        if (!m_countOnly) {
            m_ops.back().text = joined;
            m_ops.back().flags = flags;
        }
    }
    return height;
}

void CZuRecordingPainter::TextOut(ZuIPoint p, const std::string& text)
{
    const ZuIPoint ext = TextExtent(text);
    Add(CZuPaintOp::TextOut, {p.x, p.y, p.x + ext.x, p.y + ext.y}, {p});
    if (!m_countOnly) m_ops.back().text = text;
}

void CZuRecordingPainter::DrawIcon(int32_t id, ZuIPoint p, int32_t size)
{
    Add(CZuPaintOp::Icon, {p.x, p.y, p.x + size, p.y + size}, {p});
    if (!m_countOnly) m_ops.back().icon = id;
}
