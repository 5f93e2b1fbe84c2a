#include "ui/app/ObjectsPane.h"

#include "app/core/Settings.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuApp.h"
#include "ui/panes/DataTypeBrowserBar.h"

void ZuRegisterObjectsPane()
{
    ZuSetObjectBrowserOptionsSource([] {
        CZuObjectsBarSettings settings;
        if (CZuApp* app = ZuGetApp(); app && app->GetSettings()) {
            settings.browser.showTypeNames = app->GetSettings()->ShowTypeNames != 0;
            settings.font = app->GetSettings()->Font;
            settings.hasFont = settings.font.cbSize != 0;
        }
        return settings;
    });
    ZuRegisterPane(EZuPane::Objects,
                   CZuPaneRegistration{[](wxWindow* parent) { return ZuCreateObjectsBar(parent); }, {}});
}

void ZuReloadObjectsPane(wxWindow* frame)
{
    ZuReloadObjectsBarIfEmpty(frame);
}

void ZuRefreshObjectsPane(wxWindow* frame)
{
    ZuReloadObjectsBar(frame);
}
