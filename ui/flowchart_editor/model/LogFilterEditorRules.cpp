#include "ui/flowchart_editor/model/LogFilterEditorRules.h"

#include "ui/panes/model/InstanceFilter.h"

bool& ZuLogFilterApplyToCurrent()
{
    static bool apply = true;
    return apply;
}

CString ZuLogFilterEditorOk(CString& text, std::vector<CString>& history)
{
    CString checked = text;
    CFormula formula;
    CString error;
    if (!CheckFilterText(checked, formula, error)) return "Invalid filter string: " + error;
    std::vector<CString> list;
    if (!text.IsEmpty()) list.push_back(text);
    for (const CString& h : history)
        if (!h.IsEmpty() && h != text) list.push_back(h);
    if (list.size() > 16) list.resize(16);
    history = std::move(list);
    text = checked;
    return CString();
}
