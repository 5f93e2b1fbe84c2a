#include "ui/app/ObjectsPane.h"

#include "app/core/Settings.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuApp.h"
#include "ui/panes/DataTypeBrowserBar.h"

void ZuRegisterObjectsPane()
{
    ZuSetObjectBrowserOptionsSource([] {
        CZuObjectBrowserOptions options;
        if (CZuApp* app = ZuGetApp(); app && app->GetSettings())
            options.showTypeNames = app->GetSettings()->ShowTypeNames != 0;
        return options;
    });
    ZuRegisterPane(EZuPane::Objects,
                   CZuPaneRegistration{[](wxWindow* parent) { return ZuCreateObjectsBar(parent); }, {}});
}

void ZuReloadObjectsPane(wxWindow* frame)
{
    ZuReloadObjectsBarIfEmpty(frame);
}
