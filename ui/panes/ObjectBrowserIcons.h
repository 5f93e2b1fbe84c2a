// The object browser's own small icons, drawn at run time: the role icons of the normal list
// around the data-type icons, and the state images of its pages.
#pragma once

#include "ui/panes/DataTypeImageList.h"

// Fills the normal list in the model's order (the first three role icons, the data-type icons,
// the other role icons); false when the indexes came out other than the model's.
bool ZuFillBrowserImageList(CZuMsgSeqDataTypeImageList& list);
// The state list of the "Types" and "Env. Vars" pages, and that of the "API" page.
void ZuFillBrowserStateList(CImageListEx& list, bool api);
// The small icons of the three page tabs.
void ZuFillBrowserTabList(wxImageList& list);
