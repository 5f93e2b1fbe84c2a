#include "ui/flowchart_editor/model/SheetDrawing.h"

#include "flowchart/links/Connections.h"
#include "flowchart/texts/CellTexts.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using P = ZuIPoint;

std::array<CZuBlockShape, 24> MakeShapes()
{
    std::array<CZuBlockShape, 24> t;
    const ZuIRect text1{-48, -23, 48, 23};
    const std::vector<P> tail{{48, 27}, {-54, 27}, {-42, 0},  {-54, -27}, {48, -27},
                              {48, 27}, {54, 27},  {54, -27}, {48, -27},  {48, 27}};
    const std::vector<P> box{{-54, -27}, {54, -27}, {54, 27}, {-54, 27}, {-54, -27}};
    const std::vector<P> round{{-54, -27}, {54, -27}, {54, 27}, {-54, 27}};
    const std::vector<P> circle{{-27, -27}, {27, -27}, {27, 27}, {-27, 27}};
    t[0] = {
        ZuMakeRGB(0, 50, 0), {{42, -27}, {-54, -27}, {-54, 27}, {42, 27}, {54, 0}, {42, -27}}, 0, {-48, -23, 42, 23}};
    t[1] = {
        ZuMakeRGB(8, 50, 50), {{-54, -27}, {54, -27}, {42, 0}, {54, 27}, {-54, 27}, {-54, -27}}, 0, {-48, -23, 42, 23}};
    for (int i = 2; i <= 7; ++i)
        t[size_t(i)] = {ZuMakeRGB(40, 40, 40), box, 0, text1};
    t[8] = {ZuMakeRGB(50, 50, 8),
            {{-54, -27},
             {-48, -27},
             {-48, 27},
             {-54, 27},
             {-54, -27},
             {-48, -27},
             {48, -27},
             {48, 27},
             {-48, 27},
             {-48, -27},
             {48, -27},
             {54, -27},
             {54, 27},
             {48, 27},
             {48, -27}},
            0,
            text1};
    t[9] = {ZuMakeRGB(50, 50, 8), tail, 0, {-42, -23, 48, 23}};
    t[10] = {ZuMakeRGB(40, 40, 40), box, 0, text1};
    t[11] = {ZuMakeRGB(40, 40, 40), {{-54, -27}, {36, -27}, {36, 27}, {-54, 27}, {-54, -27}}, 0, {-54, -27, 54, 27}};
    t[12] = {ZuMakeRGB(50, 20, 30), box, 0, text1};
    t[13] = {ZuMakeRGB(40, 40, 40), round, 54, text1};
    t[14] = {ZuMakeRGB(50, 20, 30), {{-54, 0}, {0, -27}, {54, 0}, {0, 27}, {-54, 0}}, 0, text1};
    t[15] = {ZuMakeRGB(40, 40, 40), {{-54, 27}, {0, -27}, {54, 27}}, 0, {-27, -9, 27, 27}};
    t[16] = {ZuMakeRGB(40, 40, 40), circle, 54, {-30, -27, 30, 27}};
    t[17] = {ZuMakeRGB(40, 40, 40), tail, 0, text1};
    t[18] = {ZuMakeRGB(50, 50, 8), {{54, 27}, {-54, 27}, {-42, 0}, {-54, -27}, {54, -27}, {42, 0}}, 0, text1};
    t[19] = {ZuMakeRGB(0, 0, 0),
             {{-36, 0}, {-54, 0}, {-54, -27}, {-18, -27}, {-18, 0}, {-36, 0},  {-36, 27},
              {0, 27},  {0, -27}, {36, -27},  {36, 13},   {46, 2},  {56, 24},  {62, 23},
              {51, 0},  {62, 0},  {36, -27},  {0, -27},   {0, 27},  {-36, 27}, {-36, 0}},
             0,
             {-54, -27, 54, 27}};
    t[20] = {ZuMakeRGB(40, 40, 40), round, 54, {-35, -23, 35, 23}};
    t[21] = {ZuMakeRGB(40, 40, 40), circle, 54, text1};
    t[22] = {ZuMakeRGB(53, 53, 53), box, 0, {-54, -27, 54, 27}};
    t[23] = {
        ZuMakeRGB(53, 53, 53), {{36, -27}, {36, 13}, {46, 2}, {57, 24}, {62, 23}, {51, 0}, {62, 0}, {36, -27}}, 0, {}};
    return t;
}

const std::array<CZuBlockShape, 24>& Shapes()
{
    static const std::array<CZuBlockShape, 24> shapes = MakeShapes();
    return shapes;
}

