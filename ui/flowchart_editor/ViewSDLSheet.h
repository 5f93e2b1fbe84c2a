// The sheet view: one sheet of a flowchart document at a zoom, centred when smaller than the
// window, painted double-buffered in two layers; the sheet-list commands, undo and redo by
// snapshots, zoom commands, printing and the view's first update. The page of the tab view.
#pragma once

#include "ui/flowchart_editor/model/InsertData.h"
#include "ui/flowchart_editor/model/RasterPainter.h"
#include "ui/flowchart_editor/model/SheetDamage.h"
#include "ui/flowchart_editor/model/SheetDrawing.h"
#include "ui/flowchart_editor/model/SheetGeometry.h"
#include "ui/flowchart_editor/model/SheetInput.h"
#include "ui/flowchart_editor/model/UndoList.h"
#include "ui/widgets/views/ZoomView.h"

#include <wx/bitmap.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class CZuViewSDL;
class wxPrintout;
class CZuSheetViewHost;

// The bytes of data dropped on a sheet, by format (empty when the format was not offered).
using CZuDroppedData = CZuClipData;

// Command ids of the sheet view.
enum : int
{
    ZU_ID_ADD_NEW_SHEET = 34900,
    ZU_ID_DELETE_SHEET = 34901,
    ZU_ID_ZOOM_IN = 34952,
    ZU_ID_ZOOM_OUT = 34953,
    ZU_ID_ZOOM_NORMAL = 34954,
    ZU_ID_EDIT_UNDO = 57643,
    ZU_ID_EDIT_REDO = 57644,
};

class CZuViewSDLSheet : public CZoomView
{
public:
    CZuViewSDLSheet(wxWindow* parent, CZuViewSDL* tabs);
    ~CZuViewSDLSheet() override;

    void SetDocument(CZuDocSDL* doc) { m_doc = doc; }
    CZuDocSDL* GetDocument() const { return m_doc; }

    int GetCurrentSheetIndex() const;
    CZuSDLSheet* GetSheet() const;
    void RebuildSheetTabs();
    void SelectSheet(int index);

    // Sheet list commands. The name prompt answers false on cancel.
    std::function<bool(const CString& title, CString& name)> m_askSheetName;
    void OnAddNewSheet();
    void OnDeleteSheet();
    bool CanDeleteSheet() const;

    // Coordinates and view helpers.
    ZuIPoint LogicalToDevice(ZuIPoint p) const { return m_geo.LogicalToDevice(p); }
    ZuIRect LogicalToDeviceRect(const ZuIRect& r) const { return m_geo.LogicalToDeviceRect(r); }
    ZuIPoint DeviceToLogical(ZuIPoint p) const { return m_geo.DeviceToLogical(p); }
    void EnsureVisible(ZuIPoint sheetPoint);
    bool ShowCellOnSheet(const CTID& cell);
    void PanTo(wxPoint p);
    void SetPanAnchor(wxPoint p) { m_panAnchor = p; }
    ZuIRect GetContentBounds() const;

    // Zoom and layout.
    void ZoomIn(wxPoint& anchor, double step) override { Zoom(&anchor, true, step); }
    void ZoomOut(wxPoint& anchor, double step) override { Zoom(&anchor, false, step); }
    void Zoom(const wxPoint* anchor, bool in, double step);
    void ZoomNormal();
    int GetZoom() const { return m_geo.zoom; }
    void UpdateLayout();
    const CZuSheetGeometry& Geometry() const { return m_geo; }

    // Undo snapshots. A failed snapshot or restore is reported through m_reportError.
    void OnInitialUpdate();
    bool PushState(size_t sizeHint);
    void RecordUndoStep(int sheetOverride = -1);
    void OnUndo();
    void OnRedo();
    void MarkSaved() { m_undo.MarkSaved(); }
    void MarkModified();
    CZuSheetViewState GetViewState() const;
    const CZuUndoList& UndoList() const { return m_undo; }
    std::function<void(const CString& message)> m_reportError;
    // Told after the document changed through the view (all views redraw).
    std::function<void()> m_updateAllViews;

    // Printing: a printout of the current sheet's blocks on one page.
    wxPrintout* CreatePrintout();
    // Paints the cell layer of the current sheet on a page of the given size (printing).
    void PrintPage(wxDC& dc, int pageW, int pageH);
    // Paints the whole view into a DC of the client's size, as the paint handler paints it.
    void DrawView(wxDC& dc);
    // The whole view painted into a bitmap of the client's size, as the paint handler hands it to
    // the window.
    wxBitmap PaintBitmap();
    // The two layers of the sheet for the device rectangle of the client (the rest may be left
    // out) through a painter.
    void PaintSheet(IZuPainter& painter, const ZuIRect& device);

