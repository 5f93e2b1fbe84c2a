// The splash window on a display with a window manager: the size of its bitmap, centred on the
// screen, as the window system sees it (xwininfo), and its progress line following the
// provider's hook (a picture is kept beside the import's).
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/SplashScreenEx.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <regex>
#include <string>

namespace {

void Settle(int ms)
{
    const wxLongLong end = wxGetLocalTimeMillis() + ms;
    while (wxGetLocalTimeMillis() < end) {
        wxYield();
        wxMilliSleep(5);
    }
}

// The geometry xwininfo reports for the visible window of that title.
bool WindowSystemRect(const std::string& title, wxRect& rect)
{
    std::string ids, out;
    if (ZuTestRunTool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, "", ids) != 0) return false;
    const std::string xid = ids.substr(0, ids.find('\n'));
    if (xid.empty() || ZuTestRunTool("xwininfo", {"-id", xid}, "", out) != 0) return false;
    std::smatch m;
    auto number = [&](const char* label) {
        const std::regex re(std::string(label) + R"(:\s+(-?\d+))");
        return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
    };
    rect = wxRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    return true;
}

TEST(SplashScreenGui, TheSplashHasItsBitmapsSizeCentredOnTheScreen)
{
    ZuGuiTestApp();
    ZU_REQUIRE_TOOL("xwininfo");
    ZU_REQUIRE_TOOL("xdotool");
    auto* splash = new CSplashScreenEx();
    splash->CreateForProduct();
    splash->Show();
    Settle(400);
    wxRect rect;
    ASSERT_TRUE(WindowSystemRect("Marlowin", rect));
    const wxRect own = splash->GetScreenRect();
    EXPECT_EQ(rect.GetSize(), wxSize(580, 320))
        << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << "; the window's own " << own.x << ","
        << own.y << " " << own.width << "x" << own.height;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_NEAR(rect.x, screen.x + (screen.width - 580) / 2, 2);
    EXPECT_NEAR(rect.y, screen.y + (screen.height - 320) / 2, 2);
    // The provider's progress reaches the progress line.
    ZuSplashProgress("NTP");
    EXPECT_EQ(splash->GetTextLine(splash->m_nProgressLine), "Loading NTP...");
    if (ZuTestToolAvailable("import")) {
        std::string ignored;
        ZuTestRunTool("import", {"-window", "root", std::string(ZU_IMPORT_SHOTS) + "/../splash.png"}, "", ignored);
    }
    splash->CloseNow();
    Settle(100);
}

// The splash's picture is on the screen when Show returns: start-up keeps the thread busy right
// after it, so a window painted later would stay an empty box. The screen is read at once, with
// no event handled in between.
TEST(SplashScreenGui, TheSplashIsPaintedWhenShowReturns)
{
    ZuGuiTestApp();
    ZU_REQUIRE_TOOL("import");
    auto* splash = new CSplashScreenEx();
    splash->CreateForProduct();
    splash->Show();
    EXPECT_TRUE(splash->IsPainted());
    const wxPoint at = splash->GetBitmapPosition();
    // The band behind the product's name (RGB 40, 70, 120) at the left end of its rectangle.
    const std::string shot = std::string(ZU_IMPORT_SHOTS) + "/../splash-at-show.png";
    std::string ignored;
    ASSERT_EQ(
        ZuTestRunTool("import",
                      {"-window", "root", "-crop",
                       "1x1+" + std::to_string(at.x + 310) + "+" + std::to_string(at.y + 96), "-depth", "8", shot},
                      "", ignored),
        0);
    wxImage pixel;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(pixel.LoadFile(shot, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(wxColour(pixel.GetRed(0, 0), pixel.GetGreen(0, 0), pixel.GetBlue(0, 0)), wxColour(40, 70, 120));
    splash->CloseNow();
    Settle(100);
    EXPECT_EQ(ZuGetSplash(), nullptr);
}

// Lines by index: an index equal to the count adds a line with the defaults (black, the GUI
// font, an empty rectangle, centred on one line) that the call then changes.
TEST(SplashScreenGui, AnIndexEqualToTheCountAddsADefaultLine)
{
    ZuGuiTestApp();
    auto* splash = new CSplashScreenEx();
    ASSERT_TRUE(splash->Create(nullptr, "first", 0, CSplashScreenEx::CSS_CENTERSCREEN));
    EXPECT_EQ(splash->GetTextCount(), 1);
    EXPECT_EQ(splash->GetTextLine(0), "first");
    splash->SetTextColor(splash->GetTextCount(), 0x0000FF);
    ASSERT_EQ(splash->GetTextCount(), 2);
    const CSplashScreenEx::CText* added = splash->GetText(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_crColor, 0x0000FFu);
    EXPECT_EQ(added->m_nFormat, 0x25u);
    EXPECT_TRUE(added->m_strText.IsEmpty());
    EXPECT_EQ(added->m_rect.right - added->m_rect.left, 0);
    splash->SetTextFont(2, "Sans", -20, 0x1);
    ASSERT_EQ(splash->GetTextCount(), 3);
    EXPECT_NEAR(splash->GetText(2)->m_font.GetPixelSize().y, 20, 1);
    EXPECT_EQ(splash->GetText(2)->m_font.GetWeight(), wxFONTWEIGHT_BOLD);
    splash->SetTextFormat(1, 0x120);
    splash->SetTextRect(1, RECT{1, 2, 3, 4});
    EXPECT_EQ(splash->GetText(1)->m_nFormat, 0x120u);
    EXPECT_EQ(splash->GetText(1)->m_rect.bottom, 4);
    splash->CloseNow();
    Settle(50);
}

// A press ends a splash with the hide-on-press style and leaves one without it; a timeout of 0
// keeps it until it is hidden.
TEST(SplashScreenGui, APressEndsTheSplashOnlyWithItsStyle)
{
    ZuGuiTestApp();
    for (const bool hideOnPress : {false, true}) {
        auto* splash = new CSplashScreenEx();
        ASSERT_TRUE(
            splash->Create(nullptr, nullptr, 0,
                           CSplashScreenEx::CSS_CENTERSCREEN | (hideOnPress ? CSplashScreenEx::CSS_HIDEONCLICK : 0)));
        ASSERT_TRUE(splash->SetBitmap(222, 255, 0, 255));
        splash->Show();
        Settle(200);
        ASSERT_EQ(ZuGetSplash(), splash) << hideOnPress;
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(splash);
        splash->GetEventHandler()->ProcessEvent(press);
        Settle(300);
        EXPECT_EQ(ZuGetSplash() == nullptr, hideOnPress);
        if (CSplashScreenEx* left = ZuGetSplash()) left->CloseNow();
        Settle(50);
    }
}

} // namespace
