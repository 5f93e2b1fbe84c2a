#include "ui/app/OutputPane.h"

#include "ui/app/PaneRegistry.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"

void ZuRegisterOutputPane()
{
    ZuRegisterPane(EZuPane::Output,
                   CZuPaneRegistration{[](wxWindow* parent) -> wxWindow* { return ZuCreateOutputBar(parent); },
                                       [](wxWindow* pane) -> IZuRunOutput* { return ZuLogRunOutputOf(pane); }});
}
