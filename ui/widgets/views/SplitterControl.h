// A draggable splitter bar: a thin window whose drag line is drawn on an overlay while the mouse
// is captured; the parent narrows the range before a drag and hears of the distance moved after
// the drop.
#pragma once

#include "ui/widgets/model/Geometry.h"

#include <wx/event.h>
#include <wx/overlay.h>
#include <wx/window.h>

#include <climits>
#include <vector>

// Notification codes to the parent.
constexpr int kZuSplitterRangeQuery = 1025;
constexpr int kZuSplitterMoved = 1026;

// The notification of a splitter bar: the range query (the parent may narrow max and min) or the
// distance moved.
class CSplitterNotifyEvent : public wxCommandEvent
{
public:
    CSplitterNotifyEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CSplitterNotifyEvent(*this); }

    int m_nCode = 0;
    int m_nMax = 0;
    int m_nMin = 0;
    int m_nDelta = 0;
};
wxDECLARE_EVENT(ZU_EVT_SPLITTER_NOTIFY, CSplitterNotifyEvent);

class CSplitterControl : public wxWindow
{
public:
    // A window whose edges follow the bar: bit 0 the left or top edge, bit 1 the right or bottom.
    struct CLinkedWnd
    {
        wxWindow* pWnd = nullptr;
        UINT nEdges = 0;
    };

    CSplitterControl() = default;

    // Creates the bar at rect with id, destroying the parent's child of that id (a placeholder)
    // first. flags bit 0: a vertical bar moved left and right; bit 1: tell the parent the
    // distance moved.
    void CreateOverPlaceholder(long style, const wxRect& rect, wxWindow* parent, int id, UINT flags,
                               COLORREF lineColour);
    // Moves edges of the parent's child with control id id by delta.
    void ChangePos(int id, UINT edges, int delta);

    virtual void MoveLinkedWindows();
    virtual void GetMoveRange(int* pMax, int* pMin);

    bool IsVertical() const { return (m_nFlags & 1) != 0; }

    UINT m_nFlags = 1;
    bool m_bDragging = false;
    wxPoint m_ptDrag;
    wxPoint m_ptStart;
    COLORREF m_crLine = 0x787878;
    int m_nLineHalfWidth = 1;
    int m_nMax = INT_MAX;
    int m_nMin = INT_MIN;
    std::vector<CLinkedWnd> m_linked;
    wxRect m_rcLast;

private:
    void DrawDragLine();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndDrag();

    wxOverlay m_overlay;
};
