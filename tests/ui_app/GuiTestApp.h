// The one application object of a display test process: made, given the toolkit and an active
// event loop the first time a suite asks for it (the tests run under run-under-x.sh).
#pragma once

#include "ui/app/ZuApp.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

inline CZuApp* ZuGuiTestApp()
{
    static CZuApp* app = nullptr;
    static std::unique_ptr<wxEventLoop> loop;
    static std::unique_ptr<wxEventLoopActivator> activator;
    if (app) return app;
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "display tests run under the X test runner (run-under-x.sh)\n");
        std::exit(1);
    }
    app = new CZuApp;
    wxApp::SetInstance(app);
    static int argc = 1;
    static char name[] = "ui_app_tests";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) std::exit(1);
    loop = std::make_unique<wxEventLoop>();
    activator = std::make_unique<wxEventLoopActivator>(loop.get());
    app->GetDriver().GetRunStateRecord().EnableLock();
    return app;
}
