#include "ui/widgets/views/SplitterWndProportional.h"

#include "ui/widgets/model/ViewRules.h"

bool CSplitterWndProportional::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxSplitterWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE))
        return false;
    // The toolkit leaves the sash where it is on a size change; OnSize places it.
    SetSashGravity(0.0);
    Bind(wxEVT_SIZE, &CSplitterWndProportional::OnSize, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CSplitterWndProportional::OnSashChanged, this);
    return true;
}

void CSplitterWndProportional::OnSize(wxSizeEvent& event)
{
    if (IsSplit() && m_nLastRowIdeal >= 0) {
        const int cy = event.GetSize().y;
        m_nTopRowIdeal = ZuProportionalTopRowHeight(cy, GetBorderSize(), m_nLastRowIdeal, GetSashSize());
        SetSashPosition(m_nTopRowIdeal, false);
    }
    event.Skip();
}

void CSplitterWndProportional::SizeWindows()
{
    wxSplitterWindow::SizeWindows();
    if (IsSplit() && m_nLastRowIdeal < 0 && IsShownOnScreen() && GetWindow2() && GetWindow2()->GetSize().y > 0) {
        m_nLastRowIdeal = GetWindow2()->GetSize().y;
        m_nTopRowIdeal = GetSashPosition();
    }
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
