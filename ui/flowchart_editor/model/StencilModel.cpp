#include "ui/flowchart_editor/model/StencilModel.h"

#include "ui/flowchart_editor/model/SheetDrawing.h"

#include "flowchart/model/SDL.h"

#include <algorithm>

namespace {

constexpr int32_t kStepX = 168; // palette units a column
constexpr int32_t kStepY = 124; // palette units a row

bool Contains(const ZuIRect& r, ZuIPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

const std::array<int32_t, ZU_STENCIL_TOOL_COUNT>& ZuStencilToolTypes()
{
    static const std::array<int32_t, ZU_STENCIL_TOOL_COUNT> types = {
        kZuCellSelector,   kZuCellConnector, kZuCellState,      kZuCellTrigger,   kZuCellReceive, kZuCellSend,
        kZuCellOperations, kZuCellDecision,  kZuCellStartTimer, kZuCellStopTimer, kZuCellTimeout, kZuCellDelay,
        kZuCellReference,  kZuCellOption,    kZuCellStartProc,  kZuCellStopProc,  kZuCellNote};
    return types;
}

CZuStencilModel::CZuStencilModel()
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i].type = ZuStencilToolTypes()[i];
    Layout(0);
}

int32_t CZuStencilModel::GetSelectedTool() const
{
    if (m_selected < 0 || m_selected >= ZU_STENCIL_TOOL_COUNT) return 0;
    return m_cells[size_t(m_selected)].type;
}

bool CZuStencilModel::SelectTool(int32_t type)
{
    int32_t index = 0;
    for (int32_t i = 0; i < ZU_STENCIL_TOOL_COUNT; ++i)
        if (m_cells[size_t(i)].type == type) {
            index = i;
            break;
        }
    if (index == m_selected) return false;
    m_selected = index;
    if (m_changed) m_changed();
    return true;
}

void CZuStencilModel::Layout(int32_t clientW)
{
    constexpr int32_t zx = ZU_STENCIL_ZOOM, zy = ZU_STENCIL_ZOOM;
    m_columns = std::max(1, (clientW * 256 / zx) / kStepX);
    const int32_t n = m_columns;
    m_separator = {};
    for (int32_t j = 0; j < ZU_STENCIL_TOOL_COUNT; ++j) {
        const int32_t d = j / n, e = j % n;
        CZuStencilCell& c = m_cells[size_t(j)];
        c.x = 72 + kStepX * e;
        c.y = 27 + kStepY * d;
        ZuIRect& label = m_labels[size_t(j)];
        label = {zx * kStepX * e / 256 + 2, zy * (kStepY * d + 54) / 256 + 2, zx * (kStepX * e + 140) / 256 + 4,
                 zy * kStepY * (d + 1) / 256 + 2};
        m_hits[size_t(j)] = {c.x - 54, c.y - 27, c.x + 54, c.y + 32 + label.Height()};
        if (j == 1) {
            if (n > 2 && n >= ZU_STENCIL_TOOL_COUNT) {
                const int32_t edge = zx * kStepX * (e + 1) / 256;
                m_separator = {CZuStencilSeparator::Vertical, {edge - 2, -10, edge, 10000}};
            } else if (n <= 2) {
                const int32_t y = zy * (kStepY * d + 104) / 256;
                m_separator = {CZuStencilSeparator::Horizontal, {-10, y, 10000, y + 2}};
            }
        }
    }
}

int32_t CZuStencilModel::ToolAtClick(ZuIPoint px) const
{
    const ZuIPoint u = ToUnits(px);
    for (int32_t j = 0; j < ZU_STENCIL_TOOL_COUNT; ++j)
        if (Contains(m_hits[size_t(j)], u)) return j;
    return -1;
}

int32_t CZuStencilModel::ToolAtHover(ZuIPoint px) const
{
    const ZuIPoint u = ToUnits(px);
    for (int32_t j = 0; j < ZU_STENCIL_TOOL_COUNT; ++j) {
        const CZuStencilCell& c = m_cells[size_t(j)];
        if (Contains({c.x - 54, c.y - 27, c.x + 54, c.y + 27}, u)) return j;
    }
    return -1;
}

bool CZuStencilModel::Click(ZuIPoint px, bool* onTool)
{
    const int32_t j = ToolAtClick(px);
    if (onTool) *onTool = j >= 0;
    if (j < 0 || j == m_selected) return false;
    m_selected = j;
    return true;
}

