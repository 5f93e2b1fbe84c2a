// The sheet view's input: wx mouse, key, cursor, timer and drop events turned into the calls
// of the toolkit-free sheet input, and the view's answers to it.
#include "ui/flowchart_editor/SDLChoose6.h"
#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/ViewSDL.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "ui/widgets/model/ViewRules.h"

#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "ui/widgets/app/CommandIds.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

CZuViewSDLSheet* g_activeView = nullptr;

// The formats of the sheet view's drops, in the order of preference.
const wxDataFormat& FragmentFormat()
{
    static const wxDataFormat f(ZU_CF_FRAGMENT);
    return f;
}
const wxDataFormat& MsgTypeFormat()
{
    static const wxDataFormat f(ZU_CF_MSGTYPE);
    return f;
}
const wxDataFormat& ActionFormat()
{
    static const wxDataFormat f(ZU_CF_ACTION);
    return f;
}

std::vector<BYTE> BytesOf(const wxCustomDataObject& o)
{
    const BYTE* p = static_cast<const BYTE*>(o.GetData());
    return p ? std::vector<BYTE>(p, p + o.GetSize()) : std::vector<BYTE>();
}

class CZuSheetDropTarget : public wxDropTarget
{
public:
    explicit CZuSheetDropTarget(CZuViewSDLSheet* view) : m_view(view)
    {
        auto* composite = new wxDataObjectComposite;
        m_fragment = new wxCustomDataObject(FragmentFormat());
        m_msgType = new wxCustomDataObject(MsgTypeFormat());
        m_action = new wxCustomDataObject(ActionFormat());
        m_files = new wxFileDataObject;
        composite->Add(m_fragment, true);
        composite->Add(m_msgType);
        composite->Add(m_action);
        composite->Add(m_files);
        SetDataObject(composite);
    }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult) override
    {
        m_view->HandleDragOver(Offered(), {x, y}, true);
        return wxDragNone;
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        // Files go to the main window, which opens them.
        if (GetMatchingPair() == wxDataFormat(wxDF_FILENAME)) return wxDragCopy;
        return m_view->HandleDragOver(Offered(), {x, y}, false) ? wxDragMove : wxDragNone;
    }
    bool OnDrop(wxCoord, wxCoord) override { return true; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override
    {
        if (!GetData()) return wxDragNone;
        const wxDataFormat got = static_cast<wxDataObjectComposite*>(GetDataObject())->GetReceivedFormat();
        CZuDroppedData data;
        if (got == FragmentFormat())
            data.fragment = BytesOf(*m_fragment);
        else if (got == MsgTypeFormat())
            data.msgType = BytesOf(*m_msgType);
        else if (got == ActionFormat())
            data.action = BytesOf(*m_action);
        else if (got == wxDataFormat(wxDF_FILENAME))
            return PassFilesOn(x, y) ? wxDragCopy : wxDragNone;
        else
            return wxDragNone;
        return m_view->HandleDrop(data) ? def : wxDragNone;
    }

private:
    // The dropped files as the main window's own file drop (the window that accepts dropped files).
    bool PassFilesOn(wxCoord x, wxCoord y)
    {
        wxWindow* top = wxGetTopLevelParent(m_view);
        const wxArrayString& names = m_files->GetFilenames();
        if (!top || names.empty()) return false;
        // The event owns the array of names it is given.
        auto* files = new wxString[names.size()];
        std::copy(names.begin(), names.end(), files);
        wxDropFilesEvent event(wxEVT_DROP_FILES, int(names.size()), files);
        event.SetEventObject(top);
        event.m_pos = top->ScreenToClient(m_view->ClientToScreen(wxPoint(x, y)));
        return top->GetEventHandler()->ProcessEvent(event);
    }

    // What the source offers: the first of our formats it has (the toolkit gives no bytes before
    // the drop, so a dragged step or message type is judged by its format then).
    CZuDragPayload Offered()
    {
        CZuDragPayload p;
        const wxDataFormat f = GetMatchingPair();
        p.hasFragment = f == FragmentFormat();
        p.hasMsgType = f == MsgTypeFormat();
        p.hasAction = f == ActionFormat();
        p.typeCanSend = p.typeCanReceive = p.hasMsgType;
        return p;
    }

    CZuViewSDLSheet* m_view;
    wxCustomDataObject* m_fragment;
    wxCustomDataObject* m_msgType;
    wxCustomDataObject* m_action;
    wxFileDataObject* m_files;
};

} // namespace

