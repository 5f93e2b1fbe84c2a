#include "ui/flowchart_editor/SDLStencil.h"

#include "ui/flowchart_editor/WxPainter.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CZuSDLStencil::CZuSDLStencil(wxWindow* parent, CZuStencilModel& model)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(90, 400), wxFULL_REPAINT_ON_RESIZE), m_model(model),
      m_hoverTimer(this, ZU_STENCIL_HOVER_TIMER)
{
    SetName("Elements");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_model.m_changed = [this] { Refresh(false); };
    Bind(wxEVT_PAINT, &CZuSDLStencil::OnPaint, this);
    Bind(wxEVT_SIZE, &CZuSDLStencil::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CZuSDLStencil::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CZuSDLStencil::OnMotion, this);
    Bind(wxEVT_TIMER, &CZuSDLStencil::OnTimer, this, ZU_STENCIL_HOVER_TIMER);
}

CZuSDLStencil::~CZuSDLStencil()
{
    m_hoverTimer.Stop();
    m_model.m_changed = nullptr;
}

void CZuSDLStencil::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize c = GetClientSize();
    m_model.Layout(c.x);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    CZuStencilColours colours;
    colours.face = ZuMakeRGB(face.Red(), face.Green(), face.Blue());
    CZuWxPainter painter(dc);
    ZuDrawStencil(painter, m_model, c.x, c.y, colours);
}

void CZuSDLStencil::OnSize(wxSizeEvent& event)
{
    m_model.Layout(GetClientSize().x);
    Refresh(false);
    event.Skip();
}

void CZuSDLStencil::OnLeftDown(wxMouseEvent& event)
{
    bool onTool = false;
    if (m_model.Click({event.GetX(), event.GetY()}, &onTool)) Refresh(false);
    if (!onTool) event.Skip();
}

void CZuSDLStencil::Apply(const CZuStencilModel::HoverChange& change)
{
    if (change.startTimer) m_hoverTimer.Start(ZU_STENCIL_HOVER_MS);
    if (change.stopTimer) m_hoverTimer.Stop();
    if (change.repaint) Refresh(false);
}

void CZuSDLStencil::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    Apply(m_model.MouseMove({event.GetX(), event.GetY()}, m_hoverTimer.IsRunning()));
}

void CZuSDLStencil::OnTimer(wxTimerEvent&)
{
    const wxPoint p = ScreenToClient(wxGetMousePosition());
    Apply(m_model.TimerTick(GetClientRect().Contains(p)));
}
