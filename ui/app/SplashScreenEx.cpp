#include "ui/app/SplashScreenEx.h"

#include "app/core/ProductInfo.h"
#include "protocols/ip/IPFamily.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/images/AnimatedImage.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/region.h>
#include <wx/window.h>

#include <string>

namespace {

CSplashScreenEx* g_splash = nullptr;
std::string g_lastProgress;

// The picture behind the texts: a rounded panel on the cut-out colour.
wxBitmap MakeSplashBitmap(const wxColour& transparent)
{
    wxBitmap bmp(580, 320, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(transparent));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 60, 90), 2));
    dc.SetBrush(wxBrush(wxColour(214, 211, 208)));
    dc.DrawRoundedRectangle(10, 10, 560, 300, 18);
    dc.SetBrush(wxBrush(wxColour(40, 70, 120)));
    dc.DrawRoundedRectangle(10, 90, 560, 56, 6);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

} // namespace

CSplashScreenEx* ZuGetSplash()
{
    return g_splash;
}

void ZuSplashProgress(const char* name)
{
    if (!g_splash || g_splash->m_nProgressLine < 0 || g_lastProgress == name) return;
    g_lastProgress = name;
    g_splash->SetTextLine(g_splash->m_nProgressLine, CString("Loading ") + name + "...");
    g_splash->Update();
}

CSplashScreenEx::CSplashScreenEx()
    : wxFrame(nullptr, wxID_ANY, "Marlowin", wxDefaultPosition, wxSize(580, 320),
              wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      m_closeTimer(this)
{
    g_splash = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSplashScreenEx::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseNow(); });
    if (CWinAppEx2* app = ZuGetWinAppEx2()) app->m_pSplashScreen = this;
    // A message box hides the splash before it shows.
    ZuSetSplashHider([](CSplashScreenEx* splash) {
        if (splash) splash->CloseNow();
    });
}

CSplashScreenEx::~CSplashScreenEx()
{
    if (g_splash == this) g_splash = nullptr;
    if (CWinAppEx2* app = ZuGetWinAppEx2())
        if (app->m_pSplashScreen == this) app->m_pSplashScreen = nullptr;
    ZuSetIPSplashTextHook(nullptr);
}

void CSplashScreenEx::SetBitmap(const wxBitmap& bitmap, const wxColour& transparent)
{
    m_bitmap = bitmap;
    SetClientSize(bitmap.GetWidth(), bitmap.GetHeight());
    m_shape = wxRegion(bitmap, transparent);
    // The toolkit takes a shape only once the window exists on the screen's side.
    if (GetHandle() && IsShownOnScreen())
        SetShape(m_shape);
    else
        Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& e) {
            SetShape(m_shape);
            e.Skip();
        });
    CentreOnScreen();
}

bool CSplashScreenEx::Show(bool show)
{
    const bool changed = wxFrame::Show(show);
    if (show && m_bitmap.IsOk()) {
        const wxSize size(m_bitmap.GetWidth(), m_bitmap.GetHeight());
        SetMinSize(size);
        SetSize(size);
        CentreOnScreen();
        if (!m_shape.IsEmpty()) SetShape(m_shape);
    }
    return changed;
}

int CSplashScreenEx::AddTextLine(const wxRect& rect, const CString& text, const wxColour& colour, const wxFont& font,
                                 UINT format)
{
    m_lines.push_back({rect, text, colour, font, format});
    return static_cast<int>(m_lines.size()) - 1;
}

void CSplashScreenEx::SetTextLine(int index, const CString& text)
{
    if (index < 0 || static_cast<size_t>(index) >= m_lines.size()) return;
    m_lines[static_cast<size_t>(index)].text = text;
    RefreshRect(m_lines[static_cast<size_t>(index)].rect);
}

CString CSplashScreenEx::GetTextLine(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_lines.size()) return CString();
    return m_lines[static_cast<size_t>(index)].text;
}

void CSplashScreenEx::AddAnimation(const wxRect& rect, UINT resourceId, COLORREF background)
{
    m_pAnimation = new CAnimatedImage();
    if (!m_pAnimation->Create(this, wxID_ANY, rect.GetPosition(), rect.GetSize())) return;
    m_pAnimation->SetBackgroundColor(background);
    if (m_pAnimation->LoadFromResource(resourceId)) m_pAnimation->StartAnimation();
}

void CSplashScreenEx::CreateForProduct()
{
    using namespace ZuSplashFormat;
    const wxColour cut(255, 0, 255);
    SetBitmap(MakeSplashBitmap(cut), cut);
    const auto& product = ZuGetProductInfo();
    const auto& company = ZuGetCompanyInfo();
    const auto& version = ZuGetVersionInfo();
    auto font = [](int px, bool bold = false) {
        wxFont f(wxFontInfo().Family(wxFONTFAMILY_SWISS).Bold(bold));
        f.SetPixelSize(wxSize(0, px));
        return f;
    };
    CString ver;
    ver.Format("%d.%02d", version.major, version.minor);
    AddTextLine(wxRect(wxPoint(40, 102), wxPoint(402, 127)), product.productName, wxColour(0xFE, 0xFE, 0xFE),
                font(25, true), NoClip);
    AddTextLine(wxRect(wxPoint(423, 107), wxPoint(557, 134)), ver, wxColour(0xE0, 0xE0, 0xE0), font(25),
                NoClip | SingleLine | VCentre);
    AddTextLine(wxRect(wxPoint(66, 160), wxPoint(539, 190)), company.webDomainDisplay, *wxBLACK, font(15), NoClip);
    AddTextLine(wxRect(wxPoint(66, 190), wxPoint(539, 265)), company.noticeLine + "\n" + company.legalNotice, *wxBLACK,
                font(9), NoClip | WordBreak);
    m_nProgressLine =
        AddTextLine(wxRect(wxPoint(66, 270), wxPoint(539, 290)), "", *wxBLACK, font(15), NoClip | SingleLine);
    AddAnimation(wxRect(wxPoint(39, 270), wxPoint(59, 290)), 529, 0xD0D3D6);
    ZuSetIPSplashTextHook(&ZuSplashProgress);
    if (CanFade()) SetTransparent(240);
}

void CSplashScreenEx::CloseAfter(int ms)
{
    m_closeTimer.StartOnce(ms > 0 ? ms : 1);
}

void CSplashScreenEx::CloseNow()
{
    m_closeTimer.Stop();
    ZuSetIPSplashTextHook(nullptr);
    if (g_splash == this) g_splash = nullptr;
    if (CWinAppEx2* app = ZuGetWinAppEx2())
        if (app->m_pSplashScreen == this) app->m_pSplashScreen = nullptr;
    Hide();
    Destroy();
}

void CSplashScreenEx::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0);
    for (const CLine& l : m_lines) {
        if (l.text.IsEmpty()) continue;
        dc.SetFont(l.font);
        dc.SetTextForeground(l.colour);
        int align = (l.format & ZuSplashFormat::Centre)  ? wxALIGN_CENTRE_HORIZONTAL
                    : (l.format & ZuSplashFormat::Right) ? wxALIGN_RIGHT
                                                         : wxALIGN_LEFT;
        align |= (l.format & ZuSplashFormat::VCentre) ? wxALIGN_CENTRE_VERTICAL : wxALIGN_TOP;
        wxString text = ZuWx(l.text);
        if (l.format & ZuSplashFormat::SingleLine) text.Replace("\n", " ");
        dc.DrawLabel(text, l.rect, align);
    }
}
