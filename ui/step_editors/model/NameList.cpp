#include "ui/step_editors/model/NameList.h"

#include <algorithm>
#include <strings.h>

int ZuCompareVarNames(const char* a, const char* b)
{
    return ::strcasecmp(a ? a : "", b ? b : "");
}

bool ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, bool allNames, std::vector<CString>& names)
{
    names.clear();
    std::vector<const CZuUDVar*> sorted;
    sorted.reserve(static_cast<size_t>(vars.GetCount()));
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        sorted.push_back(&vars.GetAt(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const CZuUDVar* a, const CZuUDVar* b) {
        return ZuCompareVarNames(a->m_ident.GetIdText(), b->m_ident.GetIdText()) < 0;
    });
    for (const CZuUDVar* v : sorted) {
        if (!allNames && ZuVarGetScope(*v) == 2) continue; // a constant
        names.push_back(v->GetName());
    }
    return vars.GetCount() == 0;
}
