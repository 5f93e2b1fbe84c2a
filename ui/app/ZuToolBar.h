// The main toolbar: file and run-control buttons and the Output button with the detail-level
// menu. While a run goes on the Stop button blinks (at most one change each 250 ms); the Output
// button's image tells the detail level.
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
    // The Output button's image for a detail level (-1 to 8).
    void SetDetailLevel(int32_t level);

private:
    void SetStopImage(bool dimmed);
    bool m_bStopDimmed = false;
    uint32_t m_nLastBlink = 0;
    int32_t m_nLevel = -2;
};
