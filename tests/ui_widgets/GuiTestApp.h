// The small application of the display tests: a CWinAppEx2 whose paused state and iconizer the
// tests set, started once for the test binary with an active event loop.
#pragma once

#include "ui/widgets/widgets.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>

class CTestApp : public CWinAppEx2
{
public:
    bool OnInit() override;
    BOOL IsPaused() override { return m_paused; }
    // The loop that the application's ExitMainLoop ends (none: the tests' own loop is not it).
    void SetMainLoopForTest(wxEventLoopBase* loop) { m_mainLoop = loop; }
    CMenuIconizer* GetMenuIconizer() override { return m_iconizer; }

    BOOL m_paused = FALSE;
    CMenuIconizer* m_iconizer = nullptr;
};

// Tests that need a display derive their fixture from this one; their suite names end in "Gui",
// which makes the test runner start a display with a window manager for them.
class GuiTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static CTestApp& App();
    // Handles what waits, for the given milliseconds at least.
    static void Settle(int ms = 50);

protected:
    void TearDown() override;
};
