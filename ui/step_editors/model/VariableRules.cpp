#include "ui/step_editors/model/VariableRules.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "operations/records/VariableRecords.h"
#include "ui/step_editors/model/NameList.h"

#include <algorithm>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

CString Trimmed(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return CString(s.substr(b, e - b).c_str());
}

} // namespace

CString ZuNormalizeVarDescription(const CString& text)
{
    const std::string all = text.GetString();
    CString out;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const CString line = Trimmed(all.substr(start, end - start));
        if (!line.IsEmpty()) {
            if (!out.IsEmpty()) out += "\r\n";
            out += line;
        }
        start = end + 1;
    }
    return out;
}

CString ZuVarDescriptionListText(const CString& description)
{
    CString s = description;
    s.Replace("\r\n", " ");
    s.Replace("\n", " ");
    return s;
}

CString ZuVarScopeText(const CZuEngineRecords::CUDVar& var)
{
    if (var.m_dwFlags & CZuEngineRecords::CUDVar::flagReadOnly) return "Const";
    if (var.m_dwFlags & CZuEngineRecords::CUDVar::flagGlobal) return "Global";
    return "Instance";
}

CString ZuCheckEditedVarName(const CZuEngineRecords::CUDVars& shown, int32_t row,
                             const CZuEngineRecords::CUDVar& edited)
{
    const CString name = edited.GetName();
    const int32_t at = shown.Find(name.GetString());
    if (at < 0) return CString();
    const CZuEngineRecords::CUDVar& found = shown.GetAt(at);
    const bool own = found.m_defSrc.IsOwn() && found.m_defSrcs.GetSize() == 0 && found.m_nOrigin == -1;
    if (own) {
        if (at == row) return CString();
        return "Variable name \"" + name + "\" is already used.";
    }
    if (found.IsSameDefinition(edited)) return CString();
    return "Variable name \"" + name +
           "\" is used in one of included files (QDL or .txt).\nSpecify it here with FULLY identical definition or "
           "select another name.";
}

bool ZuVarTypeChanged(const CZuEngineRecords::CUDVar& before, const CZuEngineRecords::CUDVar& after)
{
    const CZuDTD* o = ZuVarGetDTD(before);
    const CZuDTD* n = ZuVarGetDTD(after);
    if ((o == nullptr) != (n == nullptr)) return true;
    if (!o) return false;
    return !n->IsCompatibleWith(o);
}

CString ZuVarTypeChangeWarning(const CString& oldName)
{
    return "Due to variable type change, all assignments and operations involving variable '" + oldName +
           "' may become disabled!";
}

CString ZuVarsSubject(const std::vector<CString>& names)
{
    if (names.empty()) return CString();
    if (names.size() == 1) return "variable '" + names.front() + "'";
    return "variables '" + names.front() + "', ..., '" + names.back() + "'";
}

CString ZuVarsDeleteWarning(const std::vector<CString>& names)
{
    return "All assignments and operations involving " + ZuVarsSubject(names) +
           " throughout the script will be deleted!";
}

CString ZuTextIncludeDeleteWarning(const CString& textFile)
{
    return "All assignments and operations involving all variables from '" + textFile +
           "' throughout the script will be deleted!";
}

bool ZuWarningQuestion(const CString& message, CString& question)
{
    static const char kPrefix[] = "warning: ";
    const int n = static_cast<int>(sizeof(kPrefix) - 1);
    if (message.GetLength() < n || message.Left(n) != kPrefix) return false;
    question = message.Mid(n);
    if (question.IsEmpty() || question.Right(1) != ".") question += ".";
    question += "\nReturn to editing?";
    return true;
}

void ZuSortVarsByName(CZuEngineRecords::CUDVars& vars)
{
    std::vector<CZuEngineRecords::CUDVar> all;
    all.reserve(static_cast<size_t>(vars.GetCount()));
    for (int32_t i = 0; i < vars.GetCount(); ++i)
        all.push_back(vars.GetAt(i));
    std::sort(all.begin(), all.end(), [](const CZuEngineRecords::CUDVar& a, const CZuEngineRecords::CUDVar& b) {
        return ZuCompareVarNames(a.m_ident.GetIdText(), b.m_ident.GetIdText()) < 0;
    });
    vars.RemoveAll();
    for (auto& v : all)
        vars.Add(v);
}

void ZuAssignVars(CZuEngineRecords::CUDVars& dst, const CZuEngineRecords::CUDVars& src)
{
    if (&dst == &src) return;
    dst.RemoveAll();
    for (int32_t i = 0; i < src.GetCount(); ++i)
        dst.Add(src.GetAt(i));
}

CString ZuVarDefSourceText(const CZuEngineRecords::CUDVar& var, const CArrayEx<CString>& includeNames)
{
    if (var.m_defSrc.IsOwn()) return CString();
    CString text;
    auto add = [&](const CZuSDLDefSrc& src) {
        if (src.IsOwn()) return;
        const int32_t at = src.m_nValue;
        if (!text.IsEmpty()) text += ", ";
        text += at >= 0 && at < includeNames.GetSize() ? includeNames[at] : CString("???");
    };
    add(var.m_defSrc);
    for (int64_t i = 0; i < var.m_defSrcs.GetSize(); ++i)
        add(var.m_defSrcs[i]);
    return text;
}

CString ZuVarInitialEditText(const CZuEngineRecords::CUDVar& var)
{
    return var.m_pVal ? var.m_pVal->GetText() : CString();
}
