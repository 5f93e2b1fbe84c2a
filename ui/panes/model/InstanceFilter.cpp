#include "ui/panes/model/InstanceFilter.h"

#include "foundation/text/StringHelpers.h"
#include "operations/formula/FormulaNode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Whether values[from..] are consecutive numbers.
bool IsRun(const std::vector<int32_t>& values, size_t from)
{
    for (size_t i = from + 1; i < values.size(); ++i)
        if (values[i] != values[i - 1] + 1) return false;
    return true;
}

void ResolveInstance(CFormula::Value& result, const char* name, int32_t*, const CArrayEx<CString>& path, int32_t index,
                     void* context, int64_t)
{
    if (strcasecmp(name, kZuInstanceName) != 0 || path.GetSize() != 0 || index != -1) {
        result.SetEmpty();
        return;
    }
    result.SetNumber(*static_cast<const int32_t*>(context));
}

// The filter's only name: "Instance" in any case, a plain integer value.
int64_t ResolveFilterName(const char* name, int32_t&, CArrayEx<CString>& names, int32_t& index, void*, CString&,
                          uint32_t& kind)
{
    if (strcasecmp(name, kZuInstanceName) != 0 || names.GetSize() != 0 || index != -1) return 0;
    kind = 1;
    return 1;
}

// A whole decimal number that is not below -1.
bool IsInstanceNumber(const CString& text)
{
    const bool negative = text.GetLength() > 0 && text[0] == '-';
    int i = negative ? 1 : 0;
    if (i >= text.GetLength()) return false;
    int64_t magnitude = 0;
    for (; i < text.GetLength(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), 10);
    }
    return !negative || magnitude <= 1;
}

} // namespace

bool CheckFilterText(CString& text, CFormula& formula, CString& error)
{
    error.Empty();
    if (text.IsEmpty()) {
        formula = CFormula();
        return true;
    }
    // -1 and up; "-2" and below stay a formula as typed.
    if (IsInstanceNumber(text)) text = ZuFormat("%s == %s", kZuInstanceName, text.GetString());
    auto node = std::make_unique<CFormulaNode>();
    error = node->Parse(text, ResolveFilterName, nullptr, 0);
    if (!error.IsEmpty()) return false;
    formula.Adopt(text.GetString(), std::move(node));
    return true;
}

CString MakeInstanceFilterText(const std::vector<int32_t>& sorted)
{
    const char* name = kZuInstanceName;
    if (sorted.size() >= 3 && IsRun(sorted, 0))
        return ZuFormat("%s > %d & %s < %d", name, sorted.front() - 1, name, sorted.back() + 1);
    if (sorted.size() >= 4 && sorted.front() == -1 && IsRun(sorted, 1))
        return ZuFormat("%s == -1 | %s > %d & %s < %d", name, name, sorted[1] - 1, name, sorted.back() + 1);
    CString out;
    for (int32_t n : sorted) {
        if (!out.IsEmpty()) out += " | ";
        out.AppendFormat("%s == %d", name, n);
    }
    return out;
}

CString MakeExcludeFilterText(const std::vector<int32_t>& sorted, const CString& current)
{
    CString out = ZuFormat("~(%s)", MakeInstanceFilterText(sorted).GetString());
    if (!current.IsEmpty()) out = ZuFormat("(%s) & %s", current.GetString(), out.GetString());
    return out;
}

bool CZuInstanceFilter::Set(const CString& text, CString* error)
{
    if (text.IsEmpty()) {
        m_strText.Empty();
        m_formula = CFormula();
        return true;
    }
    CFormula formula;
    CString reason;
    CString checked = text;
    if (!CheckFilterText(checked, formula, reason)) {
        if (error) *error = reason;
        return false;
    }
    m_strText = checked;
    m_formula = std::move(formula);
    return true;
}

bool CZuInstanceFilter::Accepts(int32_t instance) const
{
    if (!IsSet()) return true;
    const CFormula::Value v = m_formula.Evaluate(ResolveInstance, &instance);
    return v.IsNumber() && (v.whole != 0 || v.fraction != 0);
}

bool ZuKindVisibleAtLevel(int64_t kind, int32_t level, bool flowchart)
{
    switch (kind) {
    case 0:
    case 1:
    case 2: return level > 0 && level != 7;
    case 15: return true;
    case 16: return level >= 0 && (!flowchart || (level != 3 && level != 4));
    default: return level == 1 || level == 2 || level == 5 || level > 8;
    }
}
