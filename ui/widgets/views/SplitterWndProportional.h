// The main frame's splitter window of two rows: on a size change the lower row keeps its height
// and the upper one takes the rest (at least a fifth of the window); a drag of the sash makes the
// lower row's new height its ideal one.
#pragma once

#include <wx/splitter.h>

class CSplitterWndProportional : public wxSplitterWindow
{
public:
    CSplitterWndProportional() = default;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

    // The ideal height of row 0 or 1; 0 before the rows are laid out.
    int GetRowIdealHeight(int row) const;
    // Lays the rows out; the first layout on screen gives the lower row its ideal height.
    void SizeWindows() override;

private:
    void OnSize(wxSizeEvent& event);
    void OnSashChanged(wxSplitterEvent& event);

    int m_nLastRowIdeal = -1;
    int m_nTopRowIdeal = 0;
};

int GetRowIdealHeight(CSplitterWndProportional* splitter, int row);
