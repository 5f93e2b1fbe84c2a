#include "ui/flowchart_editor/model/SheetInput.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/persist/ValueRecords.h"

#include <algorithm>

namespace {

constexpr int32_t kW = CZuSDLSheet::kColWidth;
constexpr int32_t kH = CZuSDLSheet::kRowHeight;
constexpr int32_t kSheetRight = CZuSDLSheet::kCols * kW;
constexpr int32_t kSheetBottom = CZuSDLSheet::kRows * kH;

int64_t PackPosition(CZuPoint p)
{
    return int64_t(uint32_t(p.x)) | (int64_t(uint32_t(p.y)) << 32);
}

void CellSize(const CZuSDL& model, const CTID& tid, int32_t& w, int32_t& h)
{
    w = h = 2;
    if (const CZuSDLCell* c = model.m_Nodes.m_Cells.Find(tid)) w = c->m_Columns, h = c->m_Rows;
}

// The block's rectangle on the sheet: from one cell left of and above its point.
ZuIRect BlockRect(const CZuSDL& model, const CTID& tid, CZuPoint at)
{
    int32_t w, h;
    CellSize(model, tid, w, h);
    return {at.x - kW, at.y - kH, at.x + kW * w - kW, at.y + kH * h - kH};
}

bool IsToolKind(int32_t kind)
{
    return kind == kZuCellSend || kind == kZuCellReceive || kind == kZuCellTrigger;
}

} // namespace

CString ZuSheetStatusText(int32_t sheet, ZuIPoint p)
{
    if (p.x < 1 || p.x > kSheetRight - 1 || p.y < 1 || p.y > kSheetBottom - 1) return CString();
    const int32_t col = std::min((p.x - 35) / kW, 103), row = std::min((p.y - 21) / kH, 99);
    return CString(" Cell ") + CZuSDLCellCoords(sheet, col, row).Format();
}

CString ZuBlockTooltipText(const CZuSDL& model, const CZuSDLCell& cell)
{
    CString text = GetNodeName(cell.m_Type);
    const CString shown = model.m_Nodes.GetCellText(cell, FALSE);
    if (!shown.IsEmpty()) text += CString(":\n") + shown;
    return text;
}

std::vector<CZuMenuItem> ZuSheetContextMenu(int32_t n, int32_t k, bool busy)
{
    std::vector<CZuMenuItem> m;
    const CZuMenuItem separator;
    if (n > 0) {
        if (n == 1 || k == 4 || k == 5 || k == 18 || k == 33)
            m.push_back({busy ? "Edit (read-only)..." : "Edit...", ZU_ID_EDIT_BLOCK, true});
        if (!busy && (k == 33 || k == 34 || k == 37 || k == 39)) m.push_back({"Connectors...", ZU_ID_CONNECTORS});
        if (!busy) m.push_back({"Delete", ZU_ID_EDIT_DELETE});
        m.push_back(separator);
        if (!busy) m.push_back({"Cut\tCtrl-X", ZU_ID_EDIT_CUT});
        m.push_back({"Copy\tCtrl-C", ZU_ID_EDIT_COPY});
        m.push_back(separator);
        m.push_back({"Select Cluster\tShift+Click", ZU_ID_SELECT_CLUSTER});
    } else if (!busy) {
        m.push_back({"Paste\tCtrl-V", ZU_ID_EDIT_PASTE});
    }
    if (!m.empty()) m.push_back(separator);
    if (n == 1) m.push_back({"Add/Remove Breakpoint after this step", ZU_ID_BREAKPOINT});
    // No leading, trailing or doubled separators.
    std::vector<CZuMenuItem> out;
    for (const CZuMenuItem& item : m) {
        if (item.command == 0 && (out.empty() || out.back().command == 0)) continue;
        out.push_back(item);
    }
    while (!out.empty() && out.back().command == 0)
        out.pop_back();
    return out;
}

