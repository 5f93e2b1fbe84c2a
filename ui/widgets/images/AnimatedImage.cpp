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
    return true;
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
    return Play() ? TRUE : FALSE;
}

void CAnimatedImage::StopAnimation()
{
    if (IsPlaying()) Stop();
}
