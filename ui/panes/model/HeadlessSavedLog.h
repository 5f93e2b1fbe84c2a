// The saved Output text of a run without a display: the events kept in an Output pane model
// without a window, written as the pane's "&Save..." writes them.
#pragma once

#include "ui/widgets/trees/model/ColumnTreeLayout.h"

// The column layout of a pane model without a window: the columns exist, nothing is drawn.
class CZuUndrawnColumns : public CColumnTreeLayout
{
public:
    explicit CZuUndrawnColumns(CTreeViewCore* tree) : CColumnTreeLayout(tree) { AttachTree(); }
    CString GetColumnText(HTREEITEM, int) override { return CString(); }
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
};

// Makes runs without a display write the saved Output text into their out file.
void ZuInstallHeadlessSavedLog();
