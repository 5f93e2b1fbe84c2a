#include "ui/app/SplashScreenEx.h"

#include "app/core/ProductInfo.h"
#include "protocols/ip/IPFamily.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/images/AnimatedImage.h"
#include "ui/widgets/images/EnBitmap.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

namespace {

CSplashScreenEx* g_splash = nullptr;
std::string g_lastProgress;

// The splash picture and its cut-out colour.
constexpr UINT kSplashBitmap = 222;

wxColour FromColorRef(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

wxRect FromRect(const RECT& r)
{
    return wxRect(wxPoint(r.left, r.top), wxSize(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)));
}

// The text's lines in the rectangle's width as the drawing flags say: one line with SingleLine,
// else its own lines, each broken between words where it is wider than the rectangle with
// WordBreak.
wxArrayString LayOutLines(wxDC& dc, const wxString& text, int width, UINT format)
{
    wxArrayString lines;
    if (format & ZuSplashFormat::SingleLine) {
        wxString one = text;
        one.Replace("\r", "");
        one.Replace("\n", " ");
        lines.Add(one);
        return lines;
    }
    wxString all = text;
    all.Replace("\r", "");
    for (const wxString& line : wxSplit(all, '\n', '\0')) {
        if (!(format & ZuSplashFormat::WordBreak) || dc.GetTextExtent(line).x <= width) {
            lines.Add(line);
            continue;
        }
        wxString current;
        for (const wxString& word : wxSplit(line, ' ', '\0')) {
            const wxString tried = current.empty() ? word : current + " " + word;
            if (!current.empty() && dc.GetTextExtent(tried).x > width) {
                lines.Add(current);
                current = word;
            } else {
                current = tried;
            }
        }
        lines.Add(current);
    }
    return lines;
}

void DrawLine(wxDC& dc, const CSplashScreenEx::CText& line)
{
    if (line.m_strText.IsEmpty()) return;
    const wxRect rect = FromRect(line.m_rect);
    dc.SetFont(line.m_font);
    dc.SetTextForeground(FromColorRef(line.m_crColor));
    const UINT f = line.m_nFormat;
    const wxArrayString lines = LayOutLines(dc, ZuWx(line.m_strText), rect.width, f);
    const int height = dc.GetCharHeight();
    int y = rect.y;
    // Vertical placement applies to a single line.
    if (f & ZuSplashFormat::SingleLine) {
        if (f & ZuSplashFormat::Bottom)
            y = rect.GetBottom() + 1 - height;
        else if (f & ZuSplashFormat::VCentre)
            y = rect.y + (rect.height - height) / 2;
    }
    const bool clip = !(f & ZuSplashFormat::NoClip);
    if (clip) dc.SetClippingRegion(rect);
    for (const wxString& l : lines) {
        const int w = dc.GetTextExtent(l).x;
        int x = rect.x;
        if (f & ZuSplashFormat::Centre)
            x = rect.x + (rect.width - w) / 2;
        else if (f & ZuSplashFormat::Right)
            x = rect.GetRight() + 1 - w;
        dc.DrawText(l, x, y);
        y += height;
    }
    if (clip) dc.DestroyClippingRegion();
}

} // namespace

CSplashScreenEx::CText::CText() : m_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {}

CSplashScreenEx* ZuGetSplash()
{
    return g_splash;
}

void ZuSplashProgress(const char* name)
{
    if (!g_splash || g_splash->m_nProgressLine < 0 || g_lastProgress == name) return;
    g_lastProgress = name;
    const CString line = CString("Loading ") + name + "...";
    g_splash->SetText(g_splash->m_nProgressLine, line);
    g_splash->Update();
    if (ZuUiTraceOn()) ZuUiTrace("splash", {{"text", line.GetString()}});
}

CSplashScreenEx::CSplashScreenEx(bool autoDelete) : m_bAutoDelete(autoDelete), m_timer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_timer.Stop();
        Hide();
    });
}

CSplashScreenEx::~CSplashScreenEx()
{
    if (g_splash == this) g_splash = nullptr;
    if (CWinAppEx2* app = ZuGetWinAppEx2())
        if (app->m_pSplashScreen == this) app->m_pSplashScreen = nullptr;
    ZuSetIPSplashTextHook(nullptr);
}

bool CSplashScreenEx::Create(wxWindow* parent, const char* text, DWORD timeout, DWORD style)
{
    // The program's pictures (the splash bitmap among them) are known from now on.
    ZuRegisterAppIcons();
    m_pParent = parent;
    if (text) SetText(0, text, true);
    m_dwTimeout = timeout;
    m_dwStyle = style;
    // Borderless, above the others and off the task bar; the window system draws no shadow of its
    // own for such a window, so the shadow style asks for nothing more.
    long flags = wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR;
    if (parent) flags |= wxFRAME_FLOAT_ON_PARENT;
    if (!wxFrame::Create(parent, wxID_ANY, ZuWx(ZuGetProductInfo().productName), wxDefaultPosition, wxSize(1, 1),
                         flags))
        return false;
    g_splash = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSplashScreenEx::OnPaint, this);
    BindPresses(this);
    if (CWinAppEx2* app = ZuGetWinAppEx2()) app->m_pSplashScreen = this;
    // A message box hides the splash before it shows.
    ZuSetSplashHider([](CSplashScreenEx* splash) {
        if (splash) splash->CloseNow();
    });
    return true;
}