CZuStencilModel::HoverChange CZuStencilModel::MouseMove(ZuIPoint px, bool timerRunning)
{
    HoverChange r;
    const int32_t j = ToolAtHover(px);
    if (j == m_hover) return r;
    m_hover = j;
    r.repaint = true;
    if (j >= 0)
        r.startTimer = !timerRunning;
    else
        r.stopTimer = timerRunning;
    return r;
}

CZuStencilModel::HoverChange CZuStencilModel::TimerTick(bool cursorInside)
{
    HoverChange r;
    if (cursorInside) return r;
    m_hover = -1;
    r.repaint = true;
    r.stopTimer = true;
    return r;
}

CZuStencilModel& ZuGetStencil()
{
    static CZuStencilModel stencil;
    return stencil;
}

void ZuDrawStencil(IZuPainter& p, const CZuStencilModel& model, int32_t clientW, int32_t clientH,
                   const CZuStencilColours& colours)
{
    p.FillRect({0, 0, clientW, clientH}, ZuSolidBrush(colours.face));
    p.SetTextBackground(true, colours.face);
    p.SetFont(ZuSharedFont(2));
    const ZuPen dottedBlack{ZuPen::Dotted, 1, ZuMakeRGB(0, 0, 0)};
    const ZuPen dottedBlue{ZuPen::Dotted, 1, ZuMakeRGB(0, 0, 96)};
    const ZuPen dottedGrey{ZuPen::Dotted, 1, ZuMakeRGB(196, 196, 196)};
    const ZuPen solidBlack{ZuPen::Solid, 1, ZuMakeRGB(0, 0, 0)};
    const ZuPaintRGB black = ZuMakeRGB(0, 0, 0), white = ZuMakeRGB(255, 255, 255);
    for (int32_t j = 0; j < ZU_STENCIL_TOOL_COUNT; ++j) {
        const CZuStencilCell& c = model.Cell(j);
        CZuSDLCell cell;
        cell.SetKind(c.type);
        const int32_t shape = ZuGetShapeIndex(cell);
        const bool selected = j == model.SelectedIndex();
        const bool hovered = !selected && j == model.HoverIndex();
        if (selected) {
            p.SetTextColor(white);
            p.SetTextBackground(true, ZuMakeRGB(0, 0, 196));
            p.SetPen(j == 0 ? dottedGrey : ZuGetShapePen(shape, ZuCellLook::Highlighted));
            p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Highlighted));
        } else {
            p.SetTextColor(black);
            p.SetTextBackground(true, colours.face);
            if (hovered) {
                p.SetPen(j == 0 ? dottedBlue : ZuGetShapePen(shape, ZuCellLook::Highlighted));
                p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Highlighted));
            } else {
                p.SetPen(j == 0 ? dottedBlack : solidBlack);
                p.SetBrush(ZuGetShapeBrush(shape, ZuCellLook::Normal));
            }
        }
        const bool note = c.type == kZuCellNote;
        // The label's colours stay set while the cell draws its own text colour.
        const ZuPaintRGB textColour = p.GetTextColor();
        ZuDrawCell(p, cell, std::string(), {}, c.x, c.y, ZU_STENCIL_ZOOM, ZU_STENCIL_ZOOM, false, nullptr,
                   note ? -2 : -1, false);
        p.SetTextColor(textColour);
        p.DrawText(GetNodeName(c.type).GetString(), model.LabelRect(j), ZU_TEXT_CENTER, false);
        if (j == 1 && model.Separator().kind != CZuStencilSeparator::None) {
            const ZuIRect& s = model.Separator().rect;
            const ZuPaintRGB dark = ZuMakeRGB(160, 160, 160);
            if (model.Separator().kind == CZuStencilSeparator::Vertical) {
                p.FillRect({s.left, s.top, s.left + 1, s.bottom}, ZuSolidBrush(dark));
                p.FillRect({s.right - 1, s.top, s.right, s.bottom}, ZuSolidBrush(white));
            } else {
                p.FillRect({s.left, s.top, s.right, s.top + 1}, ZuSolidBrush(dark));
                p.FillRect({s.left, s.bottom - 1, s.right, s.bottom}, ZuSolidBrush(white));
            }
        }
    }
}