ZuPaintRGB Map(ZuPaintRGB c, int mul, int add, int div = 1)
{
    return ZuMakeRGB(c.r / div * mul + add, c.g / div * mul + add, c.b / div * mul + add);
}

// Half-up rounding of a scaled coordinate.
int32_t Round(double v)
{
    return int32_t(std::floor(v + 0.5));
}

struct Scaler
{
    ZuDrawOrigin o;
    int32_t zx, zy;
    int32_t X(int32_t u) const { return zx * u / 256 + o.x; }
    int32_t Y(int32_t u) const { return zy * u / 256 + o.y; }
    P Pt(int32_t x, int32_t y) const { return {X(x), Y(y)}; }
};

const std::string kEllipsis = "...";

// The stub kind of a connection point: 0 the entry, 1 the second exit (a Decision's "yes"),
// 2 the first exit; reference points have no stub (-1).
int32_t StubKind(const CZuSDLConnector& c)
{
    switch (c.m_Role) {
    case CZuSDLConnector::Input: return 0;
    case CZuSDLConnector::SecondOutput: return 1;
    case CZuSDLConnector::Output: return 2;
    default: return -1;
    }
}

} // namespace

void ZuDrawMarkerIcon(IZuPainter& p, int32_t id, ZuIPoint at, int32_t size)
{
    const ZuPen oldPen = p.GetPen();
    const ZuBrush oldBrush = p.GetBrush();
    const auto inset = [&](int32_t d) { return ZuIRect{at.x + d, at.y + d, at.x + size - d, at.y + size - d}; };
    p.SetPen({ZuPen::Solid, 1, ZuMakeRGB(64, 64, 64)});
    switch (id) {
    case ZU_ICON_BREAKPOINT:
        p.SetBrush(ZuSolidBrush(ZuMakeRGB(200, 0, 0)));
        p.Ellipse({at.x + size / 4, at.y + size / 4, at.x + size / 4 + size / 2, at.y + size / 4 + size / 2});
        break;
    case ZU_ICON_NEVER:
        p.SetBrush(ZuSolidBrush(ZuMakeRGB(255, 255, 255)));
        p.Ellipse(inset(2));
        p.Line({at.x + 4, at.y + 4}, {at.x + size - 4, at.y + size - 4});
        break;
    case ZU_ICON_ANY_STATE:
        p.SetBrush(ZuSolidBrush(ZuMakeRGB(255, 220, 0)));
        p.Rectangle(inset(3));
        break;
    case ZU_ICON_NULL_STATE:
    case ZU_ICON_NULL_STATE_1:
        p.SetBrush(ZuSolidBrush(id == ZU_ICON_NULL_STATE ? ZuMakeRGB(0, 160, 0) : ZuMakeRGB(0, 90, 200)));
        p.Ellipse(inset(3));
        break;
    default:
        p.SetBrush(ZuSolidBrush(ZuMakeRGB(255, 160, 0)));
        p.Rectangle(inset(3));
        break;
    }
    p.SetPen(oldPen);
    p.SetBrush(oldBrush);
}

const CZuBlockShape& ZuGetBlockShape(int32_t shape)
{
    return Shapes()[size_t(std::clamp(shape, 0, 23))];
}

int32_t ZuGetShapeIndex(const CZuSDLCell& cell)
{
    switch (cell.m_Type) {
    case kZuCellConnector: return 19;
    case kZuCellSend: return 0;
    case kZuCellStartTimer:
    case kZuCellStopTimer: return 8;
    case kZuCellDelay: return 18;
    case kZuCellReceive: return 1;
    case kZuCellTimeout: return 9;
    case kZuCellTrigger: return cell.m_Variant != 0 ? 18 : 17;
    case kZuCellState: return 13;
    case kZuCellDecision: return 14;
    case kZuCellOption: return 15;
    case kZuCellOperations: return 12;
    case kZuCellReference: return 16;
    case kZuCellStartProc: return 20;
    case kZuCellStopProc: return 21;
    case kZuCellNote: return 22;
    default: return 11;
    }
}

ZuPen ZuGetShapePen(int32_t shape, ZuCellLook look)
{
    const ZuPaintRGB c = ZuGetBlockShape(shape).base;
    switch (look) {
    case ZuCellLook::Normal: return {ZuPen::Solid, 1, Map(c, 1, 128)};
    case ZuCellLook::Preview: return {ZuPen::Dotted, 1, Map(c, 1, 96)};
    case ZuCellLook::Highlighted: return {ZuPen::Solid, 1, Map(c, 2, 0)};
    }
    return {};
}

