#include "operations/names/ScriptPaths.h"

#include "foundation/text/StringHelpers.h"

CString ZuCleanPathText(const char* path)
{
    CString s = ZuTrim(path ? path : "");
    int end = s.GetLength();
    while (end > 0 && s[end - 1] == '"')
        --end;
    int start = 0;
    while (start < end && s[start] == '"')
        ++start;
    return ZuTrim(s.Mid(start, end - start).GetString());
}

void MakeScriptExtList(CArrayEx<CString>& exts, BOOL flowcharts, BOOL /*secondKind*/, BOOL /*thirdKind*/)
{
    exts.RemoveAll();
    if (flowcharts) exts.Add(CString(".qdl"));
}
