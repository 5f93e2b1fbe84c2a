// The toolkit of the widget benchmarks: started once per process with the widget library's
// application object and an active event loop; false without a display.
#pragma once

#include "ui/widgets/app/WinAppEx2.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdlib>

inline bool ZuBenchStartToolkit()
{
    class CBenchApp : public CWinAppEx2
    {
    };
    static const bool started = [] {
        if (wxTheApp) return true;
        if (!std::getenv("DISPLAY")) return false;
        wxApp::SetInstance(new CBenchApp);
        static int argc = 1;
        static char name[] = "ui_widgets_bench";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return false;
        static wxEventLoop loop;
        static wxEventLoopActivator activator(&loop);
        return true;
    }();
    return started;
}