// The view's side of the sheet input.
class CZuSheetViewHost : public IZuSheetInputHost
{
public:
    explicit CZuSheetViewHost(CZuViewSDLSheet& v) : m_v(v) {}

    int32_t SheetIndex() const override { return m_v.GetCurrentSheetIndex(); }
    ZuIPoint ToLogical(ZuIPoint d) const override
    {
        m_v.ReadScroll();
        return m_v.m_geo.DeviceToLogical(d);
    }
    ZuIPoint ToDevice(ZuIPoint l) const override
    {
        m_v.ReadScroll();
        return m_v.m_geo.LogicalToDevice(l);
    }
    ZuIRect ClientRect() const override
    {
        const wxSize c = m_v.GetClientSize();
        return {0, 0, c.x, c.y};
    }
    void BeginCapture() override
    {
        if (!m_v.HasCapture()) m_v.CaptureMouse();
        m_v.m_scrollTimer.Start(ZU_AUTOSCROLL_MS);
    }
    void EndCapture() override
    {
        m_v.m_scrollTimer.Stop();
        if (m_v.HasCapture()) m_v.ReleaseMouse();
    }
    void Invalidate(bool now) override { m_v.InvalidateLook(now); }
    void SetStatusText(const CString& text) override
    {
        if (text == m_status) return;
        m_status = text;
        if (m_v.m_setStatusText) m_v.m_setStatusText(text);
    }
    void SetBlockTooltip(const ZuIRect* rect, const CString& text) override
    {
        if (rect)
            m_v.SetToolTip(wxString::FromUTF8(text.GetString()));
        else
            m_v.UnsetToolTip();
    }
    int32_t TabAt(ZuIPoint d) const override
    {
        if (!m_v.m_tabs) return -1;
        wxNotebook* nb = m_v.m_tabs->GetTabControl();
        const wxPoint p = nb->ScreenToClient(m_v.ClientToScreen(wxPoint(d.x, d.y)));
        long flags = 0;
        const int tab = nb->HitTest(p, &flags);
        return tab != wxNOT_FOUND && (flags & (wxBK_HITTEST_ONICON | wxBK_HITTEST_ONLABEL | wxBK_HITTEST_ONITEM)) ? tab
                                                                                                                  : -1;
    }
    void SelectSheet(int32_t index) override
    {
        // The view moves into the page of the new tab: it keeps the keyboard.
        const bool focused = wxWindow::FindFocus() == &m_v || m_v.HasCapture();
        m_v.SelectSheet(index);
        if (focused) m_v.SetFocus();
    }
    void SetPanAnchor(ZuIPoint d) override { m_v.SetPanAnchor({d.x, d.y}); }
    void PanTo(ZuIPoint d) override { m_v.PanTo({d.x, d.y}); }
    void RecordUndoStep(int32_t sheet) override { m_v.RecordUndoStep(sheet); }
    bool IsBusy() const override
    {
        const auto busy = ZuGetSheetEditHooks().isBusy;
        return busy && busy();
    }
    void Beep() override { wxBell(); }
    void ScrollCells(int32_t dx, int32_t dy) override { ScrollBy(dx, dy); }
    void ScrollLines(int32_t dx, int32_t dy) override { ScrollBy(dx, dy); }
    void ShowContextMenu(const std::vector<CZuMenuItem>& items) override
    {
        m_v.PopupMenu(ZuMakeSheetMenu(items).get());
    }

private:
    void ScrollBy(int32_t dx, int32_t dy)
    {
        m_v.ReadScroll();
        const CZuSheetGeometry& g = m_v.m_geo;
        const ZuIPoint limit = g.ScrollLimit();
        const int32_t x = std::clamp(g.scrollX + dx * g.Scale(CZuSDLSheet::kColWidth), 0, std::max(0, limit.x));
        const int32_t y = std::clamp(g.scrollY + dy * g.Scale(CZuSDLSheet::kRowHeight), 0, std::max(0, limit.y));
        m_v.Scroll(x, y);
        m_v.ReadScroll();
        m_v.Refresh(false);
    }

