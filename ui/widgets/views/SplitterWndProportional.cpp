#include "ui/widgets/views/SplitterWndProportional.h"

#include "ui/widgets/model/ViewRules.h"

bool CSplitterWndProportional::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxSplitterWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE))
        return false;
    SetSashGravity(1.0);
    Bind(wxEVT_SIZE, &CSplitterWndProportional::OnSize, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CSplitterWndProportional::OnSashChanged, this);
    return true;
}

void CSplitterWndProportional::OnSize(wxSizeEvent& event)
{
    if (IsSplit()) {
        const int cy = event.GetSize().y;
        if (m_nLastRowIdeal < 0) m_nLastRowIdeal = std::max(0, cy - GetSashPosition() - GetSashSize());
        m_nTopRowIdeal = ZuProportionalTopRowHeight(cy, GetBorderSize(), m_nLastRowIdeal, GetSashSize());
        SetSashPosition(m_nTopRowIdeal, false);
    }
    event.Skip();
}

void CSplitterWndProportional::OnSashChanged(wxSplitterEvent& event)
{
    const int cy = GetClientSize().y;
    m_nLastRowIdeal = std::max(0, cy - event.GetSashPosition() - GetSashSize());
    m_nTopRowIdeal = event.GetSashPosition();
    event.Skip();
}

int CSplitterWndProportional::GetRowIdealHeight(int row) const
{
    if (!IsSplit() || m_nLastRowIdeal < 0) return 0;
    return row == 0 ? m_nTopRowIdeal : m_nLastRowIdeal;
}

int GetRowIdealHeight(CSplitterWndProportional* splitter, int row)
{
    return splitter ? splitter->GetRowIdealHeight(row) : 0;
}
