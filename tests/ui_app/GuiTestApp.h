// The one application object of a display test process: made, given the toolkit and an active
// event loop the first time a suite asks for it (the tests run under run-under-x.sh).
#pragma once

#include "tests/ui_widgets/GuiToolkitStart.h"
#include "ui/app/ZuApp.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

inline CZuApp* ZuGuiTestApp()
{
    static CZuApp* app = nullptr;
    if (app) return app;
    app = new CZuApp;
    ZuStartGuiTestToolkit(app, "ui_app_tests", false);
    app->GetDriver().GetRunStateRecord().EnableLock();
    return app;
}
