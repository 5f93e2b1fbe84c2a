// The one-line text of a value in the panes.
#include "datatypes/values/ViewText.h"

CString ZuGetViewText(const CZuDV* val, BOOL detailed, const CZuViewTextOpts* opts, const void* fmtOpts)
{
    if (val->HoldsRawData()) return "[raw data]";
    DWORD flags = detailed ? 0x4000 : 0;
    if (opts) {
        flags |= 0x10020;
        if (!(opts->dwFlags & ZU_VIEW_OPT_NO_DETAIL)) flags |= 0x1000;
    }
    CString text;
    val->ToStr(text, flags, fmtOpts);
    return text;
}