    CZuViewSDLSheet& m_v;
    CString m_status;
};

void CZuViewSDLSheet::CHostDeleter::operator()(CZuSheetViewHost* host) const
{
    delete host;
}

CZuViewSDLSheet::~CZuViewSDLSheet()
{
    m_scrollTimer.Stop();
    if (g_activeView == this) g_activeView = nullptr;
}

CZuViewSDLSheet* CZuViewSDLSheet::GetActiveView()
{
    return g_activeView;
}

CZuSheetInput* CZuViewSDLSheet::Input()
{
    if (!m_doc) return nullptr;
    if (!m_input || m_inputDoc != m_doc) {
        if (!m_host) m_host.reset(new CZuSheetViewHost(*this));
        m_input = std::make_unique<CZuSheetInput>(*m_doc, *m_host, ZuGetStencil());
        m_inputDoc = m_doc;
    }
    g_activeView = this;
    return m_input.get();
}

void CZuViewSDLSheet::BindInput()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        ZuInstallFlowchartEditorHooks();
    }
    m_scrollTimer.SetOwner(this, ZU_AUTOSCROLL_TIMER);
    m_insertData = [this](const CZuDroppedData& data, bool inverted) {
        return ZuSheetViewInsertData(*this, data, inverted);
    };
    ZuBindSheetViewCommands(*this, *this);
    m_setStatusText = [this](const CString& text) {
        if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this)))
            if (wxStatusBar* bar = frame->GetStatusBar())
                bar->SetStatusText(wxString::FromUTF8(text.GetString()), bar->GetFieldsCount() - 1);
    };
    Bind(wxEVT_MOTION, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_LEFT_DOWN, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_LEFT_UP, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_LEFT_DCLICK, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_RIGHT_DOWN, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_RIGHT_UP, &CZuViewSDLSheet::OnMouseEvent, this);
    Bind(wxEVT_MOUSEWHEEL, &CZuViewSDLSheet::OnMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &CZuViewSDLSheet::OnKeyDown, this);
    Bind(wxEVT_SET_CURSOR, &CZuViewSDLSheet::OnSetCursor, this);
    Bind(wxEVT_TIMER, &CZuViewSDLSheet::OnScrollTimer, this, ZU_AUTOSCROLL_TIMER);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CZuViewSDLSheet::OnCaptureLost, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        OnIdleHover();
    });
    SetDropTarget(new CZuSheetDropTarget(this));
}

ZuInputKeys CZuViewSDLSheet::KeysOf(const wxMouseEvent& e) const
{
    ZuInputKeys k;
    k.ctrl = e.ControlDown();
    k.shift = e.ShiftDown();
    k.space = wxGetKeyState(WXK_SPACE);
    k.left = e.LeftIsDown();
    k.right = e.RightIsDown();
    return k;
}

void CZuViewSDLSheet::OnMouseEvent(wxMouseEvent& e)
{
    CZuSheetInput* in = Input();
    if (!in) return;
    const ZuIPoint p{e.GetX(), e.GetY()};
    const ZuInputKeys keys = KeysOf(e);
    const wxEventType t = e.GetEventType();
    // Hovering, dragging and dropping a move change places and marks only; a press, a double
    // click or a context menu may open an editor or run a command that changes blocks.
    CInputScope scope(*this, t != wxEVT_MOTION && t != wxEVT_LEFT_UP);
    if (t == wxEVT_MOTION) {
        in->MouseMove(p, keys);
    } else if (t == wxEVT_LEFT_DOWN) {
        SetFocus();
        in->LeftDown(p, keys);
    } else if (t == wxEVT_LEFT_UP) {
        in->LeftUp(p, keys);
    } else if (t == wxEVT_LEFT_DCLICK) {
        in->LeftDoubleClick(p, keys);
    } else if (t == wxEVT_RIGHT_DOWN) {
        SetFocus();
        in->RightDown(p, keys);
    } else if (t == wxEVT_RIGHT_UP) {
        in->RightUp(p, keys);
    }
}

