// A control that plays an animated image (a compiled-in GIF or one from memory) over a background
// colour. It animates on the user-interface thread with the toolkit's animation control, so no
// frame is ever drawn after the window is gone; stopping and starting again work at any time.
// Frames are drawn only while the control is on the screen: the toolkit draws a frame straight
// into the window, and a window the screen does not show yet (its top-level window not mapped)
// would have it land at the screen's corner. Started before that, it plays once it shows.
#pragma once

#include "ui/widgets/model/Geometry.h"

#include <wx/animate.h>
#include <wx/generic/animate.h>

// The splash screen's small animation.
constexpr UINT IDR_SPLASH_ANIMATION = 529;

class CAnimatedImage : public wxGenericAnimationCtrl
{
public:
    CAnimatedImage() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // COLORREF 0x00BBGGRR under transparent pixels; takes effect at the next frame.
    void SetBackgroundColor(COLORREF colour);
    // The compiled-in image of an id (type "GIF"); FALSE when there is none or it cannot be read.
    BOOL LoadFromResource(UINT id, const char* type = "GIF");
    // An image in memory (copied); FALSE when it cannot be read or has no frame.
    BOOL LoadFromMemory(const void* data, size_t size);
    // Plays the loaded image in a loop (from when the control is on the screen); FALSE without one.
    BOOL StartAnimation();
    // Stops it, if it runs; a stopped control can start again.
    void StopAnimation();
    bool IsAnimating() const { return IsPlaying() || m_bPlayWhenShown; }
    bool Show(bool show = true) override;
    unsigned GetFrameCount() const { return m_nFrameCount; }
    COLORREF GetBackgroundColorRef() const { return m_crBackground; }

private:
    void PlayIfOnScreen();
    void OnFrameTimer(wxTimerEvent& event);

    bool m_bPlayWhenShown = false;
    unsigned m_nFrameCount = 0;
    COLORREF m_crBackground = 0xD0D3D6;
};

// The compiled-in image bytes of an id; nullptr when there is none.
const unsigned char* ZuFindEmbeddedGif(UINT id, size_t* length);
