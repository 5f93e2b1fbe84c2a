#include "ui/step_editors/model/FormulaDialogRules.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "foundation/script/ScriptIds.h"
#include "operations/exec/OperationCompile.h"
#include "ui/step_editors/model/NameList.h"

CZuFormulaListFill ZuFillFormulaList(int32_t itemsBefore, const std::vector<ZuFormulaValuePair>* values,
                                     const CZuEngineRecords::CUDVars* ownVars, const std::vector<CString>& names,
                                     const CString& formulaText)
{
    CZuFormulaListFill fill;
    const bool firstFill = itemsBefore == 0 && !formulaText.IsEmpty();
    if (values) {
        for (const ZuFormulaValuePair& p : *values) {
            if (firstFill && fill.selected < 0 && p.first == formulaText)
                fill.selected = static_cast<int32_t>(fill.items.size());
            fill.items.push_back(p.second);
        }
        fill.valueItems = static_cast<int32_t>(fill.items.size());
    }
    if (ownVars) {
        if (!fill.items.empty() && ownVars->GetCount() > 0) fill.items.emplace_back(" ");
        for (int32_t i = 0; i < ownVars->GetCount(); ++i)
            fill.items.push_back(ownVars->GetAt(i).GetName());
    } else {
        if (!fill.items.empty() && !names.empty()) fill.items.emplace_back(" ");
        for (const CString& n : names) {
            if (firstFill && fill.selected < 0 && n == formulaText)
                fill.selected = static_cast<int32_t>(fill.items.size());
            fill.items.push_back(n);
        }
    }
    if (fill.selected >= 0) fill.topIndex = fill.selected > 3 ? fill.selected - 3 : 0;
    return fill;
}

CString ZuFormulaItemInsertText(const CZuFormulaListFill& fill, const std::vector<ZuFormulaValuePair>* values,
                                int32_t item)
{
    if (item < 0 || item >= static_cast<int32_t>(fill.items.size())) return CString();
    CString text = fill.items[static_cast<size_t>(item)];
    if (values && item < fill.valueItems && item < static_cast<int32_t>(values->size()))
        text = (*values)[static_cast<size_t>(item)].first;
    if (text == " ") return CString();
    return text;
}

std::vector<ZuFormulaValuePair> ZuFormulaValueList(const CZuDTD* type)
{
    std::vector<ZuFormulaValuePair> pairs;
    if (!type) return pairs;
    const int32_t count = type->GetEnumValCount();
    for (int32_t i = 0; i < count; ++i) {
        const CZuDV* value = type->GetEnumVal(i);
        if (!value) continue;
        CString insert, show;
        value->FormatVal(insert, 192);
        value->FormatVal(show, 64);
        pairs.emplace_back(insert, show);
    }
    return pairs;
}

CString ZuFieldInsertText(const CString& name, const CZuValPath& path)
{
    CZuValPath script;
    for (int64_t i = 0; i < path.GetSize(); ++i) {
        const CString& step = path[i];
        bool digits = !step.IsEmpty();
        for (int j = 0; j < step.GetLength() && digits; ++j)
            digits = step[j] >= '0' && step[j] <= '9';
        script.Add(digits ? step : ZuVBizeId(step.GetString()));
    }
    if (script.GetSize() == 0) return name;
    CString text;
    script.ToStr(text, TRUE);
    return name + text;
}

std::vector<CString> ZuFormulaEditorNames(const CZuEngineRecords::CUDVars* vars, bool resultsDefined)
{
    std::vector<CString> names;
    std::vector<int32_t> images;
    ZuNameListRequest request;
    request.allNames = true;
    request.withSettingPaths = true;
    request.resultsDefined = resultsDefined;
    static const CZuEngineRecords::CUDVars none;
    ZuBuildNameList(vars ? *vars : none, request, nullptr, names, images);
    return names;
}

CString ZuCheckFormulaForOK(const CString& text, const CZuEngineRecords::CUDVars& vars, bool emptyAllowed,
                            bool wholeVariable)
{
    if (emptyAllowed && text.IsEmpty()) return CString();
    CFormulaNode formula;
    auto* context = const_cast<CZuEngineRecords::CUDVars*>(&vars);
    return formula.Parse(text, wholeVariable ? ZuResolveIdentifierIgnoringPath : ZuResolveFormulaIdentifier, context,
                         0);
}

int64_t ZuResolveIdentifierIgnoringPath(const char* name, int32_t& slot, CArrayEx<CString>&, int32_t&, void* context,
                                        CString& error, uint32_t& kind)
{
    // The variable's own type: the name resolved without its path and without an index.
    CArrayEx<CString> noPath;
    int32_t noIndex = -1;
    return ZuResolveFormulaIdentifier(name, slot, noPath, noIndex, context, error, kind);
}
