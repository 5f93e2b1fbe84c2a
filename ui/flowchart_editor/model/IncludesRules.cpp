#include "ui/flowchart_editor/model/IncludesRules.h"

#include "ui/flowchart_editor/model/FindUsages.h"

CString ZuIncludeEntryStartText(const std::vector<CString>& list, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)];
    return list.empty() ? CString() : list.back();
}

bool ZuIncludesDiffer(const std::vector<CString>& edited, const std::vector<CString>& atOpening)
{
    if (edited.size() != atOpening.size()) return true;
    for (size_t i = 0; i < edited.size(); ++i)
        if (edited[i] != atOpening[i]) return true;
    return false;
}

CString ZuWithScriptExtension(const CString& path)
{
    if (path.IsEmpty()) return path;
    int dot = -1;
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        const char c = path[i];
        if (c == '/' || c == '\\') break;
        if (c == '.') {
            dot = i;
            break;
        }
    }
    return (dot < 0 ? path : path.Left(dot)) + kZuScriptExtension;
}

const char* ZuCheckIncludeEntry(const CString& text)
{
    return text.IsEmpty() ? "No include file specified" : nullptr;
}

CString ZuIncludesEditorTip(int32_t controlId)
{
    switch (controlId) {
    case 1013: return "List of included files";
    case 1031: return "Include another file";
    case 1032: return "Change path to included file";
    case 1033: return "Remove include";
    case 1137: return "Close this dialog and open included file for editing";
    default: return CString();
    }
}

CString ZuIncludeEditorTip(int32_t controlId)
{
    if (controlId == 1135) return "Included " + ZuFlowchartLanguageName() + " script";
    if (controlId == 2426) return "Browse for " + ZuFlowchartLanguageName() + " script";
    return CString();
}

EZuIncludesOpen ZuIncludesOpenDecision(bool differ, int32_t answer)
{
    if (!differ) return EZuIncludesOpen::OpenWithEdits;
    if (answer == 2) return EZuIncludesOpen::Stay;
    return answer == 7 ? EZuIncludesOpen::OpenDiscarding : EZuIncludesOpen::OpenWithEdits;
}
