// The block palette without the toolkit: the tools in their fixed order, the layout of the tool
// cells in columns by the bar's width and zoom, the Connector separator, the hit rectangles for
// clicks and hovering, the selected and hovered tools, and the painting through an IZuPainter.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include <array>
#include <functional>

constexpr int32_t ZU_STENCIL_TOOL_COUNT = 17;
// The hover timer of the palette bar (100 ms).
constexpr int32_t ZU_STENCIL_HOVER_TIMER = 992;
constexpr int32_t ZU_STENCIL_HOVER_MS = 100;
constexpr int32_t ZU_STENCIL_ZOOM = 100;
// The palette bar's show/hide command.
constexpr int32_t ZU_ID_VIEW_STENCIL_BAR = 34845;

// The tool types in palette order (0 Selector, 1 Connector, then the block kinds).
const std::array<int32_t, ZU_STENCIL_TOOL_COUNT>& ZuStencilToolTypes();

struct CZuStencilCell
{
    int32_t type = 0;
    int32_t x = 0; // palette units
    int32_t y = 0;
};

// Where the separator after the Connector goes (pixels); none with 3 to 16 columns.
struct CZuStencilSeparator
{
    enum Kind
    {
        None,
        Vertical,
        Horizontal
    } kind = None;
    ZuIRect rect;
};

class CZuStencilModel
{
public:
    CZuStencilModel();

    // The type of the selected tool; 0 when the selected index is not that of a tool.
    int32_t GetSelectedTool() const;
    // Selects the first tool of the type, or the Selector when none has it; answers whether the
    // selection changed (the bar then repaints).
    bool SelectTool(int32_t type);
    int32_t SelectedIndex() const { return m_selected; }
    int32_t HoverIndex() const { return m_hover; }

    // Lays the tools out for a client width: columns, cell points, label and hit rectangles.
    void Layout(int32_t clientW);
    int32_t Columns() const { return m_columns; }
    const CZuStencilCell& Cell(int32_t i) const { return m_cells[size_t(i)]; }
    // The label rectangle of tool i in pixels, and its hit rectangle in palette units.
    const ZuIRect& LabelRect(int32_t i) const { return m_labels[size_t(i)]; }
    const ZuIRect& HitRect(int32_t i) const { return m_hits[size_t(i)]; }
    const CZuStencilSeparator& Separator() const { return m_separator; }

    // A pixel point in palette units.
    ZuIPoint ToUnits(ZuIPoint px) const { return {px.x * 256 / ZU_STENCIL_ZOOM, px.y * 256 / ZU_STENCIL_ZOOM}; }
    // The tool a click at the pixel point selects (-1: the click belongs to the bar itself).
    int32_t ToolAtClick(ZuIPoint px) const;
    // The tool a hover at the pixel point shows (the upper part of the tool cells only).
    int32_t ToolAtHover(ZuIPoint px) const;

    // A click: selects the tool under the point; answers whether the selection changed. Sets
    // *onTool to whether a tool was hit.
    bool Click(ZuIPoint px, bool* onTool = nullptr);
    // What a mouse move or the hover timer asks of the bar.
    struct HoverChange
    {
        bool repaint = false;
        bool startTimer = false;
        bool stopTimer = false;
    };
    HoverChange MouseMove(ZuIPoint px, bool timerRunning);
    // The timer tick: the cursor outside the client area clears the hover.
    HoverChange TimerTick(bool cursorInside);

    // Told after SelectTool changed the selection (the bar repaints).
    std::function<void()> m_changed;

private:
    std::array<CZuStencilCell, ZU_STENCIL_TOOL_COUNT> m_cells;
    std::array<ZuIRect, 256> m_hits{};
    std::array<ZuIRect, ZU_STENCIL_TOOL_COUNT> m_labels{};
    CZuStencilSeparator m_separator;
    int32_t m_columns = 1;
    int32_t m_selected = 0;
    int32_t m_hover = -1;
};

// The palette that the frame shows and the sheet views read (one per process).
CZuStencilModel& ZuGetStencil();

// The colours of the palette's background (the face colour of buttons).
struct CZuStencilColours
{
    ZuPaintRGB face = ZuMakeRGB(240, 240, 240);
};
// Paints the laid-out palette on a client area of the given size.
void ZuDrawStencil(IZuPainter& p, const CZuStencilModel& model, int32_t clientW, int32_t clientH,
                   const CZuStencilColours& colours = {});