std::vector<CZuMenuItem> ZuSheetTabMenu()
{
    return {{"Add New Sheet", ZU_ID_SHEET_ADD},         {"Delete Sheet", ZU_ID_SHEET_DELETE},
            {"Rename Sheet", ZU_ID_SHEET_RENAME},       {},
            {"Move Sheet Left", ZU_ID_SHEET_MOVE_LEFT}, {"Move Sheet Right", ZU_ID_SHEET_MOVE_RIGHT}};
}

EZuSheetCursor ZuSheetCursor(bool space, int32_t e, int32_t tool)
{
    if (space) return EZuSheetCursor::Pan;
    const bool l = e & 1, t = e & 2, r = e & 4, b = e & 8;
    if ((r && b) || (l && t)) return EZuSheetCursor::SizeNWSE;
    if ((r && t) || (l && b)) return EZuSheetCursor::SizeNESW;
    if (l || r) return EZuSheetCursor::SizeWE;
    if (t || b) return EZuSheetCursor::SizeNS;
    return tool == kZuCellConnector ? EZuSheetCursor::Connector : EZuSheetCursor::Arrow;
}

ZuIPoint ZuArrowKeyStep(int32_t key)
{
    switch (key) {
    case 37: return {-75, 0};
    case 38: return {0, -47};
    case 39: return {70, 0};
    case 40: return {0, 42};
    default: return {0, 0};
    }
}

ZuIPoint ZuAutoScrollDirection(ZuIPoint c, const ZuIRect& w)
{
    ZuIPoint d;
    if (c.x < w.left)
        d.x = -1;
    else if (c.x >= w.right)
        d.x = 1;
    if (c.y < w.top)
        d.y = -1;
    else if (c.y >= w.bottom)
        d.y = 1;
    return d;
}

bool ZuDragAcceptable(const CZuDragPayload& d, bool inverted)
{
    if (d.hasFragment) return !inverted;
    return d.hasMsgType || d.hasAction;
}

bool ZuReadMsgTypeDirections(const BYTE* data, size_t size, bool& canSend, bool& canReceive)
{
    canSend = canReceive = false;
    try {
        CZuObjectMsgType object;
        ZuLoadFromBytes(object, data, size);
        if (const CZuPCO::CRegisteredType* reg = object.m_Type.GetRegisteredType()) {
            canSend = (reg->GetRegFlags() & CZuPCO::CRegisteredType::flagSendable) != 0;
            canReceive = (reg->GetRegFlags() & CZuPCO::CRegisteredType::flagReceivable) != 0;
        } else if (object.m_Type.IsWholePCO()) {
            canSend = canReceive = true;
        }
        return true;
    } catch (CException&) {
        return false;
    }
}

int32_t ZuDraggedStepKind(const BYTE* data, size_t size, bool inverted, bool* examined)
{
    if (examined) *examined = false;
    if (!data || size > ZU_DRAG_STEP_LIMIT) return 0;
    if (examined) *examined = true;
    std::unique_ptr<CZuMSAction> step;
    try {
        CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        CZuMSObjectArchive reader;
        step = reader.ReadAction(ar);
        if (step && inverted)
            if (std::unique_ptr<CZuMSAction> other = step->MakeCounterpart(ZuGetMSOptions(), ZuGetPDUDefaults()))
                step = std::move(other);
    } catch (CException&) {
        return 0;
    }
    if (dynamic_cast<const CZuMSActionSend*>(step.get())) return kZuCellSend;
    if (dynamic_cast<const CZuMSActionReceive*>(step.get())) return kZuCellReceive;
    if (dynamic_cast<const CZuMSActionSleep*>(step.get())) return kZuCellTrigger;
    return 0;
}

// ---- CZuSheetInput ----------------------------------------------------------------------------

int32_t CZuSheetInput::PreviewType() const
{
    return m_doc.m_HoverPlace ? m_stencil.GetSelectedTool() : 0;
}

void CZuSheetInput::SelectAlone(const CTID& cell)
{
    CZuSheetEditor ed(m_doc);
    ed.ClearSelection();
    if (!cell.IsNull()) ed.Select(cell);
}