ZuBrush ZuGetShapeBrush(int32_t shape, ZuCellLook look)
{
    const ZuPaintRGB c = ZuGetBlockShape(shape).base;
    switch (look) {
    case ZuCellLook::Normal: return ZuSolidBrush(Map(c, 1, -66));
    case ZuCellLook::Preview: return ZuSolidBrush(Map(c, 1, -16, 4));
    case ZuCellLook::Highlighted: return ZuSolidBrush(Map(c, 3, 96));
    }
    return {};
}

ZuPaintRGB ZuDarkenColor(ZuPaintRGB c)
{
    if (c.r > 250 && c.g > 250 && c.b > 250) return ZuMakeRGB(240, 240, 240);
    return ZuMakeRGB(c.r * c.r / 255, c.g * c.g / 255, c.b * c.b / 255);
}

ZuFont ZuSharedFont(int32_t n)
{
    static const int32_t heights[10] = {-8, -10, -11, -12, -14, -20, -24, -30, -36, -48};
    ZuFont f;
    f.height = heights[std::clamp(n, 0, 9)];
    f.face = "Arial";
    return f;
}

ZuFont ZuBlockFont(int32_t zoom)
{
    return ZuSharedFont(std::min(zoom / 96 + 1, 9));
}

void ZuDrawConnectorStubs(IZuPainter& p, const CZuSDLCell& cell, ZuDrawOrigin o, int32_t x, int32_t y, int32_t zx,
                          int32_t zy)
{
    const Scaler s{o, zx, zy};
    std::vector<CZuSDLConnector> stubs;
    ZuGetConnectionPoints(cell, stubs);
    for (const CZuSDLConnector& st : stubs) {
        const int32_t kind = StubKind(st);
        if (kind < 0) continue;
        P from = s.Pt(x, y);
        if (cell.m_Type == kZuCellOption && kind != 0) {
            const P top = s.Pt(x + st.m_dx * 35, y + st.m_dy * 21);
            const P down{top.x, s.Y(y + 42)};
            p.Line(top, down);
            from = down;
        }
        const P end{s.X(x + 70 * st.m_dx) + (st.m_dx - 1) / 2, s.Y(y + 42 * st.m_dy) + (st.m_dy - 1) / 2};
        p.Line(from, end);
        if (cell.m_Type == kZuCellDecision && kind != 0) {
            const std::string label = kind == 1 ? "yes" : "no";
            const P ext = p.TextExtent(label);
            const int32_t tw = ext.x, th = ext.y;
            P at = end;
            if ((st.m_dx == -1 && st.m_dy == 0) || (st.m_dx == 0 && st.m_dy == 1))
                at = {end.x + th / 4, end.y - th};
            else if (st.m_dx == 1 && st.m_dy == 0)
                at = {end.x - tw, end.y - th};
            p.TextOut(at, label);
        }
        if (cell.m_Type == kZuCellState && cell.m_Variant != 0) {
            const int32_t t = y - 27;
            const ZuPen oldPen = p.GetPen();
            const ZuBrush oldBrush = p.GetBrush();
            p.SetPen({ZuPen::Solid, 1, ZuMakeRGB(198, 198, 198)});
            p.SetBrush({});
            const P outer[4] = {s.Pt(x, t + 1), s.Pt(x + 3, t - 10), s.Pt(x, t - 5), s.Pt(x - 3, t - 10)};
            p.Polygon(outer, 4);
            p.SetPen({});
            p.SetBrush(ZuSolidBrush(ZU_LINE_RGB));
            const P inner[4] = {s.Pt(x, t), s.Pt(x + 2, t - 9), s.Pt(x, t - 7), s.Pt(x - 2, t - 9)};
            p.Polygon(inner, 4);
            p.SetPen(oldPen);
            p.SetBrush(oldBrush);
        }
    }
}

