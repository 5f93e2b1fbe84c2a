#include "ui/panes/PaneWindowHelpers.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/model/IconRegistry.h"

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/window.h>

#include <map>
#include <string>

wxBitmap ZuPaneIconBitmap(UINT id)
{
    const CIconPng* png = ZuFindIconPng(id, 16);
    if (!png) return wxBitmap();
    wxMemoryInputStream in(png->data, png->length);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

const wxDataFormat& ZuPaneDataFormat(const char* name)
{
    static std::map<std::string, wxDataFormat> formats;
    auto it = formats.find(name);
    if (it == formats.end()) it = formats.emplace(name, wxDataFormat(wxString(name))).first;
    return it->second;
}

void ZuBindPaneCommand(wxEvtHandler& window, UINT id, std::function<void()> run,
                       std::function<void(wxUpdateUIEvent&)> update)
{
    const int program = static_cast<int>(id);
    const int toolkit = ZuToWxId(id);
    auto bindId = [&](int wxId) {
        window.Bind(
            wxEVT_MENU, [run](wxCommandEvent&) { run(); }, wxId);
        if (update) window.Bind(wxEVT_UPDATE_UI, update, wxId);
    };
    bindId(program);
    if (toolkit != program) bindId(toolkit);
}

void ZuHideWhileTooLow(wxWindow* host, wxWindow* child)
{
    host->Bind(wxEVT_SIZE, [host, child](wxSizeEvent& e) {
        e.Skip();
        // The tab row with its frame and one line of the page.
        const int least = 3 * host->GetCharHeight() + 12;
        const bool fits = e.GetSize().GetHeight() >= least && e.GetSize().GetWidth() >= least;
        if (fits != child->IsShown()) {
            child->Show(fits);
            if (fits) host->Layout();
        }
    });
}