void CZuSheetInput::MouseMove(ZuIPoint device, const ZuInputKeys& keys, bool trackAlways)
{
    const ZuIRect c = m_host.ClientRect();
    const ZuIPoint clamped{std::clamp(device.x, c.left, std::max(c.left, c.right - 1)),
                           std::clamp(device.y, c.top, std::max(c.top, c.bottom - 1))};
    const ZuIPoint p = m_host.ToLogical(clamped);
    const int32_t sheet = m_host.SheetIndex();
    m_host.SetStatusText(ZuSheetStatusText(sheet, p));
    CZuSheetEditor ed(m_doc);
    switch (m_mode) {
    case ZU_DRAG_MOVE: {
        int32_t target = sheet;
        if (m_doc.m_DragEdges == 0) {
            const int32_t tab = m_host.TabAt(device);
            if (tab >= 0 && tab != sheet) {
                m_host.SelectSheet(tab);
                target = tab;
            }
        }
        ed.DragStep({p.x, p.y}, sheet, target);
        m_host.Invalidate(true);
        return;
    }
    case ZU_DRAG_PAN: m_host.PanTo(device); return;
    case ZU_DRAG_BAND:
        ed.UpdateBand(sheet, {p.x, p.y});
        m_host.Invalidate(false);
        return;
    default:
        if (!trackAlways && keys.left) return;
        Hover(p, keys);
    }
}

void CZuSheetInput::Hover(ZuIPoint p, const ZuInputKeys& keys)
{
    const int32_t sheet = m_host.SheetIndex();
    CZuSheetEditor ed(m_doc);
    m_doc.m_HoverEdges = 0;
    m_doc.m_HoverPlace = 0;
    m_doc.m_HoverOnCell = 0;
    ed.TrackLinkHover(sheet, {-1, -1});
    CTID cell;
    CZuPoint anchor;
    int32_t nearBlock = 0, edges = 0, size = 0;
    const bool hit = ed.HitTest(sheet, {p.x, p.y}, &cell, &anchor, &nearBlock, &edges, &size);
    const int32_t tool = m_stencil.GetSelectedTool();
    if (tool == kZuCellConnector && !keys.ctrl) {
        ed.TrackLinkHover(sheet, {p.x, p.y});
        if (hit) {
            if (m_doc.m_HoverPoint.x == anchor.x / kW && m_doc.m_HoverPoint.y == anchor.y / kH) {
                m_doc.m_HoverPoint = {-1, -1};
                m_doc.m_HoverPointSheet = -1;
            }
            if (m_doc.m_HoverLinkOffset >= 0 && CZuSheetEditor::IsLinkUnderBlock(anchor, size, m_doc.m_HoverLinkOffset))
                ed.TrackLinkHover(sheet, {-1, -1});
        }
        m_host.Invalidate(false);
        if (m_doc.m_HoverPointSheet >= 0 || m_doc.m_HoverLinkOffset >= 0) return;
    }
    if (hit) {
        const CZuSDLCell* block = m_doc.m_SDL.m_Nodes.m_Cells.Find(cell);
        if (cell != m_tooltipBlock) {
            const ZuIRect r = BlockRect(m_doc.m_SDL, cell, anchor);
            const ZuIPoint a = m_host.ToDevice({r.left, r.top}), b = m_host.ToDevice({r.right, r.bottom});
            const ZuIRect dev{a.x, a.y, b.x, b.y};
            m_host.SetBlockTooltip(nullptr, CString());
            m_host.SetBlockTooltip(&dev, block ? ZuBlockTooltipText(m_doc.m_SDL, *block) : CString("Block"));
            m_tooltipBlock = cell;
        }
        m_doc.m_HoverOnCell = 1;
        m_doc.m_HoverEdges = block && block->m_Type == kZuCellNote ? edges : 0;
        m_doc.m_HoverCellTID = cell;
        m_doc.m_HoverPos = anchor;
    } else {
        m_doc.m_HoverCellTID = CTID();
        if (!m_tooltipBlock.IsNull()) m_host.SetBlockTooltip(nullptr, CString());
        m_tooltipBlock = CTID();
        if (p.x >= 36 && p.x <= 7314 && p.y >= 22 && p.y <= 4220 && !nearBlock) {
            m_doc.m_HoverPos = {(p.x + 35) / kW * kW, (p.y + 21) / kH * kH};
            m_doc.m_HoverPlace = tool > kZuCellConnector && !keys.ctrl ? 1 : 0;
        }
    }
    m_host.Invalidate(false);
}