namespace {

void DrawNote(IZuPainter& p, const CZuSDLCell& cell, const std::string& text, const Scaler& s, ZuIRect box,
              bool highlighted, bool preview, bool selected)
{
    const bool framed = cell.m_Border != 0;
    ZuIRect fill = box;
    if (selected || preview) fill = {fill.left + 4, fill.top + 4, fill.right - 4, fill.bottom - 4};
    fill.left += 1;
    fill.top += 1;
    if (!framed) {
        fill.right += 1;
        fill.bottom += 1;
    }
    ZuBrush brush;
    if (preview)
        brush = ZuSolidBrush(ZU_PAPER_RGB);
    else if (cell.m_FillColor != -1) {
        const ZuPaintRGB c = ZuColorFromRef(cell.m_FillColor);
        brush = ZuSolidBrush(highlighted ? ZuDarkenColor(c) : c);
    }
    ZuPen pen;
    if (framed) pen = {preview ? ZuPen::Dotted : ZuPen::Solid, 1, highlighted ? ZuMakeRGB(0, 0, 0) : ZU_LINE_RGB};
    if (!brush.none || framed) {
        p.SetPen(pen);
        p.SetBrush(brush);
        p.Rectangle(fill);
    }
    ZuIRect tr{fill.left + 5, fill.top + 5, fill.right - 5, fill.bottom - 5};
    ZuPaintRGB color = ZuColorFromRef(cell.m_TextColor);
    if (highlighted) color = color == ZuMakeRGB(0, 0, 0) ? ZuMakeRGB(0, 0, 255) : ZuMakeRGB(0, 0, 0);
    p.SetTextColor(color);
    ZuFont font;
    font.height = cell.m_Font.lfHeight * s.zy / 256;
    font.face = cell.m_Font.lfFaceName[0] ? cell.m_Font.lfFaceName : "Arial";
    font.weight = cell.m_Font.lfWeight;
    font.italic = cell.m_Font.lfItalic != 0;
    font.underline = cell.m_Font.lfUnderline != 0;
    const ZuFont oldFont = p.GetFont();
    p.SetFont(font);
    const uint32_t align = cell.m_Align == 0 ? ZU_TEXT_LEFT : cell.m_Align == 2 ? ZU_TEXT_RIGHT : ZU_TEXT_CENTER;
    const int32_t h = p.DrawText(text, tr, ZU_TEXT_WORDBREAK | ZU_TEXT_WORD_ELLIPSIS | align, true);
    if (h < tr.Height()) {
        const int32_t d = (tr.Height() - h) / 2;
        tr.top += d;
        tr.bottom += d;
    }
    if (cell.m_FillColor == -1) p.SetTextBackground(true, selected ? ZU_SELECTION_RGB : ZU_PAPER_RGB);
    p.DrawText(text, tr, ZU_TEXT_WORDBREAK | ZU_TEXT_NOCLIP | ZU_TEXT_WORD_ELLIPSIS | align, false);
    p.SetTextBackground(false, {});
    p.SetFont(oldFont);
}

void DrawOutline(IZuPainter& p, int32_t shapeIndex, const Scaler& s, int32_t x, int32_t y)
{
    const CZuBlockShape& shape = ZuGetBlockShape(shapeIndex);
    const auto& pts = shape.points;
    if (pts.size() == 4) {
        const ZuIRect r{s.X(x + pts[0].x), s.Y(y + pts[0].y), s.X(x + pts[2].x) + 1, s.Y(y + pts[2].y) + 1};
        const int32_t ew = s.zx * shape.ellipse / 256, eh = s.zy * shape.ellipse / 256;
        p.RoundRect(r, ew, eh);
        if (shapeIndex == 20) {
            const int32_t q = (ew + 2) / 4;
            const int32_t top = s.Y(y + pts[0].y + 4), bottom = s.Y(y + pts[2].y - 4);
            p.Line({r.left + q, top}, {r.left + q, bottom});
            p.Line({r.right - 1 - q, top}, {r.right - 1 - q, bottom});
        } else if (shapeIndex == 21) {
            const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
            const double dx = (r.Width() / 4) * 1.4142, dy = (r.Height() / 4) * 1.4142;
            p.Line({Round(cx - dx), Round(cy - dy)}, {Round(cx + dx + 1), Round(cy + dy + 1)});
            p.Line({Round(cx + dx), Round(cy - dy)}, {Round(cx - dx - 1), Round(cy + dy + 1)});
        }
        return;
    }
    std::vector<P> scaled;
    scaled.reserve(pts.size());
    for (const P& q : pts)
        scaled.push_back(s.Pt(x + q.x, y + q.y));
    p.Polygon(scaled.data(), int32_t(scaled.size()));
}

} // namespace