void CSplashScreenEx::BindPresses(wxWindow* window)
{
    window->Bind(wxEVT_KEY_DOWN, &CSplashScreenEx::OnPress, this);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
        window->Bind(type, &CSplashScreenEx::OnPress, this);
}

void CSplashScreenEx::OnPress(wxEvent& event)
{
    if (!(m_dwStyle & CSS_HIDEONCLICK)) {
        event.Skip();
        return;
    }
    // The press ends the splash and goes no further.
    CallAfter([this] { Hide(); });
}

bool CSplashScreenEx::SetBitmap(UINT resourceId, int red, int green, int blue)
{
    const wxBitmap bitmap = LoadBitmapResource(resourceId);
    if (!bitmap.IsOk()) return false;
    return SetBitmap(bitmap, red, green, blue);
}

bool CSplashScreenEx::SetBitmap(const wxBitmap& bitmap, int red, int green, int blue)
{
    if (!bitmap.IsOk()) return false;
    m_bitmap = bitmap;
    const wxSize size(bitmap.GetWidth(), bitmap.GetHeight());
    if (m_dwStyle & CSS_CENTERSCREEN) {
        const wxRect screen = wxDisplay(0u).GetClientArea();
        m_position = wxPoint(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2);
    } else if ((m_dwStyle & CSS_CENTERAPP) && m_pParent) {
        const wxRect around = m_pParent->GetScreenRect();
        m_position = wxPoint(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
    }
    // Every run of pixels that is not the transparent colour belongs to the window's shape.
    m_shape = red < 0 || green < 0 || blue < 0
                  ? wxRegion()
                  : wxRegion(bitmap, wxColour(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                              static_cast<unsigned char>(blue)));
    if (GetHandle()) {
        SetSize(wxRect(m_position, size));
        if (!m_shape.IsEmpty()) SetShape(m_shape);
    }
    return true;
}

bool CSplashScreenEx::Show(bool show)
{
    if (!show) return wxFrame::Show(false);
    if (m_bitmap.IsOk()) {
        const wxSize size(m_bitmap.GetWidth(), m_bitmap.GetHeight());
        SetMinSize(size);
        SetSize(wxRect(m_position, size));
    }
    // Hidden from the eye until its first paint is done (where the window system can), so the
    // window is never seen empty.
    const bool fade = CanFade();
    if (fade) SetTransparent(0);
    const bool changed = wxFrame::Show(true);
    if (m_bitmap.IsOk()) {
        // The toolkit takes a shape only once the window exists on the screen's side.
        SetSize(wxRect(m_position, wxSize(m_bitmap.GetWidth(), m_bitmap.GetHeight())));
        if (!m_shape.IsEmpty()) SetShape(m_shape);
    }
    // The window is painted now: the start-up work that follows keeps this thread busy.
    const wxLongLong until = wxGetLocalTimeMillis() + 2000;
    while (!m_bPainted && wxGetLocalTimeMillis() < until) {
        wxYield();
        Update();
        if (!m_bPainted) wxMilliSleep(5);
    }
    if (fade) {
        if (m_dwStyle & CSS_FADEIN)
            Fade(0, 255, 100);
        else
            SetTransparent(255);
    }
    if (m_pAnimation) m_pAnimation->Show();
    if (m_dwTimeout) m_timer.StartOnce(static_cast<int>(m_dwTimeout));
    return changed;
}

void CSplashScreenEx::Fade(int from, int to, int ms)
{
    const wxLongLong start = wxGetLocalTimeMillis();
    for (;;) {
        const long elapsed = (wxGetLocalTimeMillis() - start).ToLong();
        if (elapsed >= ms) break;
        SetTransparent(static_cast<wxByte>(from + (to - from) * elapsed / ms));
        Update();
        wxMilliSleep(10);
    }
    SetTransparent(static_cast<wxByte>(to));
}

void CSplashScreenEx::Hide()
{
    if (m_bEnding) return;
    m_bEnding = true;
    m_timer.Stop();
    ZuSetIPSplashTextHook(nullptr);
    if (g_splash == this) g_splash = nullptr;
    if (CWinAppEx2* app = ZuGetWinAppEx2())
        if (app->m_pSplashScreen == this) app->m_pSplashScreen = nullptr;
    if ((m_dwStyle & CSS_FADEOUT) && IsShown() && CanFade()) Fade(255, 0, 200);
    wxFrame::Show(false);
    Destroy();
}

void CSplashScreenEx::SetTimeout(DWORD ms)
{
    m_dwTimeout = ms;
    if (ms && GetHandle()) m_timer.StartOnce(static_cast<int>(ms));
}

CSplashScreenEx::CText& CSplashScreenEx::Line(int index)
{
    // An index equal to the count makes a new line; one past it is the caller's fault and makes
    // the lines up to it.
    if (index < 0) index = 0;
    while (static_cast<size_t>(index) >= m_lines.size())
        m_lines.emplace_back();
    return m_lines[static_cast<size_t>(index)];
}

const CSplashScreenEx::CText* CSplashScreenEx::GetText(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_lines.size() ? &m_lines[static_cast<size_t>(index)] : nullptr;
}

CString CSplashScreenEx::GetTextLine(int index) const
{
    const CText* line = GetText(index);
    return line ? line->m_strText : CString();
}

void CSplashScreenEx::RedrawAll()
{
    if (!GetHandle()) return;
    Update();
    Refresh(true);
}

void CSplashScreenEx::SetText(int index, const CString& text, bool redrawAll)
{
    CText& line = Line(index);
    line.m_strText = text;
    if (!GetHandle()) return;
    if (redrawAll)
        RedrawAll();
    else
        RefreshRect(FromRect(line.m_rect), true);
}

void CSplashScreenEx::SetTextColor(int index, COLORREF colour)
{
    Line(index).m_crColor = colour;
    RedrawAll();
}

void CSplashScreenEx::SetTextFont(int index, const char* face, int size, UINT style)
{
    wxFontInfo info = size < 0 ? wxFontInfo(wxSize(0, -size)) : wxFontInfo(static_cast<double>(size) / 10.0);
    info.FaceName(face ? wxString::FromUTF8(face) : wxString());
    info.Bold((style & 0x1) != 0).Italic((style & 0x2) != 0).Underlined((style & 0x4) != 0);
    Line(index).m_font = wxFont(info);
}

void CSplashScreenEx::SetTextFormat(int index, UINT format)
{
    Line(index).m_nFormat = format;
}

void CSplashScreenEx::SetTextRect(int index, const RECT& rect)
{
    Line(index).m_rect = rect;
    RedrawAll();
}

void CSplashScreenEx::CreateForProduct()
{
    using namespace ZuSplashFormat;
    Create(nullptr, nullptr, 0, CSS_FADEIN | CSS_FADEOUT | CSS_SHADOW | CSS_CENTERSCREEN | CSS_HIDEONCLICK);
    SetBitmap(kSplashBitmap, 255, 0, 255);
    const auto& product = ZuGetProductInfo();
    const auto& company = ZuGetCompanyInfo();
    const auto& version = ZuGetVersionInfo();
    CString ver;
    ver.Format("%d.%02d", version.major, version.minor);
    struct CLineSpec
    {
        const char* face;
        int height;
        RECT rect;
        COLORREF colour;
        UINT format;
        CString text;
    };
    const CLineSpec lines[] = {
        {"Tahoma", 25, {320, 102, 502, 127}, 0xFEFEFE, NoClip, product.productName},
        {"Trebuchet MS", 25, {523, 107, 557, 134}, 0xE0E0E0, NoClip | SingleLine | Bottom, ver},
        {"Segoe UI", 15, {66, 160, 339, 190}, 0x000000, NoClip, company.webDomainDisplay},
        {"Segoe UI",
         9,
         {66, 190, 339, 265},
         0x000000,
         NoClip | WordBreak,
         company.noticeLine + "\n" + company.legalNotice},
        {"Segoe UI", 15, {66, 270, 339, 290}, 0x000000, NoClip | SingleLine, CString()},
    };
    for (const CLineSpec& l : lines) {
        const int index = GetTextCount();
        SetTextFont(index, l.face, -l.height, 0);
        SetTextRect(index, l.rect);
        SetTextColor(index, l.colour);
        SetTextFormat(index, l.format);
        SetText(index, l.text);
    }
    m_nProgressLine = GetTextCount() - 1;
    // The animation beside the progress line, on the picture's panel colour.
    m_pAnimation = new CAnimatedImage();
    if (m_pAnimation->Create(this, wxID_ANY, wxPoint(39, 270), wxSize(20, 20))) {
        m_pAnimation->SetBackgroundColor(0xD6D3D0);
        if (m_pAnimation->LoadFromResource(IDR_SPLASH_ANIMATION)) m_pAnimation->StartAnimation();
        m_pAnimation->Hide();
        BindPresses(m_pAnimation);
    }
    ZuSetIPSplashTextHook(&ZuSplashProgress);
}

void CSplashScreenEx::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0);
    dc.SetBackgroundMode(wxTRANSPARENT);
    for (const CText& line : m_lines)
        DrawLine(dc, line);
    m_bPainted = true;
}
