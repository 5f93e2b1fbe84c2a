// The splash window on a display with a window manager: the size of its bitmap, centred on the
// screen, as the window system sees it (xwininfo), and its progress line following the
// provider's hook (a picture is kept beside the import's).
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/SplashScreenEx.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <wx/display.h>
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

} // namespace
