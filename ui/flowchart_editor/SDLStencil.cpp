#include "ui/flowchart_editor/SDLStencil.h"

#include "ui/flowchart_editor/WxPainter.h"
#include "ui/widgets/app/UiTrace.h"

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
    if (ZuUiTraceOn()) {
        // Where each tool shows on the screen and which one is chosen, for the acceptance suite.
        const wxPoint at = ClientToScreen(wxPoint(0, 0));
        std::string tools;
        for (int32_t i = 0; i < ZU_STENCIL_TOOL_COUNT; ++i) {
            const CZuStencilCell& cell = m_model.Cell(i);
            if (i) tools += ';';
            tools += std::to_string(cell.type);
            tools += ':';
            tools += std::to_string(at.x + cell.x * ZU_STENCIL_ZOOM / 256);
            tools += ',';
            tools += std::to_string(at.y + cell.y * ZU_STENCIL_ZOOM / 256);
        }
        const std::string key = tools + "|" + std::to_string(m_model.GetSelectedTool());
        if (key != m_lastTrace) {
            m_lastTrace = key;
            ZuUiTrace("palette", {{"tools", tools}, {"selected", std::to_string(m_model.GetSelectedTool())}});
        }
    }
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