void CZuSheetInput::LeftDown(ZuIPoint device, const ZuInputKeys& keys)
{
    if (m_mode == ZU_DRAG_MOVE) return;
    ZuInputKeys hoverKeys = keys;
    hoverKeys.left = false;
    MouseMove(device, hoverKeys);
    m_clicked = CTID();
    const ZuIRect c = m_host.ClientRect();
    const ZuIPoint lp = m_host.ToLogical({std::clamp(device.x, c.left, std::max(c.left, c.right - 1)),
                                          std::clamp(device.y, c.top, std::max(c.top, c.bottom - 1))});
    const CZuPoint p{lp.x, lp.y};
    const int32_t sheet = m_host.SheetIndex();
    const bool busy = m_host.IsBusy();
    CZuSheetEditor ed(m_doc);
    if (keys.space) {
        m_host.BeginCapture();
        m_mode = ZU_DRAG_PAN;
        m_host.SetPanAnchor(device);
    } else if (m_doc.m_HoverOnCell) {
        const CTID block = m_doc.m_HoverCellTID;
        if (m_doc.m_HoverEdges) {
            SelectAlone(block);
        } else if (keys.shift) {
            ed.PruneSelection(sheet);
            ed.SelectNetwork(sheet, block);
            m_host.Invalidate(false);
            return;
        } else if (!ed.IsSelected(block)) {
            if (keys.ctrl)
                ed.PruneSelection(sheet);
            else
                ed.ClearSelection();
            ed.Select(block);
            m_clicked = block;
        }
        m_host.BeginCapture();
        m_mode = ZU_DRAG_MOVE;
        ed.BeginDrag(sheet, m_doc.m_HoverPos, p, m_doc.m_HoverEdges);
    } else if (!m_doc.m_HoverPlace || busy) {
        if (m_doc.m_HoverPointSheet == sheet && m_doc.m_HoverPoint.x >= 0 && !busy) {
            const CZuSDLSheet& s = m_doc.m_SDL.m_Sheets[sheet];
            const auto before = s.m_Intersections;
            ed.EditJunction();
            bool changed = before.GetSize() != s.m_Intersections.GetSize();
            for (int64_t i = 0; !changed && i < before.GetSize(); ++i)
                changed = before[i].m_nCol != s.m_Intersections[i].m_nCol ||
                          before[i].m_nRow != s.m_Intersections[i].m_nRow ||
                          before[i].m_bPorts != s.m_Intersections[i].m_bPorts;
            // A cancelled palette changed nothing and records no step.
            if (changed) m_host.RecordUndoStep(-1);
            ed.ClearSelection();
        } else if (m_doc.m_HoverLinkOffset < 0 || busy) {
            m_host.BeginCapture();
            m_mode = ZU_DRAG_BAND;
            ed.BeginBand(sheet, p);
        } else {
            ed.ToggleHoveredLink(sheet);
            m_host.RecordUndoStep(-1);
            ed.ClearSelection();
        }
    } else {
        ed.ClearSelection();
        m_host.Invalidate(true);
        const CZuPoint at = m_doc.m_HoverPos;
        m_doc.m_HoverPlace = 0;
        const CTID placed = CZuBlockEditor(m_doc).AddBlock(sheet, PackPosition(at), m_stencil.GetSelectedTool());
        if (!placed.IsNull()) {
            int32_t w, h;
            CellSize(m_doc.m_SDL, placed, w, h);
            ed.ClearUnderBlock(sheet, at, (w & 0xffff) | (h << 16));
            ed.CleanJunctions(sheet);
            ed.Select(placed);
            m_host.RecordUndoStep(-1);
        }
        m_stencil.SelectTool(kZuCellSelector);
    }
    m_host.Invalidate(false);
}

