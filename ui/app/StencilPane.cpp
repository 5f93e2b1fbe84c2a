#include "ui/app/StencilPane.h"

#include "ui/app/PaneRegistry.h"
#include "ui/flowchart_editor/SDLStencil.h"

void ZuRegisterStencilPane()
{
    ZuRegisterPane(EZuPane::Palette,
                   CZuPaneRegistration{[](wxWindow* parent) -> wxWindow* { return new CZuSDLStencil(parent); }, {}});
}