void ZuDrawCell(IZuPainter& p, const CZuSDLCell& cell, const std::string& text, ZuDrawOrigin o, int32_t x, int32_t y,
                int32_t zx, int32_t zy, bool highlighted, const ZuPen* stubPen, int32_t markerKind, bool selected)
{
    const Scaler s{o, zx, zy};
    const ZuPen oldPen = p.GetPen();
    const ZuBrush oldBrush = p.GetBrush();
    const ZuPaintRGB oldText = p.GetTextColor();
    const bool isNote = cell.m_Type == kZuCellNote;
    const bool preview = markerKind == -2;
    const ZuIRect box{s.X(x - 70), s.Y(y - 42), s.X(x - 70 + 70 * cell.m_Columns), s.Y(y - 42 + 42 * cell.m_Rows)};
    if (isNote) {
        DrawNote(p, cell, text, s, box, highlighted, preview, selected);
        p.SetTextColor(oldText);
        p.SetPen(oldPen);
        p.SetBrush(oldBrush);
        return;
    }
    if (cell.m_FillColor != -1) {
        ZuIRect fill = box;
        if (selected) fill = {fill.left + 4, fill.top + 4, fill.right - 4, fill.bottom - 4};
        fill = {fill.left + 1, fill.top + 1, fill.right + 1, fill.bottom + 1};
        p.FillRect(fill, ZuSolidBrush(ZuColorFromRef(cell.m_FillColor)));
    }
    if (stubPen) {
        p.SetPen(*stubPen);
        ZuDrawConnectorStubs(p, cell, o, x, y, zx, zy);
        p.SetPen(oldPen);
    }
    const int32_t shape = ZuGetShapeIndex(cell);
    if (highlighted) {
        p.SetTextColor(ZuMakeRGB(24, 24, 255));
        p.SetPen(ZuGetShapePen(shape, ZuCellLook::Highlighted));
        p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Highlighted));
    }
    DrawOutline(p, shape, s, x, y);
    if (shape == 11) {
        const ZuPen pen = p.GetPen();
        const ZuBrush brush = p.GetBrush();
        p.SetPen({ZuPen::Solid, 1, ZuMakeRGB(0, 0, 0)});
        p.SetBrush(ZuSolidBrush(ZuMakeRGB(255, 255, 255)));
        DrawOutline(p, 23, s, x, y);
        p.SetPen(pen);
        p.SetBrush(brush);
    }
    if (!text.empty()) {
        const ZuIRect& t = ZuGetBlockShape(shape).text;
        ZuIRect r{s.X(x + t.left), s.Y(y + t.top), s.X(x + t.right), s.Y(y + t.bottom)};
        const int32_t measured =
            p.DrawText(text, r, ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK | ZU_TEXT_NOCLIP | ZU_TEXT_WORD_ELLIPSIS, true);
        if (measured < r.Height()) r.top = (r.top + r.bottom) / 2 - measured / 2;
        p.DrawText(text, r, ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK | ZU_TEXT_END_ELLIPSIS | ZU_TEXT_WORD_ELLIPSIS, false);
        if (measured > r.Height()) {
            const int32_t h = r.Height();
            const int32_t one = p.TextExtent("1").y;
            const int32_t down = h - 3 * one / 4;
            p.DrawText(kEllipsis, {r.left, r.top + down, r.right, r.bottom + down}, ZU_TEXT_RIGHT, false);
        }
    }
    switch (markerKind) {
    case 0: p.DrawIcon(ZU_ICON_NEVER, s.Pt(x + 47, y - 29), 16); break;
    case 1: p.DrawIcon(ZU_ICON_ANY_STATE, s.Pt(x - 60, y - 32), 16); break;
    case 2:
        p.DrawIcon(cell.m_Variant == 1 ? ZU_ICON_NULL_STATE_1 : ZU_ICON_NULL_STATE, s.Pt(x - 60, y - 32), 16);
        break;
    case 3: p.DrawIcon(ZU_ICON_SOFT_STOP, s.Pt(x - 65, y - 37), 16); break;
    default: break;
    }
    if (cell.m_Type == kZuCellOption && stubPen) {
        std::vector<CZuSDLConnector> stubs;
        ZuGetConnectionPoints(cell, stubs);
        for (const CZuSDLConnector& st : stubs)
            if (StubKind(st) == 2) p.DrawIcon(ZU_ICON_NEVER, s.Pt(x + st.m_dx * 35 + 1, y + st.m_dy * 21 - 5), 16);
    }
    if (cell.m_Breakpoint) {
        const P corner = s.Pt(x + 70, y + 42);
        p.DrawIcon(ZU_ICON_BREAKPOINT, {corner.x - 32, corner.y - 32}, 32);
    }
    p.SetTextColor(oldText);
    p.SetPen(oldPen);
    p.SetBrush(oldBrush);
}

