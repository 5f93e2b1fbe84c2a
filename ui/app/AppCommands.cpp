#include "ui/app/AppCommands.h"

#include "app/core/ProductInfo.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "app/core/Settings.h"
#include "ui/app/ObjectsPane.h"
#include "ui/app/OptionsEditor.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/widgets/controls/RichEditCtrlEx.h"

#include <wx/event.h>

CString ZuOnlineDocumentationAddress()
{
    return "https://docs." + ZuGetCompanyInfo().webDomain + "/studio.html";
}

void ZuInstallAppCommands(CZuApp& app, CZuMainFrame& frame)
{
    CZuApp* a = &app;
    CZuMainFrame* f = &frame;
    a->Bind(
        wxEVT_MENU,
        [a, f](wxCommandEvent&) {
            CZuSettings* settings = a->GetSettings();
            if (!settings) return;
            // The dialog edits a copy; only a confirmed change is taken over and stored.
            if (!ZuRunOptionsDialog(*settings, f)) return;
            ZuRefreshObjectsPane(f);
            ZuTakeMSOptionsFromSettings(*settings);
        },
        ZuCmd::Options);
    a->Bind(
        wxEVT_MENU, [f](wxCommandEvent&) { ZuOpenLink(ZuOnlineDocumentationAddress().GetString(), f); },
        ZuCmd::OnlineDocumentation);
    for (int32_t id : {ZuCmd::Options, ZuCmd::OnlineDocumentation})
        a->Bind(wxEVT_UPDATE_UI, &CZuApp::OnUpdateCommand, a, id);
}
