#include "GuiTestApp.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

bool CTestApp::OnInit()
{
    wxInitAllImageHandlers();
    return true;
}

namespace {
CTestApp* g_app = nullptr;
std::unique_ptr<wxEventLoop> g_loop;
std::unique_ptr<wxEventLoopActivator> g_activator;
} // namespace

void GuiTest::SetUpTestSuite()
{
    if (g_app) return;
    // Without a display the test fails outright (a failed suite set-up would only skip it).
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "display tests run under the X test runner (run-under-x.sh)\n");
        std::exit(1);
    }
    // A failed toolkit check fails the test instead of waiting in a dialog.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " in " << func.utf8_string() << " ("
                          << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
        });
    g_app = new CTestApp;
    wxApp::SetInstance(g_app);
    static int argc = 1;
    static char name[] = "ui_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !g_app->CallOnInit()) {
        fprintf(stderr, "the toolkit could not start on display %s\n", getenv("DISPLAY"));
        std::exit(1);
    }
    g_loop = std::make_unique<wxEventLoop>();
    g_activator = std::make_unique<wxEventLoopActivator>(g_loop.get());
}

CTestApp& GuiTest::App()
{
    return *g_app;
}

void GuiTest::Settle(int ms)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        g_app->ProcessPendingEvents();
        wxMilliSleep(2);
    }
}

void GuiTest::TearDown()
{
    App().m_paused = FALSE;
    App().m_iconizer = nullptr;
    // Windows closed by a test are deleted now.
    App().ProcessIdle();
}
