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

CString ZuBuildExtensionList(BOOL flowcharts, BOOL secondKind, BOOL thirdKind, BOOL withStar, BOOL withSpace)
{
    CArrayEx<CString> exts;
    MakeScriptExtList(exts, flowcharts, secondKind, thirdKind);
    CString list;
    for (int32_t i = 0; i < exts.GetSize(); ++i) {
        if (i > 0) list += withSpace ? "; " : ";";
        if (withStar) list += "*";
        list += exts[i];
    }
    return list;
}

CString ZuBuildScriptKindName(BOOL flowcharts, BOOL scripts, BOOL plural)
{
    if (!flowcharts) return CString(scripts ? "Scripts" : "");
    if (scripts) return CString("QDL Flowcharts and Scripts");
    return CString(plural ? "QDL Flowcharts" : "QDL Flowchart");
}

CString ZuBuildScriptKindTitle(BOOL flowcharts, BOOL secondKind, BOOL thirdKind)
{
    CString title;
    title.Format("%s (%s)", ZuBuildScriptKindName(flowcharts, secondKind, TRUE).GetString(),
                 ZuBuildExtensionList(flowcharts, secondKind, thirdKind, TRUE, TRUE).GetString());
    return title;
}

CString BuildFileFilter(BOOL flowcharts, BOOL secondKind, BOOL thirdKind)
{
    CString filter;
    filter.Format("%s|%s|", ZuBuildScriptKindTitle(flowcharts, secondKind, thirdKind).GetString(),
                  ZuBuildExtensionList(flowcharts, secondKind, thirdKind, TRUE, FALSE).GetString());
    return filter;
}