void ZuDrawJunction(IZuPainter& p, BYTE kind, ZuIRect r, const ZuBrush& brush, const ZuPen& linePen, bool lowerHop)
{
    p.SetPen({});
    p.SetBrush(brush);
    p.Ellipse(r);
    p.SetPen(linePen);
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    p.SetBrush({});
    switch (kind) {
    case 15: {
        p.Line({cx, r.top}, {cx, r.bottom});
        ZuIRect a = r;
        if (lowerHop) {
            a.top += r.Height() / 4;
            a.bottom += r.Height() / 4;
        }
        const int32_t my = (a.top + a.bottom) / 2;
        p.Arc(a, {a.right, my}, {a.left, my});
        break;
    }
    case 31: {
        const int32_t w = r.Width(), h = r.Height();
        p.Arc({r.left - w / 2, r.top - h / 2, r.left + w / 2, r.top + h / 2}, {r.left, cy}, {cx, r.top});
        p.Arc({r.right - w / 2, r.bottom - h / 2, r.right + w / 2, r.bottom + h / 2}, {r.right, cy}, {cx, r.bottom});
        break;
    }
    case 47: {
        const int32_t w = r.Width(), h = r.Height();
        p.Arc({r.left - w / 2, r.bottom - h / 2, r.left + w / 2, r.bottom + h / 2}, {cx, r.bottom}, {r.left, cy});
        p.Arc({r.right - w / 2, r.top - h / 2, r.right + w / 2, r.top + h / 2}, {cx, r.top}, {r.right, cy});
        break;
    }
    default:
        if (kind & 1) p.Line({cx, cy}, {r.left - 1, cy});
        if (kind & 2) p.Line({cx, cy}, {cx, r.top - 1});
        if (kind & 4) p.Line({cx, cy}, {r.right, cy});
        if (kind & 8) p.Line({cx, cy}, {cx, r.bottom});
        break;
    }
}

int32_t ZuCellMarkerKind(const CZuSDL& model, const CZuSDLCell& cell)
{
    const CZuSDLNodes& nodes = model.m_Nodes;
    if (cell.m_Type == kZuCellTrigger) {
        const auto* node = nodes.m_Processes.Find(cell.m_NodeTID);
        if (node && node->m_Action.m_Count == "0") return 0;
    } else if (cell.m_Type == kZuCellState) {
        const CZuSDLState* state = nodes.m_StateInfos.Find(cell.m_NodeTID);
        if (state && state->m_Any) return 1;
        if (cell.m_NodeTID == nodes.m_NullStateTID) return 2;
    }
    return -1;
}

