#include "ui/flowchart_editor/ViewSDL.h"

#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/WxPainter.h"

#include "flowchart/edit/SheetEdit.h"

#include "ui/widgets/app/CommandIds.h"

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/utils.h>

bool CZuViewSDL::Create(wxWindow* parent, CZuDocSDL* doc, wxWindowID id)
{
    if (!s_pContentViewClass)
        s_pContentViewClass = [](wxWindow* p) -> wxWindow* { return new CZuViewSDLSheet(p, nullptr); };
    const auto made = s_pContentViewClass;
    // This view's own page: the sheet view that knows its tab strip.
    s_pContentViewClass = [this](wxWindow* p) -> wxWindow* { return new CZuViewSDLSheet(p, this); };
    const bool ok = CTabViewEx::Create(parent, id);
    s_pContentViewClass = made;
    if (!ok) return false;
    m_sheetView = dynamic_cast<CZuViewSDLSheet*>(m_pContentView);
    if (!m_sheetView) return false;
    // The tab strip's font: the shared -12 pixel face.
    const ZuFont f = ZuSharedFont(3);
    GetTabControl()->SetFont(wxFont(wxFontInfo(wxSize(0, -f.height)).FaceName("Liberation Sans")));
    // The menu of the tab strip; none while a script runs or compiles.
    GetTabControl()->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        const auto busy = ZuGetSheetEditHooks().isBusy;
        if (busy && busy()) {
            wxBell();
            return;
        }
        GetTabControl()->PopupMenu(ZuMakeSheetMenu(ZuSheetTabMenu()).get());
    });
    ZuBindSheetViewCommands(*m_sheetView, *GetTabControl());
    m_sheetView->SetDocument(doc);
    m_sheetView->OnInitialUpdate();
    return true;
}

void CZuViewSDL::OnTabChanged(int)
{
    if (!m_sheetView) return;
    m_sheetView->UpdateLayout();
    m_sheetView->Refresh(false);
}
