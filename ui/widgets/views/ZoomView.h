// A scrolled view that zooms with Ctrl and the mouse wheel around the point under the cursor.
#pragma once

#include <wx/scrolwin.h>

class CZoomView : public wxScrolledWindow
{
public:
    using wxScrolledWindow::wxScrolledWindow;

    // Zoom in or out by step, keeping anchor (client coordinates) in place.
    virtual void ZoomIn(wxPoint& anchor, double step) = 0;
    virtual void ZoomOut(wxPoint& anchor, double step) = 0;
    virtual void OnZoomChanged() {}

protected:
    // Exactly Ctrl zooms around the cursor (read anew, not taken from the event), exactly Shift
    // does nothing, anything else scrolls.
    void OnMouseWheel(wxMouseEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// The key and button flags of a mouse event (MK_ values).
unsigned ZuMouseKeyFlags(const wxMouseEvent& event);
