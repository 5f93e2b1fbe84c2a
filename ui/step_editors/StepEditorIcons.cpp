#include "ui/step_editors/StepEditorIcons.h"

#include "ui/widgets/images/EnBitmap.h"
#include "ui/widgets/model/IconRegistry.h"

#include <wx/toplevel.h>

#include <mutex>

namespace stepeditoricons {
#include "ui/step_editors/icons/IconTable.inc"
}

void ZuRegisterStepEditorIcons()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& icon : stepeditoricons::kZuEmbeddedIcons)
            ZuRegisterIconPng(icon.id, icon.size, icon.data, icon.length);
    });
}

void ZuSetSmallIcon(wxTopLevelWindow* window, unsigned iconId)
{
    ZuRegisterStepEditorIcons();
    const wxBitmap bitmap = LoadIconOfSize(iconId, wxSize(16, 16));
    if (!window || !bitmap.IsOk()) return;
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    window->SetIcon(icon);
}