void CZuSheetInput::LeftUp(ZuIPoint device, const ZuInputKeys& keys)
{
    MouseMove(device, keys);
    const int32_t old = m_mode;
    m_mode = ZU_DRAG_NONE;
    if (old != ZU_DRAG_NONE) m_host.EndCapture();
    m_host.Invalidate(false);
    const int32_t sheet = m_host.SheetIndex();
    CZuSheetEditor ed(m_doc);
    if (old == ZU_DRAG_MOVE) {
        const bool colliding = m_doc.m_DragOverlap == 1;
        const int32_t startSheet = m_doc.m_DragSheet;
        if (ed.Drop(sheet, false)) {
            if (!colliding)
                m_host.RecordUndoStep(startSheet);
            else if (startSheet >= 0 && startSheet != sheet)
                m_host.SelectSheet(startSheet);
        } else {
            const CTID hovered = m_doc.m_HoverOnCell ? m_doc.m_HoverCellTID : CTID();
            if (keys.ctrl) {
                ed.PruneSelection(sheet);
                if (hovered != m_clicked && !hovered.IsNull()) ed.Deselect(hovered);
            } else {
                SelectAlone(hovered);
            }
        }
        m_host.Invalidate(false);
    } else if (old == ZU_DRAG_BAND) {
        ed.EndBand();
    }
}

void CZuSheetInput::LeftDoubleClick(ZuIPoint device, const ZuInputKeys& keys)
{
    if (m_mode == ZU_DRAG_MOVE) {
        // The press of a double click started a move that has not moved.
        m_mode = ZU_DRAG_NONE;
        m_host.EndCapture();
        CZuSheetEditor(m_doc).Drop(m_host.SheetIndex(), false);
    }
    if (m_doc.m_Selection.GetSize() != 1) {
        LeftDown(device, keys);
        return;
    }
    if (CZuBlockEditor(m_doc).EditSelection()) m_host.RecordUndoStep(-1);
    m_host.Invalidate(false);
}

void CZuSheetInput::RightDown(ZuIPoint device, const ZuInputKeys& keys)
{
    if (keys.left || m_mode != ZU_DRAG_NONE) return;
    ZuInputKeys hoverKeys = keys;
    hoverKeys.right = false;
    MouseMove(device, hoverKeys);
    CZuSheetEditor ed(m_doc);
    if (m_doc.m_HoverOnCell) {
        if (!ed.IsSelected(m_doc.m_HoverCellTID)) SelectAlone(m_doc.m_HoverCellTID);
    } else {
        ed.ClearSelection();
    }
    m_host.Invalidate(false);
}

void CZuSheetInput::RightUp(ZuIPoint, const ZuInputKeys& keys)
{
    const int32_t sheet = m_host.SheetIndex();
    if (m_mode == ZU_DRAG_MOVE) {
        const int32_t startSheet = m_doc.m_DragSheet;
        m_doc.m_DragOverlap = 1;
        CZuSheetEditor(m_doc).Drop(sheet, false);
        if (startSheet >= 0 && startSheet != sheet) m_host.SelectSheet(startSheet);
        m_mode = ZU_DRAG_NONE;
        m_host.EndCapture();
        m_host.Invalidate(false);
        return;
    }
    if (keys.left || m_mode != ZU_DRAG_NONE) return;
    if (sheet < 0 || sheet >= m_doc.m_SDL.m_Sheets.GetSize()) return;
    const int32_t n = m_doc.CountSelectedIn(m_doc.m_SDL.m_Sheets[sheet]);
    const std::vector<CZuMenuItem> menu = ZuSheetContextMenu(n, m_doc.GetSelectionType(), m_host.IsBusy());
    if (!menu.empty()) m_host.ShowContextMenu(menu);
}