void ZuDrawSheetBackground(IZuPainter& p, const CZuDocSDL& doc, const CZuSheetPaintState& st)
{
    const CZuSDL& model = doc.m_SDL;
    if (st.sheet < 0 || st.sheet >= model.m_Sheets.GetSize()) return;
    const CZuSDLSheet& sheet = model.m_Sheets[st.sheet];
    const Scaler s{st.paper, st.zoom, st.zoom};
    const int32_t w = sheet.m_Width, h = sheet.m_Height;
    const ZuIRect all{s.X(-st.originX), s.Y(-st.originY), s.X(st.originX + w + ZU_SHEET_MARGINS),
                      s.Y(st.originY + h + ZU_SHEET_MARGINS)};
    p.FillRect(all, ZuSolidBrush(ZU_SURROUND_RGB));
    p.FillRect({s.X(40), s.Y(40), s.X(w + 43), s.Y(h + 43)}, ZuSolidBrush(ZuMakeRGB(0, 0, 0)));
    p.FillRect({s.X(41), s.Y(41), s.X(w + 41), s.Y(h + 41)}, ZuSolidBrush(ZU_PAPER_RGB));
    const int32_t* band = doc.m_BandRect;
    if (band[2] != band[0] || band[3] != band[1])
        p.FillRect({s.X(band[0] + 41), s.Y(band[1] + 41), s.X(band[2] + 41), s.Y(band[3] + 41)},
                   ZuSolidBrush(ZU_SELECTION_RGB));
    // What lies wholly outside the painter's clip is left out (a repaint of a damaged part); the
    // margin holds the wide pens and the labels' texts.
    const ZuIRect clip = p.ClipBox();
    const auto shows = [&clip](ZuIRect r, int32_t margin) {
        return ZuRectsMeet({r.left - margin, r.top - margin, r.right + margin, r.bottom + margin}, clip);
    };
    if (doc.m_Selection.GetSize() > 0)
        for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet& pos = *sheet.m_CellsOnSheet[i];
            if (doc.m_Selection.Find(pos.m_TID) < 0) continue;
            const CZuSDLCell* cell = model.m_Nodes.m_Cells.Find(pos.m_TID);
            const int32_t cols = cell ? cell->m_Columns : 2, rows = cell ? cell->m_Rows : 2;
            p.FillRect({s.X(pos.m_X - 70 + 41) + 1, s.Y(pos.m_Y - 42 + 41) + 1, s.X(pos.m_X - 70 + 70 * cols + 41),
                        s.Y(pos.m_Y - 42 + 42 * rows + 41)},
                       ZuSolidBrush(ZU_SELECTION_RGB));
        }
    // Grid with its labels.
    const ZuFont oldFont = p.GetFont();
    const ZuPaintRGB oldText = p.GetTextColor();
    p.SetFont({-11, "Sans", 0, false, false});
    p.SetTextColor(ZU_HOVER_RGB);
    p.SetPen({ZuPen::Dotted, 1, ZU_HOVER_RGB});
    const int32_t hh = p.TextExtent("1").y / 2;
    auto centred = [&](int32_t ux, int32_t uy, const std::string& text) {
        const ZuIPoint ext = p.TextExtent(text);
        p.TextOut({s.X(ux) - ext.x / 2, s.Y(uy)}, text);
    };
    const int32_t labelRoom = 2 * hh + 40;
    if (w > 70)
        for (int32_t k = 0; k <= (w - 71) / 70; ++k) {
            const int32_t x = s.X(111 + 70 * k);
            if (x + labelRoom < clip.left || x - labelRoom >= clip.right) continue;
            p.Line(s.Pt(111 + 70 * k, 41), s.Pt(111 + 70 * k, h + 41));
            if (shows({x, s.Y(0), x, s.Y(41)}, labelRoom))
                centred(111 + 70 * k, 20 - hh * 256 / st.zoom, std::string(ZuGridColumnLabel(k)));
        }
    for (int32_t yy = 42; yy < h; yy += 42) {
        const int32_t y = s.Y(yy + 41);
        if (y + labelRoom < clip.top || y - labelRoom >= clip.bottom) continue;
        p.Line(s.Pt(41, yy + 41), s.Pt(w + 41, yy + 41));
        if (shows({s.X(0), y, s.X(41), y}, labelRoom)) {
            CString label;
            label.Format("%02d", yy / 42);
            centred(20, yy - hh * 256 / st.zoom + 41, std::string(label));
        }
    }
    p.SetFont(oldFont);
    p.SetTextColor(oldText);
    // Hovered junction.
    const bool hovered = doc.m_HoverPointSheet == st.sheet && doc.m_HoverPoint.x != -1;
    auto disc = [&](int32_t c, int32_t r) {
        const P m = s.Pt(70 * c + 41, 42 * r + 41);
        return ZuIRect{m.x - 7, m.y - 7, m.x + 8, m.y + 8};
    };
    if (hovered) {
        p.SetPen({});
        p.SetBrush(ZuSolidBrush(ZU_HOVER_RGB));
        p.Ellipse(disc(doc.m_HoverPoint.x, doc.m_HoverPoint.y));
    }
    // Segments: underlays first, then the lines.
    auto segment = [&](int32_t c, int32_t r, int which) {
        const P a = s.Pt(41 + 70 * c, 41 + 42 * r);
        const P b = which == 0 ? s.Pt(41 + 70 * (c + 1), 41 + 42 * r) : s.Pt(41 + 70 * c, 41 + 42 * (r + 1));
        if (shows({a.x, a.y, b.x + 1, b.y + 1}, 6)) p.Line(a, b);
    };
    const ZuPen selPen{ZuPen::Solid, 7, ZU_SELECTION_RGB};
    const ZuPen hiPen{ZuPen::Solid, 5, ZU_HOVER_RGB};
    const ZuPen linePen{ZuPen::Solid, 1, ZU_LINE_RGB};
    for (int pass = 0; pass < 2; ++pass) {
        ZuPen current;
        for (int32_t c = 0; c < CZuSDLSheet::kCols; ++c)
            for (int32_t r = 0; r < CZuSDLSheet::kRows; ++r)
                for (int which = 0; which < 2; ++which) {
                    const BYTE b = sheet.m_LinkMap[size_t((c * CZuSDLSheet::kRows + r) * 2 + which)];
                    if (b == 0) continue;
                    ZuPen pen;
                    if (pass == 0) {
                        if (!(b & 6)) continue;
                        pen = (b & 2) ? selPen : hiPen;
                    } else {
                        if (!(b & 3)) continue;
                        pen = linePen;
                    }
                    if (!(pen == current)) {
                        p.SetPen(pen);
                        current = pen;
                    }
                    segment(c, r, which);
                }
    }
    // Junction markers.
    for (int32_t i = 0; i < sheet.m_Intersections.GetSize(); ++i) {
        const CZuSDLSegmentsIntersection& is = sheet.m_Intersections[i];
        ZuBrush brush = ZuSolidBrush(ZU_PAPER_RGB);
        const int32_t px = 70 * is.m_nCol, py = 42 * is.m_nRow;
        const bool inBand = (band[2] != band[0] || band[3] != band[1]) && px >= band[0] + 1 && px < band[2] &&
                            py >= band[1] + 1 && py < band[3];
        if (hovered && doc.m_HoverPoint.x == is.m_nCol && doc.m_HoverPoint.y == is.m_nRow)
            brush = ZuSolidBrush(ZU_HOVER_RGB);
        else if (is.m_bSelected || inBand)
            brush = ZuSolidBrush(ZU_SELECTION_RGB);
        const ZuIRect r = disc(is.m_nCol, is.m_nRow);
        if (shows(r, 2)) ZuDrawJunction(p, is.m_bPorts, r, brush, linePen, false);
    }
}

