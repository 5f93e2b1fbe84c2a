// The main frame's status bar: the prompt pane, the position pane (sized at creation to the text
// " Ln 0 / 0, Col 0", then only ever widened by a longer position text), and the keyboard
// indicators CAP, NUM and SCRL, updated while the application is idle.
#pragma once

#include "platform/String.h"

#include <wx/statusbr.h>

// The status bar's window id.
constexpr int kZuStatusBarId = 59393;

class CZuStatusBar : public wxStatusBar
{
public:
    explicit CZuStatusBar(wxWindow* parent);

    // The position pane's text; its width grows to fit and never shrinks.
    void SetPositionText(const CString& text);
    int GetPositionWidth() const { return m_widths[1]; }
    void UpdateIndicators();

protected:
    void DoUpdateStatusText(int number) override;

private:
    void ApplyWidths();
    // The width a pane needs to show the text (with the pane's margins).
    int PaneWidthFor(const wxString& text) const;
    int m_widths[5] = {-1, 40, 36, 36, 36};
};
