#include "ui/widgets/views/SplitterControl.h"

#include "ui/widgets/model/ViewRules.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

wxDEFINE_EVENT(ZU_EVT_SPLITTER_NOTIFY, CSplitterNotifyEvent);

void CSplitterControl::CreateOverPlaceholder(long style, const wxRect& rect, wxWindow* parent, int id, UINT flags,
                                             COLORREF lineColour)
{
    m_nFlags = flags;
    m_crLine = lineColour;
    if (wxWindow* placeholder = parent->FindWindow(id); placeholder && placeholder != this) placeholder->Destroy();
    m_rcLast = rect;
    Create(parent, id, rect.GetPosition(), rect.GetSize(), style | wxFULL_REPAINT_ON_RESIZE);
    SetCursor(wxCursor(IsVertical() ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
    Bind(wxEVT_PAINT, &CSplitterControl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSplitterControl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSplitterControl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CSplitterControl::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterControl::OnCaptureLost, this);
}

void CSplitterControl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize s = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, s.x, s.y);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 1, s.x, 2);
    dc.DrawRectangle(0, s.y - 5, s.x, 2);
    dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    dc.DrawRectangle(0, 3, s.x, 2);
    dc.DrawRectangle(0, s.y - 3, s.x, 2);
}

void CSplitterControl::GetMoveRange(int* pMax, int* pMin)
{
    wxWindow* parent = GetParent();
    const wxSize client = parent ? parent->GetClientSize() : wxSize();
    CSplitterNotifyEvent query(ZU_EVT_SPLITTER_NOTIFY, GetId());
    query.SetEventObject(this);
    query.m_nCode = kZuSplitterRangeQuery;
    query.m_nMax = IsVertical() ? client.x : client.y;
    query.m_nMin = 0;
    if (parent) parent->GetEventHandler()->ProcessEvent(query);
    *pMax = query.m_nMax;
    *pMin = query.m_nMin;
}

void CSplitterControl::DrawDragLine()
{
    wxWindow* parent = GetParent();
    wxClientDC dc(parent);
    wxDCOverlay overlay(m_overlay, &dc);
    overlay.Clear();
    if (!m_bDragging) return;
    dc.SetPen(wxPen(wxColour(ZuGetRValue(m_crLine), ZuGetGValue(m_crLine), ZuGetBValue(m_crLine)), 1));
    const wxPoint p = parent->ScreenToClient(m_ptDrag);
    const wxRect bar = GetRect();
    for (int side : {-m_nLineHalfWidth, m_nLineHalfWidth}) {
        if (IsVertical())
            dc.DrawLine(p.x + side, bar.GetTop(), p.x + side, bar.GetBottom() + 1);
        else
            dc.DrawLine(bar.GetLeft(), p.y + side, bar.GetRight() + 1, p.y + side);
    }
}

void CSplitterControl::OnLeftDown(wxMouseEvent& event)
{
    GetMoveRange(&m_nMax, &m_nMin);
    m_bDragging = true;
    CaptureMouse();
    const wxRect r = GetScreenRect();
    m_ptDrag = m_ptStart = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    DrawDragLine();
    event.Skip();
}

void CSplitterControl::OnMotion(wxMouseEvent& event)
{
    if (m_bDragging) {
        wxWindow* parent = GetParent();
        const wxPoint inParent = parent->ScreenToClient(ClientToScreen(event.GetPosition()));
        const POINT clamped = ZuClampDragPoint(POINT{inParent.x, inParent.y}, m_nMin, m_nMax);
        m_ptDrag = parent->ClientToScreen(wxPoint(clamped.x, clamped.y));
        DrawDragLine();
    }
    event.Skip();
}

void CSplitterControl::EndDrag()
{
    m_bDragging = false;
    DrawDragLine();
    m_overlay.Reset();
    if (HasCapture()) ReleaseMouse();
}

void CSplitterControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_bDragging = false;
    m_overlay.Reset();
}

void CSplitterControl::OnLeftUp(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    EndDrag();
    wxWindow* parent = GetParent();
    if (parent) {
        const wxPoint centre = parent->ScreenToClient(m_ptDrag);
        wxRect r = GetRect();
        if (IsVertical())
            r.x = centre.x - r.width / 2;
        else
            r.y = centre.y - r.height / 2;
        SetSize(r);
        MoveLinkedWindows();
        if (m_nFlags & 2) {
            CSplitterNotifyEvent moved(ZU_EVT_SPLITTER_NOTIFY, GetId());
            moved.SetEventObject(this);
            moved.m_nCode = kZuSplitterMoved;
            moved.m_nDelta = IsVertical() ? m_ptDrag.x - m_ptStart.x : m_ptDrag.y - m_ptStart.y;
            parent->GetEventHandler()->ProcessEvent(moved);
        }
    }
    event.Skip();
}

void CSplitterControl::MoveLinkedWindows()
{
    const wxRect r = GetRect();
    const int dx = r.x - m_rcLast.x;
    const int dy = r.y - m_rcLast.y;
    m_rcLast = r;
    for (const CLinkedWnd& linked : m_linked) {
        if (!linked.pWnd) continue;
        const wxRect w = linked.pWnd->GetRect();
        const RECT moved = ZuMoveEdges(RECT{w.x, w.y, w.x + w.width, w.y + w.height}, IsVertical(), linked.nEdges,
                                       IsVertical() ? dx : dy);
        linked.pWnd->SetSize(moved.left, moved.top, moved.Width(), moved.Height());
        linked.pWnd->Refresh();
    }
    if (GetParent()) GetParent()->Refresh();
}

void CSplitterControl::ChangePos(int id, UINT edges, int delta)
{
    wxWindow* parent = GetParent();
    wxWindow* child = parent ? parent->FindWindow(id) : nullptr;
    if (!child || child == parent) return;
    const wxRect w = child->GetRect();
    const RECT moved = ZuMoveEdges(RECT{w.x, w.y, w.x + w.width, w.y + w.height}, IsVertical(), edges, delta);
    child->SetSize(moved.left, moved.top, moved.Width(), moved.Height());
}