    // Around the handling of an input (mouse, keys, drop, command): what the handling changes
    // on the sheet is repainted when it ends, and nothing else. With contents the blocks' texts
    // and marks are compared too (handlings that may edit blocks). Scopes nest; the outermost
    // one repaints.
    class CInputScope
    {
    public:
        CInputScope(CZuViewSDLSheet& view, bool contents);
        ~CInputScope();
        CInputScope(const CInputScope&) = delete;
        CInputScope& operator=(const CInputScope&) = delete;

    private:
        CZuViewSDLSheet& m_view;
    };
    // The sheet's look changed: repainted where it changed when an input scope is open, else the
    // whole view; with now, at once.
    void InvalidateLook(bool now = false);
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // Every rectangle of the client asked to be repainted is added here while it is set.
    std::vector<wxRect>* m_refreshLog = nullptr;
    // Told when the user's input changed which blocks are selected.
    std::function<void()> m_onUserSelection;
    // Exactly one block of the shown sheet is selected and it carries a breakpoint.
    bool IsSelectedBlockBreakpoint() const;

    // Mouse, keyboard and drop editing (SheetViewInput.cpp).
    CZuSheetInput* Input();
    // Shows the block at the cell coordinates selected on its sheet; false when there is none.
    bool ShowCell(const CZuSDLCellCoords& coords);
    // The idle check of the hover state (the document's idle processing calls it).
    void OnIdleHover();
    // The view that took the last input (the pickers open over it).
    static CZuViewSDLSheet* GetActiveView();
    // The cell text of the status bar's position pane (default: the frame's last status field).
    std::function<void(const CString& text)> m_setStatusText;
    // Inserts dropped data (inverted: Shift held); answers whether something was inserted.
    std::function<bool(const CZuDroppedData& data, bool inverted)> m_insertData;
    // The drop-effect verdict of the last drag position (for the checks).
    bool LastDropVerdict() const { return m_lastDropVerdict; }
    bool HandleDragOver(const CZuDragPayload& payload, wxPoint p, bool enter);
    bool HandleDrop(const CZuDroppedData& data);

private:
    void BindInput();
    void OnMouseEvent(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnScrollTimer(wxTimerEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    ZuInputKeys KeysOf(const wxMouseEvent& event) const;

    void OnPaint(wxPaintEvent& event);
    // Draws the client rectangles into the frame buffer (answers them clipped to the client), and
    // puts them onto the DC.
    std::vector<ZuIRect> RenderRects(const std::vector<ZuIRect>& rects);
    wxBitmap FrameBitmap(const ZuIRect& rect) const;
    void PaintRects(wxDC& dc, const std::vector<ZuIRect>& rects);
    // The observation trace of what the sheet shows (when the trace is on and it changed).
    void TraceShown();
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void ApplyViewState(const CZuSheetViewState& state);
    void TakeLook(CZuSheetLook& look, bool contents);
    // Repaints where the look differs from the one taken at the scope's start (or the last
    // repaint) and takes it anew.
    void RepaintDamage();
    void Changed();
    void ReadScroll();

    CZuViewSDL* m_tabs;
    CZuDocSDL* m_doc = nullptr;
    CZuSheetGeometry m_geo;
    CZuUndoList m_undo;
    // The paint handler's picture of the client.
    CZuPixelBuffer m_frame;
    wxPoint m_panAnchor;
    struct CHostDeleter
    {
        void operator()(CZuSheetViewHost* host) const;
    };
    std::unique_ptr<CZuSheetViewHost, CHostDeleter> m_host;
    std::unique_ptr<CZuSheetInput> m_input;
    CZuDocSDL* m_inputDoc = nullptr;
    wxTimer m_scrollTimer;
    bool m_lastDropVerdict = false;
    // What the wheel turned below a pixel, vertically and horizontally.
    int64_t m_wheelCarry[2] = {0, 0};
    // The open input scopes and what the outermost one took at its start.
    int m_inputDepth = 0;
    bool m_inputContents = false;
    CZuSheetLook m_lookBefore;
    std::vector<CTID> m_selectionAtInput;
    std::string m_lastTrace;
    friend class CZuSheetViewHost;
};
