#include "ui/widgets/images/AnimatedImage.h"

#include "ui/widgets/images/GifTable.inc"

#include <wx/mstream.h>

#include <cstring>

const unsigned char* ZuFindEmbeddedGif(UINT id, size_t* length)
{
    for (const CZuEmbeddedGif& g : kZuEmbeddedGifs)
        if (g.id == id) {
            *length = g.length;
            return g.data;
        }
    *length = 0;
    return nullptr;
}

bool CAnimatedImage::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!wxGenericAnimationCtrl::Create(parent, id, wxNullAnimation, pos, size, wxBORDER_NONE)) return false;
    SetUseWindowBackgroundColour(true);
    SetBackgroundColor(m_crBackground);
    // Ahead of the toolkit's own frame step.
    Bind(wxEVT_TIMER, &CAnimatedImage::OnFrameTimer, this);
    // A control started before it was on the screen plays once its window shows.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        PlayIfOnScreen();
    });
    return true;
}

bool CAnimatedImage::Show(bool show)
{
    const bool changed = wxGenericAnimationCtrl::Show(show);
    if (show) PlayIfOnScreen();
    return changed;
}

void CAnimatedImage::PlayIfOnScreen()
{
    if (!m_bPlayWhenShown || !IsShownOnScreen()) return;
    m_bPlayWhenShown = false;
    Play();
}

void CAnimatedImage::OnFrameTimer(wxTimerEvent& event)
{
    if (IsShownOnScreen()) {
        event.Skip();
        return;
    }
    // Hidden meanwhile: the frame stays until the control is seen again.
    int delay = GetAnimation().IsOk() ? GetAnimation().GetDelay(m_currentFrame) : 0;
    if (delay <= 0) delay = 1;
    m_timer.StartOnce(delay);
}

void CAnimatedImage::SetBackgroundColor(COLORREF colour)
{
    m_crBackground = colour;
    SetBackgroundColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    Refresh();
}

BOOL CAnimatedImage::LoadFromResource(UINT id, const char* type)
{
    if (!type || std::strcmp(type, "GIF") != 0) return FALSE;
    size_t length = 0;
    const unsigned char* data = ZuFindEmbeddedGif(id, &length);
    return data ? LoadFromMemory(data, length) : FALSE;
}

BOOL CAnimatedImage::LoadFromMemory(const void* data, size_t size)
{
    if (!data || size == 0) return FALSE;
    StopAnimation();
    wxMemoryInputStream stream(data, size);
    wxAnimation animation = CreateAnimation();
    if (!animation.Load(stream, wxANIMATION_TYPE_ANY) || animation.GetFrameCount() == 0) return FALSE;
    m_nFrameCount = animation.GetFrameCount();
    SetAnimation(animation);
    return TRUE;
}

BOOL CAnimatedImage::StartAnimation()
{
    if (m_nFrameCount == 0) return FALSE;
    if (!IsShownOnScreen()) {
        m_bPlayWhenShown = true;
        return TRUE;
    }
    return Play() ? TRUE : FALSE;
}

void CAnimatedImage::StopAnimation()
{
    m_bPlayWhenShown = false;
    if (IsPlaying()) Stop();
}
