// The start-up splash window: a borderless, topmost window that shows a bitmap cut to its
// non-transparent pixels and any number of text lines over it, each with its own text, font,
// colour, rectangle and drawing format, addressed by index (an index equal to the line count
// adds a line). Style flags choose fading in and out, centring on the screen or on the parent and
// hiding on a key or mouse press; a timeout ends it. The window is painted once before Show
// returns, so the start-up work that follows never leaves an empty box on the screen. Fading
// needs a window system that can make windows translucent; elsewhere the window shows and goes at
// once.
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

// Drawing formats of a line (the flags of the system's text drawing call).
namespace ZuSplashFormat {
constexpr UINT Left = 0x000;
constexpr UINT Centre = 0x001;
constexpr UINT Right = 0x002;
constexpr UINT VCentre = 0x004;
constexpr UINT Bottom = 0x008;
constexpr UINT WordBreak = 0x010;
constexpr UINT SingleLine = 0x020;
constexpr UINT NoClip = 0x100;
} // namespace ZuSplashFormat

class CSplashScreenEx : public wxFrame
{
public:
    // Style flags.
    static constexpr UINT CSS_FADEIN = 0x01;       // fade in when shown (100 ms)
    static constexpr UINT CSS_FADEOUT = 0x02;      // fade out when hidden (200 ms)
    static constexpr UINT CSS_SHADOW = 0x04;       // drop shadow (where the window system draws one)
    static constexpr UINT CSS_CENTERSCREEN = 0x08; // centred on the screen
    static constexpr UINT CSS_CENTERAPP = 0x10;    // centred on the parent window
    static constexpr UINT CSS_HIDEONCLICK = 0x20;  // hidden by a key or mouse button press

    // One text line.
    class CText
    {
    public:
        CText();
        CString m_strText;
        wxFont m_font;
        RECT m_rect{0, 0, 0, 0};
        UINT m_nFormat = ZuSplashFormat::Centre | ZuSplashFormat::VCentre | ZuSplashFormat::SingleLine;
        COLORREF m_crColor = 0;
    };

    // The window is made by Create; a window object goes with its window (the toolkit deletes it),
    // so the flag only records what the caller asked for.
    explicit CSplashScreenEx(bool autoDelete = false);
    ~CSplashScreenEx() override;

    // The window (hidden) with the first line's text when one is given, the timeout (ms, 0 for
    // none) and the style flags.
    bool Create(wxWindow* parent, const char* text = nullptr, DWORD timeout = 2000, DWORD style = CSS_CENTERSCREEN);
    // The bitmap resource and the colour cut out of the window's shape (any component -1: none);
    // false when the resource cannot be loaded (the window keeps its size and place).
    bool SetBitmap(UINT resourceId, int red, int green, int blue);
    bool SetBitmap(const wxBitmap& bitmap, int red, int green, int blue);
    // Shows the window at its place and size (fading in with CSS_FADEIN) once it is painted, and
    // starts the timeout; Show(false) hides it without ending it.
    bool Show(bool show = true) override;
    // Hides the window (fading out with CSS_FADEOUT) and destroys it.
    void Hide();
    // Stores the timeout and starts it now.
    void SetTimeout(DWORD ms);

    int GetTextCount() const { return static_cast<int>(m_lines.size()); }
    void SetText(int index, const CString& text, bool redrawAll = false);
    void SetTextColor(int index, COLORREF colour);
    // A point font of the face at size tenths of a point (a negative size: a character height
    // of that many pixels); style bits 0x1 bold, 0x2 italic, 0x4 underline.
    void SetTextFont(int index, const char* face, int size, UINT style);
    void SetTextFormat(int index, UINT format);
    void SetTextRect(int index, const RECT& rect);
    // A line as it stands (none past the end).
    const CText* GetText(int index) const;
    CString GetTextLine(int index) const;

    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetTimeout() const { return m_dwTimeout; }
    wxPoint GetBitmapPosition() const { return m_position; }
    bool IsPainted() const { return m_bPainted; }
    bool IsAutoDelete() const { return m_bAutoDelete; }
    // Whether the window system can fade the window.
    bool CanFade() { return CanSetTransparent(); }

    // The workbench's content: bitmap 222 cut at RGB(255, 0, 255), the product's name, the
    // version, the maker's domain, notice and legal notice, the progress line with the animation
    // beside it, and the provider's progress hook; style fade in and out, shadow, centred on the
    // screen, hidden on a press.
    void CreateForProduct();
    // Ends the splash after ms milliseconds, or now.
    void CloseAfter(int ms) { SetTimeout(static_cast<DWORD>(ms > 0 ? ms : 1)); }
    void CloseNow() { Hide(); }
    // The progress line's index.
    int m_nProgressLine = -1;

private:
    CText& Line(int index);
    void RedrawAll();
    void OnPaint(wxPaintEvent& event);
    void OnPress(wxEvent& event);
    void BindPresses(wxWindow* window);
    void Fade(int from, int to, int ms);

    wxWindow* m_pParent = nullptr;
    wxBitmap m_bitmap;
    wxRegion m_shape;
    wxPoint m_position;
    DWORD m_dwTimeout = 2000;
    DWORD m_dwStyle = 0;
    bool m_bAutoDelete = false;
    bool m_bPainted = false;
    bool m_bEnding = false;
    std::vector<CText> m_lines;
    CAnimatedImage* m_pAnimation = nullptr;
    wxTimer m_timer;
};

// The splash window of the running application, or none.
CSplashScreenEx* ZuGetSplash();
// The progress line of the splash: "Loading NAME..." when the name differs from the last shown.
void ZuSplashProgress(const char* name);
