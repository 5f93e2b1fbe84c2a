// The block palette bar: the process's palette model drawn off-screen, clicks that select a
// tool, the hover highlight with its 100 ms timer. The frame's "Elements" bar holds it.
#pragma once

#include "ui/flowchart_editor/model/StencilModel.h"

#include <wx/timer.h>
#include <wx/window.h>

#include <string>

class CZuSDLStencil : public wxWindow
{
public:
    CZuSDLStencil(wxWindow* parent, CZuStencilModel& model = ZuGetStencil());
    ~CZuSDLStencil() override;

    int32_t GetSelectedTool() const { return m_model.GetSelectedTool(); }
    void SelectTool(int32_t type) { m_model.SelectTool(type); }
    CZuStencilModel& Model() { return m_model; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void Apply(const CZuStencilModel::HoverChange& change);

    CZuStencilModel& m_model;
    wxTimer m_hoverTimer;
    std::string m_lastTrace;
};
