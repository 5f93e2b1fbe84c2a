#include "ui/step_editors/model/NameList.h"

#include "operations/exec/OperationCompile.h"
#include "ui/panes/model/ValueRows.h"

#include <algorithm>
#include <strings.h>

namespace {

std::vector<const CZuUDVar*> SortedVars(const CZuEngineRecords::CUDVars& vars)
{
    std::vector<const CZuUDVar*> sorted;
    sorted.reserve(static_cast<size_t>(vars.GetCount()));
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        sorted.push_back(&vars.GetAt(i));
    std::stable_sort(sorted.begin(), sorted.end(), [](const CZuUDVar* a, const CZuUDVar* b) {
        return ZuCompareVarNames(a->m_ident.GetIdText(), b->m_ident.GetIdText()) < 0;
    });
    return sorted;
}

} // namespace

int ZuCompareVarNames(const char* a, const char* b)
{
    return ::strcasecmp(a ? a : "", b ? b : "");
}

bool ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, bool allNames, std::vector<CString>& names)
{
    names.clear();
    for (const CZuUDVar* v : SortedVars(vars)) {
        if (!allNames && ZuVarGetScope(*v) == 2) continue; // a constant
        names.push_back(v->GetName());
    }
    return vars.GetCount() == 0;
}

int32_t ZuBuildNameList(const CZuEngineRecords::CUDVars& vars, const ZuNameListRequest& request,
                        const CZuDataTypeIconIndexes* icons, std::vector<CString>& names, std::vector<int32_t>& images)
{
    names.clear();
    images.clear();
    for (const CZuUDVar* v : SortedVars(vars)) {
        if (!request.allNames && ZuVarGetScope(*v) == 2) continue;
        names.push_back(v->GetName());
        images.push_back(icons ? icons->GetImageIndex(v->GetDTD()) : -1);
    }
    const bool noVariables = names.empty();
    if (request.withSettingPaths) {
        std::vector<CString> paths;
        if (request.predefinedPaths)
            for (const CZuValPath& p : *request.predefinedPaths)
                paths.push_back(p.ToStr());
        paths.emplace_back("Settings");
        if (request.allNames && request.resultsDefined) paths.emplace_back("Results");
        bool first = true;
        for (const CString& path : paths) {
            if (path.IsEmpty()) continue;
            if (first && !noVariables) {
                names.emplace_back(" ");
                images.push_back(-1);
            }
            first = false;
            names.push_back(path);
            images.push_back(ZuGetFormulaImage(path, vars, icons));
        }
    }
    return noVariables ? 1 : 0;
}

int32_t ZuGetFormulaImage(const CString& text, const CZuEngineRecords::CUDVars& vars,
                          const CZuDataTypeIconIndexes* icons)
{
    if (!icons) return -1;
    auto node = std::make_unique<CFormulaNode>();
    if (!node->Parse(text, ZuResolveFormulaIdentifier, const_cast<CZuEngineRecords::CUDVars*>(&vars), 0).IsEmpty())
        return -1;
    if (!node->IsFieldRef() || node->indexPositions.GetSize() > 0) return -1;
    CFormula formula;
    formula.Adopt(text.GetString(), std::move(node));
    const CZuDTD* type = formula.GetLValueDTD(vars, nullptr, nullptr);
    return type ? icons->GetImageIndex(type) : -1;
}