bool CZuSheetInput::ArrowKey(int32_t key)
{
    if (key < 37 || key > 40) return false;
    const int32_t sheetIndex = m_host.SheetIndex();
    if (sheetIndex < 0 || sheetIndex >= m_doc.m_SDL.m_Sheets.GetSize()) return true;
    CZuSDLSheet& sheet = m_doc.m_SDL.m_Sheets[sheetIndex];
    const CZuSDLCellOnSheet* first = nullptr;
    for (int32_t i = 0; i < m_doc.m_Selection.GetSize() && !first; ++i)
        first = sheet.m_CellsOnSheet.GetByTID(m_doc.m_Selection[i]);
    if (first) {
        const CTID firstTID = first->m_TID;
        const CZuPoint before{first->m_X, first->m_Y};
        CZuSheetEditor ed(m_doc);
        m_mode = ZU_DRAG_MOVE;
        const CZuPoint corner{kSheetRight, kSheetBottom};
        ed.BeginDrag(sheetIndex, corner, corner, 0);
        const ZuIPoint step = ZuArrowKeyStep(key);
        ed.DragStepOnSheet(sheetIndex, {corner.x + step.x, corner.y + step.y});
        const bool colliding = m_doc.m_DragOverlap == 1;
        if (ed.Drop(sheetIndex, false) && !colliding) m_host.RecordUndoStep(m_doc.m_DragSheet);
        m_mode = ZU_DRAG_NONE;
        const CZuSDLCellOnSheet* after = sheet.m_CellsOnSheet.GetByTID(firstTID);
        if (!after || (after->m_X == before.x && after->m_Y == before.y)) m_host.Beep();
        // A selected block past the client edge on the side of the move scrolls one cell.
        const ZuIRect client = m_host.ClientRect();
        bool out = false;
        for (int32_t i = 0; i < m_doc.m_Selection.GetSize() && !out; ++i) {
            const CZuSDLCellOnSheet* p = sheet.m_CellsOnSheet.GetByTID(m_doc.m_Selection[i]);
            if (!p) continue;
            const ZuIRect r = BlockRect(m_doc.m_SDL, p->m_TID, {p->m_X, p->m_Y});
            const ZuIPoint a = m_host.ToDevice({r.left, r.top}), b = m_host.ToDevice({r.right, r.bottom});
            out = (key == 37 && a.x < client.left) || (key == 38 && a.y < client.top) ||
                  (key == 39 && b.x > client.right) || (key == 40 && b.y > client.bottom);
        }
        if (out) m_host.ScrollCells(key == 37 ? -1 : key == 39 ? 1 : 0, key == 38 ? -1 : key == 40 ? 1 : 0);
    }
    m_host.Invalidate(true);
    return true;
}

void CZuSheetInput::AutoScrollTick(ZuIPoint cursor, const ZuIRect& window)
{
    if (m_mode == ZU_DRAG_NONE) return;
    const ZuIPoint d = ZuAutoScrollDirection(cursor, window);
    if (d.x == 0 && d.y == 0) return;
    m_host.ScrollLines(d.x, d.y);
    ZuInputKeys keys;
    keys.left = true;
    MouseMove(cursor, keys);
}

bool CZuSheetInput::IdleHoverPending(bool cursorInside) const
{
    const bool hover =
        m_doc.m_HoverOnCell || m_doc.m_HoverPlace || m_doc.m_HoverLinkOffset >= 0 || m_doc.m_HoverPointSheet >= 0;
    return (hover && !cursorInside) || m_stencil.GetSelectedTool() != m_lastTool;
}

