// The sheet view's mouse, keyboard and drag-and-drop editing without the toolkit: hover
// tracking with the status text and the block tooltip, selection by click, Ctrl+click,
// Shift+click and rubber band, moving, copying and resizing the selection (also onto another
// sheet over its tab), placing blocks from the palette, connector segments and junctions,
// panning, automatic scrolling, arrow-key moves, the context menu, double-click editing, the
// cursor, and the acceptance of dragged data. The window turns its events into these calls and
// answers the host's questions; every change goes through the document's editing operations.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"
#include "ui/flowchart_editor/model/StencilModel.h"

#include "flowchart/document/DocSDL.h"

#include <vector>

// The view's drag modes.
enum : int32_t
{
    ZU_DRAG_NONE = 0,
    ZU_DRAG_MOVE = 1,
    ZU_DRAG_PAN = 2,
    ZU_DRAG_BAND = 3,
};

// The automatic-scroll timer (100 ms while the mouse is captured).
constexpr int32_t ZU_AUTOSCROLL_TIMER = 1;
constexpr int32_t ZU_AUTOSCROLL_MS = 100;
// The largest serialized step the drag-over check reads.
constexpr size_t ZU_DRAG_STEP_LIMIT = 8192;
// The drag-and-drop formats of the sheet view.
constexpr const char* ZU_CF_FRAGMENT = "CZuSDLFragment";
constexpr const char* ZU_CF_ACTION = "CZuMSAction";

// The keys and buttons held with an input event.
struct ZuInputKeys
{
    bool ctrl = false;
    bool shift = false;
    bool space = false;
    bool left = false;
    bool right = false;
};

// One item of the context menu (command 0: a separator).
struct CZuMenuItem
{
    CString text;
    int32_t command = 0;
    bool isDefault = false;
    bool operator==(const CZuMenuItem&) const = default;
};

// Command ids of the context menu.
enum : int32_t
{
    ZU_ID_EDIT_BLOCK = 34814,
    ZU_ID_CONNECTORS = 34849,
    ZU_ID_BREAKPOINT = 34850,
    ZU_ID_SELECT_CLUSTER = 40002,
    ZU_ID_EDIT_DELETE = 57632,
    ZU_ID_EDIT_COPY = 57634,
    ZU_ID_EDIT_CUT = 57635,
    ZU_ID_EDIT_PASTE = 57637,
    ZU_ID_SHEET_ADD = 34900,
    ZU_ID_SHEET_DELETE = 34901,
    ZU_ID_SHEET_RENAME = 34902,
    ZU_ID_SHEET_MOVE_LEFT = 34903,
    ZU_ID_SHEET_MOVE_RIGHT = 34904,
};

// The cursors of the sheet.
enum class EZuSheetCursor
{
    Pan,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    Connector,
    Arrow,
};

// The status-bar text of a sheet point: " Cell " and the cell's coordinates, empty off the grid.
CString ZuSheetStatusText(int32_t sheet, ZuIPoint logical);
// The tooltip of a block: its kind name, with ":\n" and its text when it shows one.
CString ZuBlockTooltipText(const CZuSDL& model, const CZuSDLCell& cell);
// The context menu for n selected blocks on the sheet of common kind k (-1 none, 0 mixed).
std::vector<CZuMenuItem> ZuSheetContextMenu(int32_t n, int32_t kind, bool busy);
// The menu of the sheet tabs (commands of the sheet list).
std::vector<CZuMenuItem> ZuSheetTabMenu();
// The cursor by the Space key, a hovered Note's edge flags and the palette tool.
EZuSheetCursor ZuSheetCursor(bool space, int32_t edges, int32_t tool);
// The move an arrow key (37..40) asks for, in sheet units from the lower-right sheet corner.
ZuIPoint ZuArrowKeyStep(int32_t key);
// Which way the view scrolls for a cursor outside the window (-1, 0, 1 on each axis).
ZuIPoint ZuAutoScrollDirection(ZuIPoint cursor, const ZuIRect& window);

// What a dragged data object offers.
struct CZuDragPayload
{
    bool hasFragment = false;
    bool hasMsgType = false;
    bool hasAction = false;
    // The step's bytes when they can be read before the drop (null otherwise).
    const BYTE* action = nullptr;
    size_t actionSize = 0;
    // The dragged message type's directions (read from its bytes when there are some).
    bool typeCanSend = false;
    bool typeCanReceive = false;
};
// Whether the drag-over accepts the formats at all.
bool ZuDragAcceptable(const CZuDragPayload& data, bool inverted);
// Reads a message type's directions from its clipboard bytes; false on damaged data.
bool ZuReadMsgTypeDirections(const BYTE* data, size_t size, bool& canSend, bool& canReceive);
// The block kind a dragged step becomes (3 Send, 17 Receive, 21 Process, 0 none): the step is
// read by value only when its bytes are at most ZU_DRAG_STEP_LIMIT; damaged bytes give 0.
int32_t ZuDraggedStepKind(const BYTE* data, size_t size, bool inverted, bool* examined);