void ZuDrawCells(IZuPainter& p, const CZuDocSDL& doc, const CZuSheetPaintState& st, const ZuIRect& update, int32_t zoom)
{
    const CZuSDL& model = doc.m_SDL;
    if (st.sheet < 0 || st.sheet >= model.m_Sheets.GetSize()) return;
    const CZuSDLSheet& sheet = model.m_Sheets[st.sheet];
    const ZuFont oldFont = p.GetFont();
    const ZuPen oldPen = p.GetPen();
    const ZuBrush oldBrush = p.GetBrush();
    p.SetFont(ZuBlockFont(zoom));
    p.SetTextBackground(false, {});
    const ZuPen linePen{ZuPen::Solid, 1, ZU_LINE_RGB};
    if (st.previewType > 1) {
        CZuSDLCell preview;
        preview.SetKind(st.previewType);
        const int32_t shape = ZuGetShapeIndex(preview);
        p.SetPen(ZuGetShapePen(shape, ZuCellLook::Preview));
        p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Preview));
        ZuDrawCell(p, preview, std::string(), st.cells, st.previewPoint.x, st.previewPoint.y, zoom, zoom, false,
                   nullptr, -2, false);
    }
    for (uint32_t pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet& pos = *sheet.m_CellsOnSheet[i];
            if ((pos.m_Overlap != 0) != (pass == 1)) continue;
            const CZuSDLCell* cell = model.m_Nodes.m_Cells.Find(pos.m_TID);
            if (!cell) continue;
            const ZuIRect box{pos.m_X - 70, pos.m_Y - 42, pos.m_X - 70 + 70 * cell->m_Columns,
                              pos.m_Y - 42 + 42 * cell->m_Rows};
            const ZuIRect& test =
                cell->m_Type == kZuCellNote && st.visible.right > st.visible.left ? st.visible : update;
            if (box.right < test.left || box.left > test.right || box.bottom < test.top || box.top > test.bottom)
                continue;
            const int32_t shape = ZuGetShapeIndex(*cell);
            p.SetPen(ZuGetShapePen(shape, ZuCellLook::Normal));
            p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Normal));
            const Scaler s{st.cells, zoom, zoom};
            if (pos.m_Overlap)
                p.FillRect({s.X(box.left) + 1, s.Y(box.top) + 1, s.X(box.right), s.Y(box.bottom)},
                           ZuSolidBrush(ZU_COLLISION_RGB));
            const bool selected = doc.m_Selection.Find(pos.m_TID) >= 0;
            const bool highlighted = doc.m_HoverOnCell != 0 && doc.m_HoverCellTID == pos.m_TID;
            const std::string text(model.m_Nodes.GetCellText(*cell, FALSE));
            ZuDrawCell(p, *cell, text, st.cells, pos.m_X, pos.m_Y, zoom, zoom, highlighted, &linePen,
                       ZuCellMarkerKind(model, *cell), selected);
        }
    p.SetFont(oldFont);
    p.SetPen(oldPen);
    p.SetBrush(oldBrush);
}
