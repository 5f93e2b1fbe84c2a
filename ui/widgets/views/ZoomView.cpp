#include "ui/widgets/views/ZoomView.h"

#include "ui/widgets/model/ViewRules.h"

#include <wx/utils.h>

wxBEGIN_EVENT_TABLE(CZoomView, wxScrolledWindow) EVT_MOUSEWHEEL(CZoomView::OnMouseWheel) wxEND_EVENT_TABLE()

    unsigned ZuMouseKeyFlags(const wxMouseEvent& event)
{
    unsigned flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    // Alt or the Windows key make the flags inexact too.
    if (event.AltDown() || event.MetaDown()) flags |= 0x80000000u;
    return flags;
}

void CZoomView::OnMouseWheel(wxMouseEvent& event)
{
    switch (ZuZoomWheelAction(ZuMouseKeyFlags(event), event.GetWheelRotation())) {
    case ZuWheelAction::ZoomIn:
    case ZuWheelAction::ZoomOut: {
        wxPoint anchor = ScreenToClient(wxGetMousePosition());
        if (event.GetWheelRotation() > 0)
            ZoomIn(anchor, kZuWheelZoomStep);
        else
            ZoomOut(anchor, kZuWheelZoomStep);
        OnZoomChanged();
        return;
    }
    case ZuWheelAction::Nothing: return;
    case ZuWheelAction::Scroll: event.Skip(); return;
    }
}
