#include "ui/flowchart_editor/model/SheetGeometry.h"

#include <algorithm>
#include <cmath>

ZuIPoint CZuSheetGeometry::LogicalToDevice(ZuIPoint p) const
{
    return {zoom * (p.x + originX + ZU_SHEET_MARGIN) / 256 - scrollX,
            zoom * (p.y + originY + ZU_SHEET_MARGIN) / 256 - scrollY};
}

ZuIRect CZuSheetGeometry::LogicalToDeviceRect(const ZuIRect& r) const
{
    const ZuIPoint a = LogicalToDevice({r.left, r.top});
    const ZuIPoint b = LogicalToDevice({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

ZuIPoint CZuSheetGeometry::DeviceToLogical(ZuIPoint p) const
{
    return {(p.x + scrollX) * 256 / zoom - originX - ZU_SHEET_MARGIN,
            (p.y + scrollY) * 256 / zoom - originY - ZU_SHEET_MARGIN};
}

ZuIPoint CZuSheetGeometry::TotalSize() const
{
    return {zoom * (sheetW + ZU_SHEET_MARGINS) / 256, zoom * (sheetH + ZU_SHEET_MARGINS) / 256};
}

ZuIPoint CZuSheetGeometry::ScrollLimit() const
{
    const ZuIPoint t = TotalSize();
    return {std::max(0, t.x - clientW), std::max(0, t.y - clientH)};
}

void CZuSheetGeometry::UpdateOrigin()
{
    const int32_t lw = clientW * 256 / zoom;
    const int32_t lh = clientH * 256 / zoom;
    originX = sheetW + ZU_SHEET_MARGINS < lw ? (lw - sheetW - ZU_SHEET_MARGINS) / 2 : 0;
    originY = sheetH + ZU_SHEET_MARGINS < lh ? (lh - sheetH - ZU_SHEET_MARGINS) / 2 : 0;
}

ZuIPoint CZuSheetGeometry::EnsureVisibleScroll(ZuIPoint sheetPoint) const
{
    const ZuIPoint d = LogicalToDevice(sheetPoint);
    const int32_t dx = 2 * (zoom * CZuSDLSheet::kColWidth / 256);
    const int32_t dy = 2 * (zoom * CZuSDLSheet::kRowHeight / 256);
    const ZuIRect in{dx, dy, clientW - dx, clientH - dy};
    ZuIPoint s{scrollX, scrollY};
    if (d.x >= in.left && d.x < in.right && d.y >= in.top && d.y < in.bottom) return s;
    const ZuIPoint limit = ScrollLimit();
    if (d.x >= in.right)
        s.x += d.x - in.right;
    else if (d.x < in.left)
        s.x += d.x - in.left;
    if (d.y >= in.bottom)
        s.y += d.y - in.bottom;
    else if (d.y < in.top)
        s.y += d.y - in.top;
    s.x = std::clamp(s.x, 0, limit.x);
    s.y = std::clamp(s.y, 0, limit.y);
    return s;
}

int32_t ZuZoomStep(int32_t zoom, bool in, double factor)
{
    const int32_t step = int32_t(std::trunc(zoom * factor));
    return std::clamp(in ? zoom + step : zoom - step, ZU_ZOOM_MIN, ZU_ZOOM_MAX);
}

int32_t ZuWheelScrollPixels(int32_t zoom, int32_t gridStep, int32_t rotation, int32_t delta, int32_t steps,
                            int64_t& carry)
{
    if (delta <= 0 || steps <= 0) return 0;
    // In units of 1 / (delta * 256) pixel, so that nothing is lost to rounding between calls.
    const int64_t unit = int64_t(delta) * 256;
    const int64_t total = int64_t(rotation) * steps * gridStep * zoom + carry;
    const int64_t pixels = total / unit;
    carry = total - pixels * unit;
    return int32_t(pixels);
}

ZuIRect ZuSheetContentBounds(const CZuSDLSheet& sheet)
{
    const auto& cells = sheet.m_CellsOnSheet;
    if (cells.GetSize() == 0) return {};
    ZuIRect r{cells[0]->m_X, cells[0]->m_Y, cells[0]->m_X, cells[0]->m_Y};
    for (int32_t i = 1; i < cells.GetSize(); ++i) {
        r.left = std::min(r.left, cells[i]->m_X);
        r.top = std::min(r.top, cells[i]->m_Y);
        r.right = std::max(r.right, cells[i]->m_X);
        r.bottom = std::max(r.bottom, cells[i]->m_Y);
    }
    return r;
}

ZuIRect ZuSheetCellBoxBounds(const CZuSDL& model, const CZuSDLSheet& sheet)
{
    const auto& cells = sheet.m_CellsOnSheet;
    bool any = false;
    ZuIRect r;
    for (int32_t i = 0; i < cells.GetSize(); ++i) {
        const CZuSDLCellOnSheet& pos = *cells[i];
        const CZuSDLCell* cell = model.m_Nodes.m_Cells.Find(pos.m_TID);
        const int32_t cols = cell ? std::max(cell->m_Columns, 1) : 2;
        const int32_t rows = cell ? std::max(cell->m_Rows, 1) : 2;
        // The box, and the reach of the drawn shapes and stubs around the point.
        ZuIRect box{pos.m_X - 70, pos.m_Y - 42, pos.m_X - 70 + 70 * cols, pos.m_Y - 42 + 42 * rows};
        box.left = std::min(box.left, pos.m_X - 70);
        box.right = std::max(box.right, pos.m_X + 70);
        box.top = std::min(box.top, pos.m_Y - 42);
        box.bottom = std::max(box.bottom, pos.m_Y + 42);
        if (!any) r = box;
        r.left = std::min(r.left, box.left);
        r.top = std::min(r.top, box.top);
        r.right = std::max(r.right, box.right);
        r.bottom = std::max(r.bottom, box.bottom);
        any = true;
    }
    return r;
}

int32_t ZuPrintZoom(int32_t pageW, int32_t pageH, const ZuIRect& bounds)
{
    const int64_t bw = std::max(bounds.Width(), 1);
    const int64_t bh = std::max(bounds.Height(), 1);
    const int64_t byWidth =
        std::min<int64_t>(int64_t(std::trunc(pageW * 256.0 * 0.95 / double(bw))), ZU_PRINT_ZOOM_MAX);
    const int64_t byHeight = int64_t(pageH) * 256 / bh;
    return int32_t(std::max<int64_t>(1, std::min(byWidth, byHeight)));
}

int32_t ZuChooseDropKind(bool canSend, bool canReceive, int32_t toolType, bool inverted)
{
    if (canSend && toolType == kZuCellSend) return kZuCellSend;
    if (canReceive && toolType == kZuCellReceive) return kZuCellReceive;
    if (!canSend) return canReceive ? kZuCellReceive : 0;
    return inverted && canReceive ? kZuCellReceive : kZuCellSend;
}

CString ZuSheetTabText(int32_t index, const CString& name)
{
    CString text;
    text.Format("S%d: ", index + 1);
    CString doubled = name;
    doubled.Replace("&", "&&");
    return text + doubled;
}

CString ZuGridColumnLabel(int32_t k)
{
    CString s;
    if (k < 26)
        s += char('A' + k);
    else {
        s += char('A' + k / 26 - 1);
        s += char('A' + k % 26);
    }
    return s;
}
