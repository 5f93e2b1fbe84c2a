// The main toolbar: eleven buttons with their icons (24 x 24; the disabled images of most are
// made by the image processors), then the twenty state images of the Output button (the detail
// levels -1 to 8, then the same with an instance filter) and the disabled-looking Run and Stop
// images. While a run goes on, the Stop button blinks by swapping its normal and hot images in
// its slots of the three image lists, copied from the spare Stop image (at most one change each
// 250 ms); the Output button shows the detail level, in its filter variant while the Output
// pane's instance filter is set (and the pane has cell columns). The toolbar's command-state
// update brings the image up to date.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ToolBarEx.h"

// The toolbar's window id.
constexpr int kZuToolBarId = 59392;

class CZuToolBar : public CToolBarEx
{
public:
    explicit CZuToolBar(wxWindow* parent);

    // The run indicator: blinking starts with a run, each blink call may change it (throttled to
    // 250 ms by tick), and show ends it with the normal image.
    void StartBlink(uint32_t tick);
    void Blink(uint32_t tick);
    void ShowNormal();
    // The blink phase: 1 while the Stop button shows its swapped images.
    bool IsStopDimmed() const { return m_nBlinkPhase != 0; }
    // The Output button's image for a detail level (-1 to 8) and the filter state.
    void SetOutputState(int32_t level, bool filtered);
    // The state image the Output button shows (counted from the first state image).
    int32_t GetOutputStateIndex() const { return m_nOutputState; }
    // The image indexes in the three lists.
    int32_t GetRunImage() const { return m_nRunImage; }
    int32_t GetStopImage() const { return m_nStopImage; }
    int32_t GetFirstStateImage() const { return m_nFirstStateImage; }
    int32_t GetNormalStopImage() const { return m_nNormalStopImage; }

    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

private:
    void ShowStopImage(int32_t phase);
    int32_t m_nRunImage = -1;
    int32_t m_nStopImage = -1;
    int32_t m_nFirstStateImage = -1;
    int32_t m_nNormalStopImage = -1;
    int32_t m_nBlinkPhase = 0;
    uint32_t m_nLastBlink = 0;
    int32_t m_nOutputState = -1;
};