void CZuSheetInput::IdleHover(bool cursorInside)
{
    const bool hover =
        m_doc.m_HoverOnCell || m_doc.m_HoverPlace || m_doc.m_HoverLinkOffset >= 0 || m_doc.m_HoverPointSheet >= 0;
    if (hover && !cursorInside) {
        m_doc.m_HoverOnCell = 0;
        m_doc.m_HoverPlace = 0;
        m_doc.m_HoverEdges = 0;
        CZuSheetEditor(m_doc).TrackLinkHover(m_host.SheetIndex(), {-1, -1});
        m_host.Invalidate(false);
    }
    const int32_t tool = m_stencil.GetSelectedTool();
    if (tool != m_lastTool) {
        m_lastTool = tool;
        m_host.Invalidate(false);
    }
}

bool CZuSheetInput::AttachPasted(ZuIPoint logical)
{
    const int32_t sheet = m_host.SheetIndex();
    const CZuPoint p{logical.x, logical.y};
    CZuSheetEditor ed(m_doc);
    m_host.BeginCapture();
    m_mode = ZU_DRAG_MOVE;
    ed.BeginDrag(sheet, p, p, 0);
    // The blocks of a paste have no place to go back to: a cancelled paste leaves nothing
    // selected (the selection was cleared before the paste).
    m_doc.m_SelectionAtDragStart.RemoveAll();
    ed.DragStepOnSheet(sheet, p);
    m_doc.m_DragMoved = 1;
    m_doc.m_DragSheet = -1;
    if (m_doc.m_DragOverlap == 1) {
        m_host.Invalidate(false);
        return false;
    }
    ed.Drop(sheet, false);
    m_mode = ZU_DRAG_NONE;
    m_host.EndCapture();
    m_host.RecordUndoStep(-1);
    m_host.Invalidate(false);
    return true;
}

void CZuSheetInput::DragEnter(const CZuDragPayload& data, const ZuInputKeys& keys)
{
    m_dropBlock = CTID();
    m_dropKeys = keys;
    m_dropVerdict = CanDrop(data, keys.shift || keys.right, CTID());
}

bool CZuSheetInput::DragOver(const CZuDragPayload& data, ZuIPoint device, const ZuInputKeys& keys)
{
    const bool inverted = keys.shift || keys.right;
    if (!ZuDragAcceptable(data, inverted)) return false;
    const CTID target = m_doc.m_HoverOnCell ? m_doc.m_HoverCellTID : CTID();
    const bool same = keys.ctrl == m_dropKeys.ctrl && keys.shift == m_dropKeys.shift &&
                      keys.right == m_dropKeys.right && target == m_dropBlock;
    if (!same) {
        m_dropKeys = keys;
        m_dropBlock = target;
        m_dropVerdict = CanDrop(data, inverted, target);
    }
    MouseMove(device, keys, true);
    return m_dropVerdict;
}

bool CZuSheetInput::CanDrop(const CZuDragPayload& data, bool inverted, const CTID& target)
{
    int32_t a = 0;
    if (m_doc.m_HoverOnCell && !target.IsNull() && target == m_doc.m_HoverCellTID)
        if (const CZuSDLCell* c = m_doc.m_SDL.m_Nodes.m_Cells.Find(target)) a = c->m_Type;
    const int32_t tool = m_stencil.GetSelectedTool();
    int32_t b = 0;
    if (!data.hasAction) {
        if (data.hasMsgType) {
            b = ZuChooseDropKind(data.typeCanSend, data.typeCanReceive, tool, inverted);
            if (b == 0 || (a != 0 && a != kZuCellSend && a != kZuCellReceive)) return false;
        } else {
            // A fragment carries its own blocks: the palette is left as it is.
            return data.hasFragment;
        }
    } else if (data.action && data.actionSize <= ZU_DRAG_STEP_LIMIT) {
        b = ZuDraggedStepKind(data.action, data.actionSize, inverted, nullptr);
        if (b == 0 || (a != 0 && a != b)) return false;
    }
    int32_t d = b ? b : tool;
    if (!IsToolKind(d)) d = kZuCellReceive;
    if (tool != d) m_stencil.SelectTool(d);
    return true;
}
