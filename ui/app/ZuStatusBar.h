// The main frame's status bar: the prompt pane, the position pane that only ever widens, and the
// keyboard indicators CAP, NUM and SCRL, updated while the application is idle.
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

private:
    void ApplyWidths();
    int m_widths[5] = {-1, 40, 36, 36, 36};
};
