#include "GuiTestApp.h"

#include "tests/ui_widgets/GuiToolkitStart.h"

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
} // namespace

void GuiTest::SetUpTestSuite()
{
    if (g_app) return;
    // A failed toolkit check fails the test instead of waiting in a dialog.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " in " << func.utf8_string() << " ("
                          << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
        });
    g_app = new CTestApp;
    ZuStartGuiTestToolkit(g_app, "ui_widgets_tests");
}

CTestApp& GuiTest::App()
{
    return *g_app;
}

void GuiTest::Settle(int ms)
{
    ZuSettleGuiEvents(ms, false, 2);
}

void GuiTest::TearDown()
{
    App().m_paused = FALSE;
    App().m_iconizer = nullptr;
    // Windows closed by a test are deleted now.
    App().ProcessIdle();
}
