// The flowchart document's view: a tab strip with one tab per sheet over the single sheet view,
// which shows the sheet of the selected tab. A frame hosts it as a window made for a document.
#pragma once

#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/widgets/views/TabViewEx.h"

class CZuViewSDL : public CTabViewEx
{
public:
    CZuViewSDL() = default;
    // Creates the tab view with its sheet view for the document and runs the first update.
    bool Create(wxWindow* parent, CZuDocSDL* doc, wxWindowID id = wxID_ANY);
    CZuViewSDLSheet* GetSheetView() const { return m_sheetView; }

    void OnTabChanged(int index) override;

private:
    CZuViewSDLSheet* m_sheetView = nullptr;
};