void CZuViewSDLSheet::OnMouseWheel(wxMouseEvent& e)
{
    // Ctrl zooms and Shift does nothing, as the zoom view does; a plain notch scrolls three rows
    // of the grid (three columns on a horizontal wheel) at the zoom.
    if (ZuZoomWheelAction(ZuMouseKeyFlags(e), e.GetWheelRotation()) != ZuWheelAction::Scroll) {
        e.Skip();
    } else {
        const bool across = e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
        const int32_t step = across ? CZuSDLSheet::kColWidth : CZuSDLSheet::kRowHeight;
        const int32_t pixels = ZuWheelScrollPixels(m_geo.zoom, step, e.GetWheelRotation(), e.GetWheelDelta(),
                                                   ZU_WHEEL_GRID_STEPS, m_wheelCarry[across ? 1 : 0]);
        ReadScroll();
        const ZuIPoint limit = m_geo.ScrollLimit();
        // A wheel turned away from the user shows what lies above; a tilt to the right what lies
        // to the right.
        const int32_t x = across ? std::clamp(m_geo.scrollX + pixels, 0, std::max(0, limit.x)) : m_geo.scrollX;
        const int32_t y = across ? m_geo.scrollY : std::clamp(m_geo.scrollY - pixels, 0, std::max(0, limit.y));
        if (x != m_geo.scrollX || y != m_geo.scrollY) {
            Scroll(x, y);
            ReadScroll();
            Refresh(false);
        }
    }
    // The hover follows the content under the cursor.
    CallAfter([this] {
        CInputScope scope(*this, false);
        if (CZuSheetInput* in = Input()) {
            const wxPoint p = ScreenToClient(wxGetMousePosition());
            ZuInputKeys keys;
            keys.ctrl = wxGetKeyState(WXK_CONTROL);
            in->MouseMove({p.x, p.y}, keys);
        }
    });
}

void CZuViewSDLSheet::OnKeyDown(wxKeyEvent& e)
{
    int32_t key = 0;
    switch (e.GetKeyCode()) {
    case WXK_LEFT: key = 37; break;
    case WXK_UP: key = 38; break;
    case WXK_RIGHT: key = 39; break;
    case WXK_DOWN: key = 40; break;
    default: break;
    }
    // The arrow keys move the selection; they do not also scroll the window by a line (the
    // scroll helper's own handling of them), the move scrolls where it needs to.
    if (key) {
        CInputScope scope(*this, false);
        if (CZuSheetInput* in = Input()) in->ArrowKey(key);
        return;
    }
    e.Skip();
}

void CZuViewSDLSheet::OnSetCursor(wxSetCursorEvent& e)
{
    if (wxIsBusy()) {
        e.Skip();
        return;
    }
    CZuSheetInput* in = Input();
    const EZuSheetCursor c = in ? in->Cursor(wxGetKeyState(WXK_SPACE)) : EZuSheetCursor::Arrow;
    wxStockCursor id = wxCURSOR_ARROW;
    switch (c) {
    case EZuSheetCursor::Pan: id = wxCURSOR_HAND; break;
    case EZuSheetCursor::SizeNWSE: id = wxCURSOR_SIZENWSE; break;
    case EZuSheetCursor::SizeNESW: id = wxCURSOR_SIZENESW; break;
    case EZuSheetCursor::SizeWE: id = wxCURSOR_SIZEWE; break;
    case EZuSheetCursor::SizeNS: id = wxCURSOR_SIZENS; break;
    case EZuSheetCursor::Connector: id = wxCURSOR_PENCIL; break;
    case EZuSheetCursor::Arrow: id = wxCURSOR_ARROW; break;
    }
    e.SetCursor(wxCursor(id));
}

