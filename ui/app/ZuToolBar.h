// The main toolbar: file and run-control buttons and the Output button with the detail-level
// menu. While a run goes on the Stop button blinks (at most one change each 250 ms); the Output
// button's image tells the detail level, in its filter variant while the Output pane's instance
// filter is set (and the pane has cell columns). The toolbar's command-state update brings the
// image up to date.
#pragma once

#include "platform/String.h"

#include <wx/toolbar.h>

// The toolbar's window id.
constexpr int kZuToolBarId = 59392;

class CZuToolBar : public wxToolBar
{
public:
    explicit CZuToolBar(wxWindow* parent);

    // The run indicator: blinking starts with a run, each blink call may change it (throttled to
    // 250 ms by tick), and show ends it with the normal image.
    void StartBlink(uint32_t tick);
    void Blink(uint32_t tick);
    void ShowNormal();
    bool IsStopDimmed() const { return m_bStopDimmed; }
    // The Output button's image for a detail level (-1 to 8) and the filter state.
    void SetOutputState(int32_t level, bool filtered);
    // The state image the Output button shows (counted from the first state image).
    int32_t GetOutputStateIndex() const { return m_nOutputState; }

    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

private:
    void SetStopImage(bool dimmed);
    bool m_bStopDimmed = false;
    uint32_t m_nLastBlink = 0;
    int32_t m_nOutputState = -1;
};
