// The one-line text of a value in the output and watch panes, the saved log and the script's
// "getvalue".
#pragma once

#include "datatypes/model/DVKinds.h"

// The display options of a pane: flag 0x200000 leaves out the detail of the pane's lines.
struct CZuViewTextOpts
{
    DWORD dwFlags = 0;
};

constexpr DWORD ZU_VIEW_OPT_NO_DETAIL = 0x200000;

// "[raw data]" for a value replaced by raw data; else the value's text, detailed (0x4000) when
// asked; with options also 0x10020, and 0x1000 unless they leave out the detail. fmtOpts goes
// to the text formatting as it is.
CString ZuGetViewText(const CZuDV* val, BOOL detailed, const CZuViewTextOpts* opts = nullptr,
                      const void* fmtOpts = nullptr);
