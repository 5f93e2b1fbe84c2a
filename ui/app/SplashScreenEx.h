// The start-up splash window: a bitmap whose transparent colour is cut away from the window's
// shape, text lines drawn over it (each with its rectangle, colour, font and format, changed
// later by index), an optional animated image as a child, closed after a time or before the first
// message box. It fades in and out only where the window system can make windows translucent.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/Geometry.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/region.h>
#include <wx/timer.h>

#include <vector>

class CAnimatedImage;

// Text formats of a line: the named forms of the drawing call's flags.
namespace ZuSplashFormat {
constexpr UINT Left = 0x000;
constexpr UINT Centre = 0x001;
constexpr UINT Right = 0x002;
constexpr UINT VCentre = 0x004;
constexpr UINT WordBreak = 0x010;
constexpr UINT SingleLine = 0x020;
constexpr UINT NoClip = 0x100;
} // namespace ZuSplashFormat

class CSplashScreenEx : public wxFrame
{
public:
    CSplashScreenEx();
    ~CSplashScreenEx() override;

    // The bitmap and the colour that is cut out of the window's shape.
    void SetBitmap(const wxBitmap& bitmap, const wxColour& transparent);
    // Adds a text line; answers its index.
    int AddTextLine(const wxRect& rect, const CString& text, const wxColour& colour, const wxFont& font, UINT format);
    void SetTextLine(int index, const CString& text);
    CString GetTextLine(int index) const;
    // The animated image as a child at rect (loaded from the image resource id and started).
    void AddAnimation(const wxRect& rect, UINT resourceId, COLORREF background);
    // The workbench's own content: product name, version, maker's domain and notice lines, the
    // progress line with the animation beside it, and the provider's progress hook.
    void CreateForProduct();
    // Shown at the bitmap's size, centred on the screen, with its shape (the toolkit sizes a
    // shaped frame without decorations to nothing when it maps it).
    bool Show(bool show = true) override;
    // Closes after ms milliseconds; Hide and destroy at once with CloseNow.
    void CloseAfter(int ms);
    void CloseNow();
    // Whether the window system can fade the window.
    bool CanFade() { return CanSetTransparent(); }

    // The progress line's index.
    int m_nProgressLine = -1;

private:
    struct CLine
    {
        wxRect rect;
        CString text;
        wxColour colour;
        wxFont font;
        UINT format;
    };
    void OnPaint(wxPaintEvent& event);
    wxBitmap m_bitmap;
    wxRegion m_shape;
    std::vector<CLine> m_lines;
    CAnimatedImage* m_pAnimation = nullptr;
    wxTimer m_closeTimer;
};

// The splash window of the running application, or none.
CSplashScreenEx* ZuGetSplash();
// The progress line of the splash: "Loading NAME..." when the name differs from the last shown.
void ZuSplashProgress(const char* name);