// What the view offers the input logic.
class IZuSheetInputHost
{
public:
    virtual ~IZuSheetInputHost() = default;
    virtual int32_t SheetIndex() const = 0;
    virtual ZuIPoint ToLogical(ZuIPoint device) const = 0;
    virtual ZuIPoint ToDevice(ZuIPoint logical) const = 0;
    virtual ZuIRect ClientRect() const = 0;
    // Capturing the mouse goes with the automatic-scroll timer.
    virtual void BeginCapture() = 0;
    virtual void EndCapture() = 0;
    virtual void Invalidate(bool updateNow) = 0;
    virtual void SetStatusText(const CString& text) = 0;
    // The block tooltip: a device rectangle and text, or none.
    virtual void SetBlockTooltip(const ZuIRect* rect, const CString& text) = 0;
    // The sheet tab under a device point of the view (-1 none).
    virtual int32_t TabAt(ZuIPoint device) const = 0;
    virtual void SelectSheet(int32_t index) = 0;
    virtual void SetPanAnchor(ZuIPoint device) = 0;
    virtual void PanTo(ZuIPoint device) = 0;
    virtual void RecordUndoStep(int32_t sheet) = 0;
    virtual bool IsBusy() const = 0;
    virtual void Beep() = 0;
    // Scrolls by whole grid cells (arrow keys) or by scroll lines (automatic scrolling).
    virtual void ScrollCells(int32_t dx, int32_t dy) = 0;
    virtual void ScrollLines(int32_t dx, int32_t dy) = 0;
    virtual void ShowContextMenu(const std::vector<CZuMenuItem>& items) = 0;
};

class CZuSheetInput
{
public:
    CZuSheetInput(CZuDocSDL& doc, IZuSheetInputHost& host, CZuStencilModel& stencil)
        : m_doc(doc), m_host(host), m_stencil(stencil)
    {
    }

    // trackAlways: hover tracking whatever the buttons (drag and drop).
    void MouseMove(ZuIPoint device, const ZuInputKeys& keys, bool trackAlways = false);
    void LeftDown(ZuIPoint device, const ZuInputKeys& keys);
    void LeftUp(ZuIPoint device, const ZuInputKeys& keys);
    void LeftDoubleClick(ZuIPoint device, const ZuInputKeys& keys);
    void RightDown(ZuIPoint device, const ZuInputKeys& keys);
    void RightUp(ZuIPoint device, const ZuInputKeys& keys);
    // An arrow key (37 left, 38 up, 39 right, 40 down); false for other keys.
    bool ArrowKey(int32_t key);
    // Timer 1: the cursor (device) and whether it lies inside the view's window.
    void AutoScrollTick(ZuIPoint cursor, const ZuIRect& window);
    // The idle check: the cursor outside the client area drops the hover; a palette change
    // repaints for the preview.
    void IdleHover(bool cursorInside);
    // Whether the idle check would change anything now.
    bool IdleHoverPending(bool cursorInside) const;
    EZuSheetCursor Cursor(bool space) const
    {
        return ZuSheetCursor(space, m_doc.m_HoverEdges, m_stencil.GetSelectedTool());
    }

    // Drag and drop onto the sheet.
    void DragEnter(const CZuDragPayload& data, const ZuInputKeys& keys);
    // Answers whether a drop here is accepted (the move effect).
    bool DragOver(const CZuDragPayload& data, ZuIPoint device, const ZuInputKeys& keys);
    // The drop acceptance; sets the palette's tool to the block the drop makes.
    bool CanDrop(const CZuDragPayload& data, bool inverted, const CTID& target);

    // A paste's blocks (the selection) at the paste point (logical): dropped at once where they
    // overlap no other block (true; the undo step is recorded), else they follow the mouse until
    // the left button drops them or the right one takes them away again.
    bool AttachPasted(ZuIPoint logical);

    int32_t DragMode() const { return m_mode; }
    const CTID& ClickedBlock() const { return m_clicked; }
    // The place preview the painting shows (type 0: none).
    int32_t PreviewType() const;
    ZuIPoint PreviewPoint() const { return {m_doc.m_HoverPos.x, m_doc.m_HoverPos.y}; }

private:
    void Hover(ZuIPoint logical, const ZuInputKeys& keys);
    void SelectAlone(const CTID& cell);

    CZuDocSDL& m_doc;
    IZuSheetInputHost& m_host;
    CZuStencilModel& m_stencil;
    int32_t m_mode = ZU_DRAG_NONE;
    CTID m_clicked;
    CTID m_tooltipBlock;
    int32_t m_lastTool = 0;
    bool m_dropVerdict = false;
    bool m_dropInverted = false;
    ZuInputKeys m_dropKeys;
    CTID m_dropBlock;
};