void CZuViewSDLSheet::OnScrollTimer(wxTimerEvent&)
{
    CInputScope scope(*this, false);
    CZuSheetInput* in = Input();
    if (!in) return;
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    const wxSize s = GetSize();
    const wxPoint origin = ScreenToClient(GetScreenPosition());
    in->AutoScrollTick({p.x, p.y}, {origin.x, origin.y, origin.x + s.x, origin.y + s.y});
}

void CZuViewSDLSheet::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    CInputScope scope(*this, false);
    CZuSheetInput* in = Input();
    if (!in || in->DragMode() == ZU_DRAG_NONE) return;
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    // A move is put back as a right click does; the other drags end where they are.
    if (in->DragMode() == ZU_DRAG_MOVE)
        in->RightUp({p.x, p.y}, {});
    else
        in->LeftUp({p.x, p.y}, {});
}

void CZuViewSDLSheet::OnIdleHover()
{
    // A block's tooltip goes while another window (a dialog, a menu) is the active one: the
    // toolkit would keep it above that window and after it closes.
    if (GetToolTip()) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
        if (top && !top->IsActive()) UnsetToolTip();
    }
    // The input of an earlier document of this view is not asked (its document may be gone).
    if (!m_doc || !m_input || m_inputDoc != m_doc) return;
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    const bool inside = GetClientRect().Contains(p);
    if (!m_input->IdleHoverPending(inside)) return;
    CInputScope scope(*this, false);
    m_input->IdleHover(inside);
}

bool CZuViewSDLSheet::HandleDragOver(const CZuDragPayload& payload, wxPoint p, bool enter)
{
    CInputScope scope(*this, false);
    CZuSheetInput* in = Input();
    if (!in) return false;
    ZuInputKeys keys;
    keys.ctrl = wxGetKeyState(WXK_CONTROL);
    keys.shift = wxGetKeyState(WXK_SHIFT);
    if (enter) {
        in->DragEnter(payload, keys);
        m_lastDropVerdict = false;
        return false;
    }
    m_lastDropVerdict = in->DragOver(payload, {p.x, p.y}, keys);
    return m_lastDropVerdict;
}

bool CZuViewSDLSheet::HandleDrop(const CZuDroppedData& data)
{
    CInputScope scope(*this, true);
    CZuSheetInput* in = Input();
    if (!in) return false;
    const bool inverted = wxGetKeyState(WXK_SHIFT);
    // The bytes are there now: the step and the message type are judged by their content.
    CZuDragPayload payload;
    payload.hasFragment = !data.fragment.empty();
    payload.hasMsgType = !data.msgType.empty();
    payload.hasAction = !data.action.empty();
    if (payload.hasAction) {
        payload.action = data.action.data();
        payload.actionSize = data.action.size();
    }
    if (payload.hasMsgType &&
        !ZuReadMsgTypeDirections(data.msgType.data(), data.msgType.size(), payload.typeCanSend, payload.typeCanReceive))
        return false;
    if (!ZuDragAcceptable(payload, inverted) ||
        !in->CanDrop(payload, inverted, m_doc->m_HoverOnCell ? m_doc->m_HoverCellTID : CTID()))
        return false;
    if (!m_insertData || !m_insertData(data, inverted)) return false;
    RecordUndoStep(-1);
    return true;
}

bool CZuViewSDLSheet::ShowCell(const CZuSDLCellCoords& coords)
{
    if (!m_doc) return false;
    CZuSheetEditor(*m_doc).ClearSelection();
    const CZuSDLCell* cell = m_doc->m_SDL.FindCellAt(coords);
    if (!cell) {
        Refresh(false);
        return false;
    }
    const CTID tid = cell->m_TID;
    ShowCellOnSheet(tid);
    CZuSheetEditor(*m_doc).Select(tid);
    Refresh(false);
    return true;
}
