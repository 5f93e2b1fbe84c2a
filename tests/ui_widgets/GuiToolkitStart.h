// The toolkit of a display-test process: started once with the test's application object and an
// active event loop that lasts as long as the process, and the wait that lets queued events run.
// The tests run under run-under-x.sh; without a display the process fails outright (a failed
// suite set-up would only skip the tests).
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// Makes app the application, starts the toolkit (and, with callOnInit, the application's OnInit)
// and activates an event loop; exits the process when any of it fails.
inline void ZuStartGuiTestToolkit(wxApp* app, const char* programName, bool callOnInit = true)
{
    static std::unique_ptr<wxEventLoop> loop;
    static std::unique_ptr<wxEventLoopActivator> activator;
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "display tests run under the X test runner (run-under-x.sh)\n");
        std::exit(1);
    }
    wxApp::SetInstance(app);
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    if (!wxEntryStart(argc, argv) || (callOnInit && !app->CallOnInit())) {
        fprintf(stderr, "the toolkit could not start on display %s\n", getenv("DISPLAY"));
        std::exit(1);
    }
    loop = std::make_unique<wxEventLoop>();
    activator = std::make_unique<wxEventLoopActivator>(loop.get());
}

// Handles what waits (events, pending calls and, with idle, idle handlers) for ms milliseconds at
// least, sleeping pauseMs between rounds.
inline void ZuSettleGuiEvents(int ms, bool idle = true, int pauseMs = 5)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessPendingEvents();
        if (idle) wxTheApp->ProcessIdle();
        wxMilliSleep(pauseMs);
    }
}

// Handles what waits, as ZuSettleGuiEvents does, until done() holds or ms milliseconds have passed
// (a minute by default: a loaded machine may take that long to map and size a window); answers
// whether done() held.
inline bool ZuSettleGuiUntil(const std::function<bool()>& done, int ms = 60000, int pauseMs = 5)
{
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() >= ms) return false;
        while (wxEventLoopBase::GetActive()->Pending())
            wxEventLoopBase::GetActive()->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(pauseMs);
    }
    return true;
}
